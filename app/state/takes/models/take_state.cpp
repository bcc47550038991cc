/*
 * Formats a take failure as its message followed by its local time.
 */
#include "app/state/takes/models/take_state.h"

namespace vorlane {

std::string TakeFailure::toString() const { return "(" + message + ", " + time.toLocalText() + ")"; }

}  // namespace vorlane
