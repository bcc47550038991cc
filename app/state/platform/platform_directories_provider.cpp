/*
 * Defines the keep-alive provider of the read-only platform folders, resolved through the plugin
 * registry by name, with a factory for the Qt implementation.
 */
#include "app/state/platform/platform_directories_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<const PlatformDirectories>> platformDirectoriesProvider(
    "platformDirectoriesProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<const PlatformDirectories>(
          ref, plugin_names::kPlatformDirectories, [](state::Ref&) -> std::shared_ptr<const PlatformDirectories> {
            return std::make_shared<QtPlatformDirectories>();
          });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
