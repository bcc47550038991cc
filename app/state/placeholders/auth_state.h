#pragma once

// Stand-in for the sign-in state of the account subsystem, which replaces it: the page flow reacts
// to these four variants.

#include <string>

#include "app/state/container.h"

namespace vorlane {

struct AuthState {
  enum class Kind { uninitialized, loggedInAnonymous, loggedIn, loggedOut };
  Kind kind = Kind::uninitialized;

  static AuthState uninitialized() { return {Kind::uninitialized}; }
  static AuthState loggedInAnonymous() { return {Kind::loggedInAnonymous}; }
  static AuthState loggedIn() { return {Kind::loggedIn}; }
  static AuthState loggedOut() { return {Kind::loggedOut}; }
  bool isLoggedIn() const { return kind == Kind::loggedIn; }
  bool operator==(const AuthState&) const = default;
  std::string toString() const;
};

class AuthController final : public state::StateHolder<AuthState> {
 public:
  void set(AuthState next) { setState(next); }

 protected:
  AuthState build() override { return AuthState::uninitialized(); }
};

inline const state::NotifierProvider<AuthController> authStateProvider("authStateProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
