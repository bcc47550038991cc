#pragma once

// The handle of the preferences store: the platform's store, unless a test gives another.

#include <memory>

#include "app/platform/preferences_store.h"
#include "app/state/container.h"
#include "app/state/platform/native_plugin_registry.h"

namespace vorlane {

inline const state::Provider<std::shared_ptr<PreferencesStore>> preferencesProvider(
    "preferencesProvider", [](state::Ref& ref) {
      return resolveNativePlugin<PreferencesStore>(ref, plugin_names::kPreferences, [](state::Ref&) -> std::shared_ptr<PreferencesStore> {
        return std::make_shared<QtPreferencesStore>();
      });
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
