#pragma once

// Where the REST clients get the signed-in user's ID token from; the sign-in service answers.

#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

namespace vorlane {

class IdTokenSource {
 public:
  virtual ~IdTokenSource() = default;
  // The current user's ID token; none without a signed-in user or when it cannot be had.
  virtual QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) = 0;
};

}  // namespace vorlane
