/*
 * Builds a render failure's text from its message and time.
 */
#include "app/state/renders/models/render_state.h"

namespace vorlane {

std::string RenderFailure::toString() const { return "(" + message + ", " + time.toLocalText() + ")"; }

}  // namespace vorlane
