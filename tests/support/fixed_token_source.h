#pragma once

// The ID token source of tests that sign in once: it hands out the token it was given.

#include <QString>

#include <optional>
#include <utility>

#include <QCoro/QCoroTask>

#include "app/rest/id_token_source.h"

namespace vorlane::fakes {

class FixedTokenSource final : public IdTokenSource {
 public:
  explicit FixedTokenSource(QString token) : token_(std::move(token)) {}
  QCoro::Task<std::optional<QString>> idToken(bool) override {
    std::optional<QString> out = token_;
    co_return out;
  }

 private:
  QString token_;
};

}  // namespace vorlane::fakes
