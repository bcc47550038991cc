/*
 * Answers from the values given at construction; idToken ignores its argument and awaits nothing,
 * so its task finishes without an event loop.
 */
#include "tests/support/fake_identity_user.h"

namespace vorlane::test {

QString FakeIdentityUser::uid() const { return uid_; }
bool FakeIdentityUser::isAnonymous() const { return anonymous_; }
QCoro::Task<QString> FakeIdentityUser::idToken(bool) { co_return QString(token_); }

IdentityUserPtr fakeUser(QString uid, bool anonymous, QString token) {
  return std::make_shared<FakeIdentityUser>(std::move(uid), anonymous, std::move(token));
}

}  // namespace vorlane::test
