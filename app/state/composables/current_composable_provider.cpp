/*
 * Defines the single shared provider through which the holder is reached.
 */
#include "app/state/composables/current_composable_provider.h"

namespace vorlane {

const state::NotifierProvider<CurrentComposable> currentComposableProvider("currentComposableProvider");

}  // namespace vorlane
