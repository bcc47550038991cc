#pragma once

#include <optional>
#include <string>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

// The sign-in service's public REST protocol, on the paths its local emulator uses:
// "/identitytoolkit.googleapis.com/v1/accounts:signUp" (anonymous when no e-mail is given),
// ".../accounts:signInWithCustomToken", ".../accounts:lookup" and
// "/securetoken.googleapis.com/v1/token" (refresh).
class AuthService {
 public:
  explicit AuthService(CloudCore& core) : core_(core) {}

  static bool handles(const QString& path);
  HttpResponse handle(const HttpRequest& request);

  // The user an ID token names, when the token is ours, unexpired and the user exists.
  const AuthUser* verifyIdToken(const QByteArray& token) const;
  // A custom token of the service's own service account for the user `uid`.
  std::string makeCustomToken(const std::string& uid) const;

  static constexpr qint64 kIdTokenLifetimeSeconds = 3600;

 private:
  HttpResponse signUp(const Json& body);
  HttpResponse signInWithCustomToken(const Json& body);
  HttpResponse lookup(const Json& body);
  HttpResponse refresh(const HttpRequest& request);

  std::string issueIdToken(const AuthUser& user, const char* provider) const;
  std::string issueRefreshToken(const AuthUser& user);

  CloudCore& core_;
};

// The error body of the sign-in service: {"error": {"code", "message", "errors", "status"}}.
HttpResponse authError(int status, const std::string& message, const std::string& statusText = "INVALID_ARGUMENT");

}  // namespace vorlane::fake_cloud
