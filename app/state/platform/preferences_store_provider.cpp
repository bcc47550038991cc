/*
 * Defines the keep-alive provider of the preferences store, resolved through the plugin registry
 * by name, with a factory for the Qt store.
 */
#include "app/state/platform/preferences_store_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<PreferencesStore>> preferencesProvider(
    "preferencesProvider",
    [](state::Ref& ref) {
      return resolveNativePlugin<PreferencesStore>(
          ref, plugin_names::kPreferences,
          [](state::Ref&) -> std::shared_ptr<PreferencesStore> { return std::make_shared<QtPreferencesStore>(); });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
