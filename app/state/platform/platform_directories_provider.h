#pragma once

// The handle of the platform folders: the platform's own, unless a test roots them elsewhere.

#include <memory>

#include "app/platform/platform_directories.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<const PlatformDirectories>> platformDirectoriesProvider;

}  // namespace vorlane
