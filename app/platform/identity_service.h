#pragma once

// The sign-in service as the application uses it: a user stream, anonymous and custom-token
// sign-in, sign-out and the user's ID token. The Qt implementation speaks the service's public
// REST protocol; tests use it against the fake cloud.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>
#include <QString>

namespace vorlane {

// A user of the sign-in service. Users compare by identity: each sign-in gives a new object,
// even for the same uid.
class IdentityUser {
 public:
  virtual ~IdentityUser() = default;
  virtual QString uid() const = 0;
  virtual bool isAnonymous() const = 0;
  // The ID token; refreshed first when it is about to expire, or always with forceRefresh.
  // Throws IdentityError when no token can be had.
  virtual QCoro::Task<QString> idToken(bool forceRefresh = false) = 0;
};
using IdentityUserPtr = std::shared_ptr<IdentityUser>;

// A failure of the sign-in service, with its error code ("invalid-custom-token",
// "network-request-failed", ...). The message never holds a token.
class IdentityError : public std::runtime_error {
 public:
  IdentityError(std::string code, const std::string& message) : std::runtime_error(message), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

class IdentityService {
 public:
  virtual ~IdentityService() = default;

  using UserListener = std::function<void(const IdentityUserPtr&)>;
  // Calls `listener` with the current user (null for none) once the last sign-in has been
  // restored, then with each change; always later on the loop, never from inside a call of this
  // interface. Dropping the returned handle stops the calls.
  virtual std::shared_ptr<void> listenUsers(UserListener listener) = 0;
  // The current user, or null; null too while the last sign-in is still being restored.
  virtual IdentityUserPtr currentUser() const = 0;

  virtual QCoro::Task<IdentityUserPtr> signInAnonymously() = 0;
  virtual QCoro::Task<IdentityUserPtr> signInWithCustomToken(QString customToken) = 0;
  virtual QCoro::Task<> signOut() = 0;
};

}  // namespace vorlane
