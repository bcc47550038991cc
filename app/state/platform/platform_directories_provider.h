#pragma once

// The handle of the platform folders: the platform's own, unless a test roots them elsewhere.

#include <memory>

#include "app/platform/platform_directories.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

inline const state::Provider<std::shared_ptr<const PlatformDirectories>> platformDirectoriesProvider(
    "platformDirectoriesProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<const PlatformDirectories>(
          ref, plugin_names::kPlatformDirectories,
          [](state::Ref&) -> std::shared_ptr<const PlatformDirectories> { return std::make_shared<QtPlatformDirectories>(); });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
