/*
 * Tries the two alternatives that hold an account record; the returned pointer leads into this
 * state.
 */
#include "app/state/me/me_state.h"

namespace vorlane {

const CreatorFull* MeState::backendDataOrNull() const {
  if (const auto* a = as<me_state::Authenticated>()) return &a->backendData;
  if (const auto* l = as<me_state::LoggedOut>()) return &l->backendData;
  return nullptr;
}

}  // namespace vorlane
