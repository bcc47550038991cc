/*
 * Models the sign-in as closed unions of plain value structs: one union for the state and three
 * for the errors that a state can carry. A step's state has an optional error, so one variant
 * serves both phases: empty means in progress, set means failed, and the other fields keep what a
 * retry needs. Each struct supplies its variant name, and those with data list it in fields() for
 * the text form. A new data member must be added to fields() too, while the defaulted comparison
 * takes it in by itself.
 */
#pragma once

// Where the sign-in stands, as the sign-in state machine publishes it: what the GraphQL client
// chooses its authorization from, what the sign-in screens draw, what the account follows.

#include <optional>
#include <string>
#include <tuple>

#include "app/data_models/common/backend_error_message.h"
#include "app/platform/identity_service.h"
#include "app/utils/field_union.h"

namespace vorlane {

namespace auth_error {
// Made from an IdentityError; the message holds the error code, not the exception's own text.
struct FirebaseError {
  static constexpr const char* kName = "firebaseError";
  std::string firebaseErrorMessage;
  auto fields() const { return std::tuple{unionField("firebaseErrorMessage", firebaseErrorMessage)}; }
  bool operator==(const FirebaseError&) const = default;
};
// Made from any other std::exception caught while signing in; the message is its what() text.
struct UnknownError {
  static constexpr const char* kName = "unknownError";
  std::string errorMessage;
  auto fields() const { return std::tuple{unionField("errorMessage", errorMessage)}; }
  bool operator==(const UnknownError&) const = default;
};
}  // namespace auth_error

// Carried by the two states that call the identity service, loggingInAnonymous and
// loggingInWithCustomToken. The factories put the final text together, so a screen can show text()
// without knowing the variant.
class AuthError : public FieldUnion<AuthError, auth_error::FirebaseError, auth_error::UnknownError> {
 public:
  static constexpr const char* kName = "AuthError";
  using FieldUnion::FieldUnion;
  // "Auth error: " and the sign-in service's error code.
  static AuthError firebaseError(const std::string& code);
  // The text form of the caught exception.
  static AuthError unknownError(std::string errorMessage);
  const std::string& text() const;
};

namespace login_token_error {
// Covers a request without an answer, an answer with errors and one with unreadable data alike.
struct FailedToFetchLoginToken {
  static constexpr const char* kName = "failedToFetchLoginToken";
  std::string errorMessage;
  auto fields() const { return std::tuple{unionField("errorMessage", errorMessage)}; }
  bool operator==(const FailedToFetchLoginToken&) const = default;
};
// Set when the verification stream answers false. It accompanies a waitingForVerification state
// that is about to give way to a new fetch.
struct TokenExpired {
  static constexpr const char* kName = "tokenExpired";
  std::string errorMessage;
  auto fields() const { return std::tuple{unionField("errorMessage", errorMessage)}; }
  bool operator==(const TokenExpired&) const = default;
};
}  // namespace login_token_error

// Used by two states: a failed fetch appears in fetchingLoginToken, an expiry in
// waitingForVerification.
class LoginTokenError
    : public FieldUnion<LoginTokenError, login_token_error::FailedToFetchLoginToken, login_token_error::TokenExpired> {
 public:
  static constexpr const char* kName = "LoginTokenError";
  using FieldUnion::FieldUnion;
  // With a backend record, its code follows the text after ": ".
  static LoginTokenError failedToFetchLoginToken(const std::optional<BackendErrorMessage>& backend = std::nullopt);
  static LoginTokenError tokenExpired();
  const std::string& text() const;
};

namespace auth_token_error {
struct FailedToFetchAuthToken {
  static constexpr const char* kName = "failedToFetchAuthToken";
  std::string errorMessage;
  auto fields() const { return std::tuple{unionField("errorMessage", errorMessage)}; }
  bool operator==(const FailedToFetchAuthToken&) const = default;
};
}  // namespace auth_token_error

// A union of one variant, which text() relies on when it reads that variant without a test.
class AuthTokenError : public FieldUnion<AuthTokenError, auth_token_error::FailedToFetchAuthToken> {
 public:
  static constexpr const char* kName = "AuthTokenError";
  using FieldUnion::FieldUnion;
  // The same texts as a failed login-token fetch: the service's texts speak of the login token.
  static AuthTokenError failedToFetchAuthToken(const std::optional<BackendErrorMessage>& backend = std::nullopt);
  const std::string& text() const;
};

// "User(uid: ..., isAnonymous: ...)", or "null".
std::string identityUserText(const IdentityUserPtr& user);

namespace auth_state {
// The state before the user stream has reported anything. It has no data and so no fields().
struct Uninitialized {
  static constexpr const char* kName = "uninitialized";
  bool operator==(const Uninitialized&) const = default;
};
// Holds no user, since none exists yet; a retry needs nothing from the state.
struct LoggingInAnonymous {
  static constexpr const char* kName = "loggingInAnonymous";
  std::optional<AuthError> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const LoggingInAnonymous&) const = default;
};
// Published when the stream reports an anonymous user, just before the login token is fetched for
// that user.
struct LoggedInAnonymous {
  static constexpr const char* kName = "loggedInAnonymous";
  IdentityUserPtr firebaseAnonymousUser;
  auto fields() const {
    return std::tuple{unionField("firebaseAnonymousUser", firebaseAnonymousUser, identityUserText)};
  }
  bool operator==(const LoggedInAnonymous&) const = default;
};
// Keeps the anonymous user so that a retry, or the fetch after an expiry, goes on with the same
// one.
struct FetchingLoginToken {
  static constexpr const char* kName = "fetchingLoginToken";
  IdentityUserPtr firebaseAnonymousUser;
  std::optional<LoginTokenError> error;
  auto fields() const {
    return std::tuple{unionField("firebaseAnonymousUser", firebaseAnonymousUser, identityUserText),
                      unionField("error", error)};
  }
  bool operator==(const FetchingLoginToken&) const = default;
};
// Without an error, the uid and token together form the key of the verification stream to follow.
// With an error set no stream is followed, although both values are still here.
struct WaitingForVerification {
  static constexpr const char* kName = "waitingForVerification";
  IdentityUserPtr firebaseAnonymousUser;
  std::string loginToken;
  std::string loginTokenUid;
  std::optional<LoginTokenError> error;
  // The token goes through unionSecret because whoever holds its text could show the same code;
  // the uid is printed in full.
  auto fields() const {
    return std::tuple{unionField("firebaseAnonymousUser", firebaseAnonymousUser, identityUserText),
                      unionSecret("loginToken", loginToken), unionField("loginTokenUid", loginTokenUid),
                      unionField("error", error)};
  }
  bool operator==(const WaitingForVerification&) const = default;
};
// Here uid is that of the approved login token, not of the user; it is all the exchange request
// sends.
struct FetchingAuthToken {
  static constexpr const char* kName = "fetchingAuthToken";
  IdentityUserPtr firebaseAnonymousUser;
  std::string uid;
  std::optional<AuthTokenError> error;
  auto fields() const {
    return std::tuple{unionField("firebaseAnonymousUser", firebaseAnonymousUser, identityUserText),
                      unionField("uid", uid), unionField("error", error)};
  }
  bool operator==(const FetchingAuthToken&) const = default;
};
// Keeps the custom token so that a failed sign-in can be tried again without a new exchange.
struct LoggingInWithCustomToken {
  static constexpr const char* kName = "loggingInWithCustomToken";
  IdentityUserPtr firebaseAnonymousUser;
  std::string customToken;
  std::optional<AuthError> error;
  // The custom token is a credential for signing in, so it too is listed as a secret.
  auto fields() const {
    return std::tuple{unionField("firebaseAnonymousUser", firebaseAnonymousUser, identityUserText),
                      unionSecret("customToken", customToken), unionField("error", error)};
  }
  bool operator==(const LoggingInWithCustomToken&) const = default;
};
// Holds the account's own user. Two user objects with the same uid still make two unequal states,
// as the pointers are compared.
struct LoggedIn {
  static constexpr const char* kName = "loggedIn";
  IdentityUserPtr firebaseUser;
  auto fields() const { return std::tuple{unionField("firebaseUser", firebaseUser, identityUserText)}; }
  bool operator==(const LoggedIn&) const = default;
};
// Short-lived in practice: the controller starts an anonymous sign-in right after publishing it.
struct LoggedOut {
  static constexpr const char* kName = "loggedOut";
  bool operator==(const LoggedOut&) const = default;
};
}  // namespace auth_state

// Users compare by identity (the shared pointers), every other field by value. The text form
// names every field; tokens print as "<redacted>".
class AuthState : public FieldUnion<AuthState, auth_state::Uninitialized, auth_state::LoggingInAnonymous,
                                    auth_state::LoggedInAnonymous, auth_state::FetchingLoginToken,
                                    auth_state::WaitingForVerification, auth_state::FetchingAuthToken,
                                    auth_state::LoggingInWithCustomToken, auth_state::LoggedIn, auth_state::LoggedOut> {
 public:
  static constexpr const char* kName = "AuthState";
  using FieldUnion::FieldUnion;
  // Gives a default-made state the same value that the controller starts from.
  AuthState() : FieldUnion(auth_state::Uninitialized{}) {}

  static AuthState uninitialized() { return auth_state::Uninitialized{}; }
  static AuthState loggedOut() { return auth_state::LoggedOut{}; }
  static AuthState loggedIn(IdentityUserPtr user) { return auth_state::LoggedIn{std::move(user)}; }
  static AuthState loggedInAnonymous(IdentityUserPtr user) { return auth_state::LoggedInAnonymous{std::move(user)}; }

  // False for an anonymous user, who has the separate loggedInAnonymous variant.
  bool isLoggedIn() const { return is<auth_state::LoggedIn>(); }
  bool isLoggedOut() const { return is<auth_state::LoggedOut>(); }
  // The user whose ID token authorizes GraphQL requests in this state, or null: only in
  // loggedIn, loggedInAnonymous, fetchingLoginToken and fetchingAuthToken.
  IdentityUserPtr authorizingUser() const;
  // "uninitialized", "loggingInAnonymous", ...
  std::string variantName() const { return std::string(FieldUnion::variantName()); }
};

}  // namespace vorlane
