#pragma once

// A sign-in holder that follows no sign-in service: tests set the states it publishes.

#include <memory>

#include "app/state/auth/auth_controller.h"
#include "app/state/container.h"

namespace vorlane::test {

class ScriptedAuthController final : public AuthController {
 public:
  explicit ScriptedAuthController(AuthState initial = AuthState::uninitialized()) : initial_(std::move(initial)) {}
  void set(AuthState next) { publish(std::move(next)); }

 protected:
  AuthState build() override { return initial_; }

 private:
  AuthState initial_;
};

inline state::Override scriptedAuth() {
  return state::overrideWith(authProvider, [] { return std::make_unique<ScriptedAuthController>(); });
}

inline ScriptedAuthController& scriptedAuthOf(state::Container& container) {
  return static_cast<ScriptedAuthController&>(container.notifier(authProvider));
}

}  // namespace vorlane::test
