#pragma once

// Where the sign-in stands, as the sign-in state machine publishes it: what the GraphQL client
// chooses its authorization from, what the sign-in screens draw, what the account follows.

#include <optional>
#include <string>

#include "app/data_models/common/backend_error_message.h"
#include "app/platform/identity_service.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

namespace auth_error {
struct FirebaseError {
  std::string firebaseErrorMessage;
  bool operator==(const FirebaseError&) const = default;
};
struct UnknownError {
  std::string errorMessage;
  bool operator==(const UnknownError&) const = default;
};
}  // namespace auth_error

class AuthError : public TaggedUnion<auth_error::FirebaseError, auth_error::UnknownError> {
 public:
  using TaggedUnion::TaggedUnion;
  // "Auth error: " and the sign-in service's error code.
  static AuthError firebaseError(const std::string& code);
  // The text form of the caught exception.
  static AuthError unknownError(std::string errorMessage);
  const std::string& text() const;
  std::string toString() const;
};

namespace login_token_error {
struct FailedToFetchLoginToken {
  std::string errorMessage;
  bool operator==(const FailedToFetchLoginToken&) const = default;
};
struct TokenExpired {
  std::string errorMessage;
  bool operator==(const TokenExpired&) const = default;
};
}  // namespace login_token_error

class LoginTokenError : public TaggedUnion<login_token_error::FailedToFetchLoginToken, login_token_error::TokenExpired> {
 public:
  using TaggedUnion::TaggedUnion;
  // With a backend record, its code follows the text after ": ".
  static LoginTokenError failedToFetchLoginToken(const std::optional<BackendErrorMessage>& backend = std::nullopt);
  static LoginTokenError tokenExpired();
  const std::string& text() const;
  std::string toString() const;
};

namespace auth_token_error {
struct FailedToFetchAuthToken {
  std::string errorMessage;
  bool operator==(const FailedToFetchAuthToken&) const = default;
};
}  // namespace auth_token_error

class AuthTokenError : public TaggedUnion<auth_token_error::FailedToFetchAuthToken> {
 public:
  using TaggedUnion::TaggedUnion;
  // The same texts as a failed login-token fetch: the service's texts speak of the login token.
  static AuthTokenError failedToFetchAuthToken(const std::optional<BackendErrorMessage>& backend = std::nullopt);
  const std::string& text() const;
  std::string toString() const;
};

namespace auth_state {
struct Uninitialized {
  bool operator==(const Uninitialized&) const = default;
};
struct LoggingInAnonymous {
  std::optional<AuthError> error;
  bool operator==(const LoggingInAnonymous&) const = default;
};
struct LoggedInAnonymous {
  IdentityUserPtr firebaseAnonymousUser;
  bool operator==(const LoggedInAnonymous&) const = default;
};
struct FetchingLoginToken {
  IdentityUserPtr firebaseAnonymousUser;
  std::optional<LoginTokenError> error;
  bool operator==(const FetchingLoginToken&) const = default;
};
struct WaitingForVerification {
  IdentityUserPtr firebaseAnonymousUser;
  std::string loginToken;
  std::string loginTokenUid;
  std::optional<LoginTokenError> error;
  bool operator==(const WaitingForVerification&) const = default;
};
struct FetchingAuthToken {
  IdentityUserPtr firebaseAnonymousUser;
  std::string uid;
  std::optional<AuthTokenError> error;
  bool operator==(const FetchingAuthToken&) const = default;
};
struct LoggingInWithCustomToken {
  IdentityUserPtr firebaseAnonymousUser;
  std::string customToken;
  std::optional<AuthError> error;
  bool operator==(const LoggingInWithCustomToken&) const = default;
};
struct LoggedIn {
  IdentityUserPtr firebaseUser;
  bool operator==(const LoggedIn&) const = default;
};
struct LoggedOut {
  bool operator==(const LoggedOut&) const = default;
};
}  // namespace auth_state

// Users compare by identity (the shared pointers), every other field by value. The text form
// names every field; tokens print as "<redacted>".
class AuthState
    : public TaggedUnion<auth_state::Uninitialized, auth_state::LoggingInAnonymous, auth_state::LoggedInAnonymous,
                         auth_state::FetchingLoginToken, auth_state::WaitingForVerification,
                         auth_state::FetchingAuthToken, auth_state::LoggingInWithCustomToken, auth_state::LoggedIn,
                         auth_state::LoggedOut> {
 public:
  using TaggedUnion::TaggedUnion;
  AuthState() : TaggedUnion(auth_state::Uninitialized{}) {}

  static AuthState uninitialized() { return auth_state::Uninitialized{}; }
  static AuthState loggedOut() { return auth_state::LoggedOut{}; }
  static AuthState loggedIn(IdentityUserPtr user) { return auth_state::LoggedIn{std::move(user)}; }
  static AuthState loggedInAnonymous(IdentityUserPtr user) { return auth_state::LoggedInAnonymous{std::move(user)}; }

  bool isLoggedIn() const { return is<auth_state::LoggedIn>(); }
  bool isLoggedOut() const { return is<auth_state::LoggedOut>(); }
  // The user whose ID token authorizes GraphQL requests in this state, or null: only in
  // loggedIn, loggedInAnonymous, fetchingLoginToken and fetchingAuthToken.
  IdentityUserPtr authorizingUser() const;
  // "uninitialized", "loggingInAnonymous", ...
  std::string variantName() const;
  std::string toString() const;
};

}  // namespace vorlane
