#pragma once

// The handle of the sign-in state. Its holder only takes the states it is given until the sign-in
// state machine publishes through it; its retry operations publish their step's state without an
// error and record the call, so that the sign-in screens can be driven and checked.

#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/state/auth/auth_state.h"
#include "app/state/container.h"
#include "app/utils/instant.h"

namespace vorlane {

class AuthController final : public state::StateHolder<AuthState> {
 public:
  // One call of a retry operation, as it was made.
  struct Call {
    std::string operation;  // "loginAnonyously", "fetchLoginToken", "fetchAuthToken", "loginWithCustomToken"
    IdentityUserPtr user;
    std::string uid;
    std::string customToken;
    std::optional<Duration> uiDelay;
  };

  void set(AuthState next) { setState(std::move(next)); }

  QCoro::Task<> loginAnonyously(std::optional<Duration> uiDelay = std::nullopt) {
    calls_.push_back({"loginAnonyously", nullptr, {}, {}, uiDelay});
    setState(auth_state::LoggingInAnonymous{});
    co_return;
  }
  QCoro::Task<> fetchLoginToken(IdentityUserPtr user, std::optional<Duration> uiDelay = std::nullopt) {
    calls_.push_back({"fetchLoginToken", user, {}, {}, uiDelay});
    setState(auth_state::FetchingLoginToken{user, std::nullopt});
    co_return;
  }
  QCoro::Task<> fetchAuthToken(IdentityUserPtr user, std::string uid, std::optional<Duration> uiDelay = std::nullopt) {
    calls_.push_back({"fetchAuthToken", user, uid, {}, uiDelay});
    setState(auth_state::FetchingAuthToken{user, uid, std::nullopt});
    co_return;
  }
  QCoro::Task<> loginWithCustomToken(std::string customToken, IdentityUserPtr user,
                                     std::optional<Duration> uiDelay = std::nullopt) {
    calls_.push_back({"loginWithCustomToken", user, {}, customToken, uiDelay});
    setState(auth_state::LoggingInWithCustomToken{user, customToken, std::nullopt});
    co_return;
  }

  const std::vector<Call>& calls() const { return calls_; }

 protected:
  AuthState build() override { return AuthState::uninitialized(); }

 private:
  std::vector<Call> calls_;
};

inline const state::NotifierProvider<AuthController> authProvider("authProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
