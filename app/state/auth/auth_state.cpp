/*
 * Builds the texts that the sign-in errors carry and picks the user whose token authorizes
 * requests in a given state. Error texts are composed once, when the error is made, and text()
 * only hands out the stored string.
 */
#include "app/state/auth/auth_state.h"

#include "app/utils/text_form.h"

namespace vorlane {

namespace {

const char* const kLoginTokenFetchFailed = "An error occured during when fetching login token";

// Shared by the login-token and auth-token errors. A record with code 7 gives the fixed text
// followed by ": 7"; without a record the fixed text stands alone.
std::string loginTokenFetchText(const std::optional<BackendErrorMessage>& backend) {
  if (!backend) return kLoginTokenFetchFailed;
  return std::string(kLoginTokenFetchFailed) + ": " + std::to_string(backend->code);
}

}  // namespace

std::string identityUserText(const IdentityUserPtr& user) {
  if (!user) return "null";
  return text::TextForm("User").field("uid", user->uid().toStdString()).field("isAnonymous", user->isAnonymous()).str();
}

AuthError AuthError::firebaseError(const std::string& code) { return auth_error::FirebaseError{"Auth error: " + code}; }
AuthError AuthError::unknownError(std::string errorMessage) {
  return auth_error::UnknownError{std::move(errorMessage)};
}
// The lambdas must name the reference as their return type: a deduced one would be a copy, and the
// result would refer to a temporary. The reference is good only while this error lives unchanged.
const std::string& AuthError::text() const {
  return match([](const auth_error::FirebaseError& e) -> const std::string& { return e.firebaseErrorMessage; },
               [](const auth_error::UnknownError& e) -> const std::string& { return e.errorMessage; });
}
LoginTokenError LoginTokenError::failedToFetchLoginToken(const std::optional<BackendErrorMessage>& backend) {
  return login_token_error::FailedToFetchLoginToken{loginTokenFetchText(backend)};
}
LoginTokenError LoginTokenError::tokenExpired() {
  return login_token_error::TokenExpired{"Token verification expired"};
}
const std::string& LoginTokenError::text() const {
  return match([](const login_token_error::FailedToFetchLoginToken& e) -> const std::string& { return e.errorMessage; },
               [](const login_token_error::TokenExpired& e) -> const std::string& { return e.errorMessage; });
}
AuthTokenError AuthTokenError::failedToFetchAuthToken(const std::optional<BackendErrorMessage>& backend) {
  return auth_token_error::FailedToFetchAuthToken{loginTokenFetchText(backend)};
}
// The union has a single variant, so the lookup needs no null test; a second variant would need a
// match as above.
const std::string& AuthTokenError::text() const { return as<auth_token_error::FailedToFetchAuthToken>()->errorMessage; }
// WaitingForVerification and LoggingInWithCustomToken hold a user too, yet fall to the null
// default, as would a newly added variant.
IdentityUserPtr AuthState::authorizingUser() const {
  return matchOr([] { return IdentityUserPtr(); }, [](const auth_state::LoggedIn& s) { return s.firebaseUser; },
                 [](const auth_state::LoggedInAnonymous& s) { return s.firebaseAnonymousUser; },
                 [](const auth_state::FetchingLoginToken& s) { return s.firebaseAnonymousUser; },
                 [](const auth_state::FetchingAuthToken& s) { return s.firebaseAnonymousUser; });
}

}  // namespace vorlane
