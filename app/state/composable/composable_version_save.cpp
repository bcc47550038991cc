/*
 * Takes its arguments by value and finishes at once, changing nothing.
 */
#include "app/state/composable/composable_version_state_controller.h"

namespace vorlane {

QCoro::Task<> ComposableVersionStateController::updateBlendScene(std::string, Composable, ComposableVersion) { co_return; }

}  // namespace vorlane
