#pragma once

// Whether payments run in the provider's live mode: only when the loaded local settings force it.

#include "app/state/container.h"
#include "app/state/settings/local_settings_controller.h"

namespace vorlane {

inline const state::Provider<bool> stripeLiveModeProvider(
    "stripeLiveModeProvider", [](state::Ref& ref) {
      const auto* loaded = ref.watch(localSettingsStateProvider).loaded();
      return loaded != nullptr && loaded->forceStripeLivemode;
    });

}  // namespace vorlane
