#pragma once

// A sign-in holder that follows no sign-in service: tests set the states it publishes.

#include <memory>

#include "app/state/auth/auth_controller.h"
#include "app/state/container.h"

namespace vorlane::test {

class ScriptedAuthController final : public AuthController {
 public:
  explicit ScriptedAuthController(AuthState initial = AuthState::uninitialized());
  ~ScriptedAuthController() override;
  void set(AuthState next);

 protected:
  AuthState build() override;

 private:
  AuthState initial_;
};

state::Override scriptedAuth();
ScriptedAuthController& scriptedAuthOf(state::Container& container);

}  // namespace vorlane::test
