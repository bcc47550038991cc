/*
 * Puts a sign-in holder behind authProvider whose first state is the one given to its constructor
 * and whose later states come from set(); scriptedAuthOf casts unchecked, so the container's
 * override must make this type.
 */
#include "tests/support/scripted_auth.h"

namespace vorlane::test {

ScriptedAuthController::ScriptedAuthController(AuthState initial) : initial_(std::move(initial)) {}
ScriptedAuthController::~ScriptedAuthController() = default;
void ScriptedAuthController::set(AuthState next) { publish(std::move(next)); }
AuthState ScriptedAuthController::build() { return initial_; }

state::Override scriptedAuth() {
  return state::overrideWith(authProvider, [] { return std::make_unique<ScriptedAuthController>(); });
}

ScriptedAuthController& scriptedAuthOf(state::Container& container) {
  return static_cast<ScriptedAuthController&>(container.notifier(authProvider));
}

}  // namespace vorlane::test
