#pragma once

#include "app/state/auth/auth_controller.h"
#include "app/state/auth/verification_sse_state_controller.h"
#include "app/state/container.h"

namespace vorlane::test {

// The verification stream of the code the sign-in shows; uninitialized while it shows none.
inline SSEState verificationStreamOf(state::Container& c) {
  const auto* w = c.read(authProvider).as<auth_state::WaitingForVerification>();
  if (!w || w->error) return SSEState::uninitialized();
  const auto member = verificationSseStateProvider({w->loginTokenUid, w->loginToken});
  return c.exists(member) ? c.read(member).stream : SSEState::uninitialized();
}

}  // namespace vorlane::test
