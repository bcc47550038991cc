#include "app/state/auth/auth_state.h"

#include "app/utils/text_form.h"

namespace vorlane {

namespace {

const char* const kLoginTokenFetchFailed = "An error occured during when fetching login token";

std::string loginTokenFetchText(const std::optional<BackendErrorMessage>& backend) {
  if (!backend) return kLoginTokenFetchFailed;
  return std::string(kLoginTokenFetchFailed) + ": " + std::to_string(backend->code);
}

std::string userText(const IdentityUserPtr& user) {
  if (!user) return "null";
  return text::TextForm("User").field("uid", user->uid().toStdString()).field("isAnonymous", user->isAnonymous()).str();
}

template <typename E>
std::string optionalText(const std::optional<E>& e) {
  return e ? e->toString() : std::string("null");
}

}  // namespace

AuthError AuthError::firebaseError(const std::string& code) { return auth_error::FirebaseError{"Auth error: " + code}; }
AuthError AuthError::unknownError(std::string errorMessage) { return auth_error::UnknownError{std::move(errorMessage)}; }
const std::string& AuthError::text() const {
  return match([](const auth_error::FirebaseError& e) -> const std::string& { return e.firebaseErrorMessage; },
               [](const auth_error::UnknownError& e) -> const std::string& { return e.errorMessage; });
}
std::string AuthError::toString() const {
  return match(
      [](const auth_error::FirebaseError& e) {
        return text::TextForm("AuthError.firebaseError").field("firebaseErrorMessage", e.firebaseErrorMessage).str();
      },
      [](const auth_error::UnknownError& e) {
        return text::TextForm("AuthError.unknownError").field("errorMessage", e.errorMessage).str();
      });
}

LoginTokenError LoginTokenError::failedToFetchLoginToken(const std::optional<BackendErrorMessage>& backend) {
  return login_token_error::FailedToFetchLoginToken{loginTokenFetchText(backend)};
}
LoginTokenError LoginTokenError::tokenExpired() { return login_token_error::TokenExpired{"Token verification expired"}; }
const std::string& LoginTokenError::text() const {
  return match([](const login_token_error::FailedToFetchLoginToken& e) -> const std::string& { return e.errorMessage; },
               [](const login_token_error::TokenExpired& e) -> const std::string& { return e.errorMessage; });
}
std::string LoginTokenError::toString() const {
  return match(
      [](const login_token_error::FailedToFetchLoginToken& e) {
        return text::TextForm("LoginTokenError.failedToFetchLoginToken").field("errorMessage", e.errorMessage).str();
      },
      [](const login_token_error::TokenExpired& e) {
        return text::TextForm("LoginTokenError.tokenExpired").field("errorMessage", e.errorMessage).str();
      });
}

AuthTokenError AuthTokenError::failedToFetchAuthToken(const std::optional<BackendErrorMessage>& backend) {
  return auth_token_error::FailedToFetchAuthToken{loginTokenFetchText(backend)};
}
const std::string& AuthTokenError::text() const { return as<auth_token_error::FailedToFetchAuthToken>()->errorMessage; }
std::string AuthTokenError::toString() const {
  return text::TextForm("AuthTokenError.failedToFetchAuthToken").field("errorMessage", text()).str();
}

IdentityUserPtr AuthState::authorizingUser() const {
  return matchOr([] { return IdentityUserPtr(); },
                 [](const auth_state::LoggedIn& s) { return s.firebaseUser; },
                 [](const auth_state::LoggedInAnonymous& s) { return s.firebaseAnonymousUser; },
                 [](const auth_state::FetchingLoginToken& s) { return s.firebaseAnonymousUser; },
                 [](const auth_state::FetchingAuthToken& s) { return s.firebaseAnonymousUser; });
}

std::string AuthState::variantName() const {
  static const char* const names[] = {"uninitialized",     "loggingInAnonymous", "loggedInAnonymous",
                                      "fetchingLoginToken", "waitingForVerification", "fetchingAuthToken",
                                      "loggingInWithCustomToken", "loggedIn", "loggedOut"};
  return names[index()];
}

std::string AuthState::toString() const {
  const std::string name = "AuthState." + variantName();
  return match(
      [&](const auth_state::Uninitialized&) { return text::TextForm(name).str(); },
      [&](const auth_state::LoggingInAnonymous& s) { return text::TextForm(name).field("error", optionalText(s.error)).str(); },
      [&](const auth_state::LoggedInAnonymous& s) {
        return text::TextForm(name).field("firebaseAnonymousUser", userText(s.firebaseAnonymousUser)).str();
      },
      [&](const auth_state::FetchingLoginToken& s) {
        return text::TextForm(name)
            .field("firebaseAnonymousUser", userText(s.firebaseAnonymousUser))
            .field("error", optionalText(s.error))
            .str();
      },
      [&](const auth_state::WaitingForVerification& s) {
        return text::TextForm(name)
            .field("firebaseAnonymousUser", userText(s.firebaseAnonymousUser))
            .secret("loginToken", !s.loginToken.empty())
            .field("loginTokenUid", s.loginTokenUid)
            .field("error", optionalText(s.error))
            .str();
      },
      [&](const auth_state::FetchingAuthToken& s) {
        return text::TextForm(name)
            .field("firebaseAnonymousUser", userText(s.firebaseAnonymousUser))
            .field("uid", s.uid)
            .field("error", optionalText(s.error))
            .str();
      },
      [&](const auth_state::LoggingInWithCustomToken& s) {
        return text::TextForm(name)
            .field("firebaseAnonymousUser", userText(s.firebaseAnonymousUser))
            .secret("customToken", !s.customToken.empty())
            .field("error", optionalText(s.error))
            .str();
      },
      [&](const auth_state::LoggedIn& s) { return text::TextForm(name).field("firebaseUser", userText(s.firebaseUser)).str(); },
      [&](const auth_state::LoggedOut&) { return text::TextForm(name).str(); });
}

}  // namespace vorlane
