/*
 * Supplies the default pacing, whose empty nextFrame selects the 60 Hz delay.
 */
#include "app/state/composables/blend_save_pacing.h"

namespace vorlane {

const state::Provider<BlendSavePacing> blendSavePacingProvider(
    "blendSavePacingProvider", [](state::Ref&) { return BlendSavePacing{}; }, state::Lifetime::KeepAlive);

}  // namespace vorlane
