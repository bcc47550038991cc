#pragma once

// The signed-in account as the sign-in drives it: loaded once a user is signed in, dropped when
// nobody is. The account holder gives it; until then the handle gives none and the sign-in runs
// without an account.

#include <memory>

#include <QCoro/QCoroTask>

#include "app/state/container.h"

namespace vorlane {

class AccountSession {
 public:
  virtual ~AccountSession() = default;
  // Loads the signed-in account; requires the sign-in state loggedIn.
  virtual QCoro::Task<> login() = 0;
  // Returns normally in every account state, so the sign-in that follows always starts.
  virtual QCoro::Task<> logout() = 0;
};

inline const state::Provider<std::shared_ptr<AccountSession>> accountSessionProvider(
    "accountSessionProvider", [](state::Ref&) -> std::shared_ptr<AccountSession> { return nullptr; },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
