/*
 * Finishes at once and leaves the controller's state untouched.
 */
#include "app/state/composable/composable_version_state_controller.h"

namespace vorlane {

QCoro::Task<> ComposableVersionStateController::onDownloaded() { co_return; }

}  // namespace vorlane
