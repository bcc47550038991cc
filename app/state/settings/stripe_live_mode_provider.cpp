/*
 * Watches the local settings, so the flag is computed again when they change; unloaded settings
 * give false.
 */
#include "app/state/settings/stripe_live_mode_provider.h"

namespace vorlane {

const state::Provider<bool> stripeLiveModeProvider("stripeLiveModeProvider", [](state::Ref& ref) {
  const auto* loaded = ref.watch(localSettingsStateProvider).loaded();
  return loaded != nullptr && loaded->forceStripeLivemode;
});

}  // namespace vorlane
