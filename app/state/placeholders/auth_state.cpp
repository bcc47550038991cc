/*
 * Names a sign-in state from its kind alone; a kind without its own case reads as uninitialized.
 */
#include "app/state/placeholders/auth_state.h"

namespace vorlane {

std::string AuthState::toString() const {
  switch (kind) {
    case Kind::loggedInAnonymous: return "AuthState.loggedInAnonymous()";
    case Kind::loggedIn: return "AuthState.loggedIn()";
    case Kind::loggedOut: return "AuthState.loggedOut()";
    default: return "AuthState.uninitialized()";
  }
}

}  // namespace vorlane
