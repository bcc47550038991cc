/*
 * Defines the keep-alive provider of the updater: the plugin registry resolves it under the
 * auto-updater name, with a factory that makes the Qt one.
 */
#include "app/state/platform/native_updater_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<NativeUpdater>> nativeUpdaterProvider(
    "nativeUpdaterProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<NativeUpdater>(
          ref, plugin_names::kAutoUpdater,
          [](state::Ref&) -> std::shared_ptr<NativeUpdater> { return std::make_shared<QtNativeUpdater>(); });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
