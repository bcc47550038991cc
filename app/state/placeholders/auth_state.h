#pragma once

// The handle of the sign-in state. Its holder only takes the states it is given until the sign-in
// state machine publishes through it.

#include "app/state/auth/auth_state.h"
#include "app/state/container.h"

namespace vorlane {

class AuthController final : public state::StateHolder<AuthState> {
 public:
  void set(AuthState next) { setState(std::move(next)); }

 protected:
  AuthState build() override { return AuthState::uninitialized(); }
};

inline const state::NotifierProvider<AuthController> authProvider("authProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
