#pragma once

// The handles of where Blender is searched and how long its headless runs may take: the real
// system and the usual limits, unless a test gives others.

#include <chrono>

#include "app/platform/blender_search.h"
#include "app/state/container.h"

namespace vorlane {

struct BlenderRunLimits {
  std::chrono::milliseconds version{std::chrono::seconds(60)};  // "--version", and the index query
  std::chrono::milliseconds probe{std::chrono::seconds(60)};    // the installed add-ons
  std::chrono::milliseconds install{std::chrono::minutes(10)};  // an add-on install
  bool operator==(const BlenderRunLimits&) const = default;
};

extern const state::Provider<BlenderSearchRoots> blenderSearchRootsProvider;

extern const state::Provider<BlenderRunLimits> blenderRunLimitsProvider;

}  // namespace vorlane
