// Stands in for the rebuild of a version's scene archive until it lands with the extraction.
#include <stdexcept>

#include "app/state/composable/composable_version_state_controller.h"

namespace vorlane {

QCoro::Task<> ComposableVersionStateController::compactVersion(std::string, QString, ComposableVersion) {
  throw std::runtime_error("failed to compact");
  co_return;
}

}  // namespace vorlane
