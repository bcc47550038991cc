#pragma once

// Whether payments run in the provider's live mode: only when the loaded local settings force it.

#include "app/state/container.h"
#include "app/state/settings/local_settings_controller.h"

namespace vorlane {

extern const state::Provider<bool> stripeLiveModeProvider;

}  // namespace vorlane
