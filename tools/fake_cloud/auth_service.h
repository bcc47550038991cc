#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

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

  // Every ID, refresh and custom token issued so far, oldest first: {kind, token, uid}.
  Json issuedTokens() const;
  // Refresh tokens of `uid` (of every user when empty) stop working; returns how many did.
  int revokeRefreshTokens(const std::string& uid);
  // The ID tokens of `uid` (every user's when empty) issued so far are refused, as a service whose
  // clock is ahead or that revoked them would; its refresh tokens still work. Returns how many.
  int revokeIdTokens(const std::string& uid);
  // The sign-in of `uid` (every user's when empty) ends as the service ends one: its refresh
  // tokens stop working and the ID tokens issued so far are refused (the gateway answers 401).
  int revokeSessions(const std::string& uid);
  // The control calls under "auth/": GET tokens, POST refresh-tokens/revoke {uid?},
  // POST sessions/revoke {uid?}, POST id-tokens/revoke {uid?}, POST custom-token {uid?} (the
  // seeded account by default);
  // nothing for other actions.
  std::optional<HttpResponse> control(const HttpRequest& request, const QString& action, const Json& body);

 private:
  HttpResponse signUp(const Json& body);
  HttpResponse signInWithCustomToken(const Json& body);
  HttpResponse lookup(const Json& body);
  HttpResponse refresh(const HttpRequest& request);

  std::string issueIdToken(const AuthUser& user, const char* provider) const;
  std::string issueRefreshToken(const AuthUser& user);

  struct Issued {
    std::string kind;  // "id", "refresh" or "custom"
    std::string token;
    std::string uid;
  };

  CloudCore& core_;
  mutable std::vector<Issued> issued_;
  std::set<std::string> revokedIdTokens_;
};

// The error body of the sign-in service: {"error": {"code", "message", "errors", "status"}}.
HttpResponse authError(int status, const std::string& message, const std::string& statusText = "INVALID_ARGUMENT");

}  // namespace vorlane::fake_cloud
