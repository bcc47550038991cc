#pragma once

// A user of the sign-in service for tests that need a signed-in state but no service.

#include <memory>
#include <utility>

#include "app/platform/identity_service.h"

namespace vorlane::test {

class FakeIdentityUser final : public IdentityUser {
 public:
  FakeIdentityUser(QString uid, bool anonymous, QString token)
      : uid_(std::move(uid)), anonymous_(anonymous), token_(std::move(token)) {}
  QString uid() const override;
  bool isAnonymous() const override;
  QCoro::Task<QString> idToken(bool) override;

 private:
  QString uid_;
  bool anonymous_;
  QString token_;
};

IdentityUserPtr fakeUser(QString uid = QStringLiteral("user-1"), bool anonymous = false,
                         QString token = QStringLiteral("id-token-1"));

}  // namespace vorlane::test
