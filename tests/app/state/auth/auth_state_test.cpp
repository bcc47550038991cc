/*
 * Checks the sign-in states as plain values: how two states compare, what their errors and text
 * forms say, and which of them hand out a user for authorization. Each test builds its states
 * directly around a fake user, with no login flow running, so the tests share nothing and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include "app/state/auth/auth_state.h"
#include "tests/support/fake_identity_user.h"

using namespace vorlane;
using namespace vorlane::auth_state;

namespace {

TEST(AuthStateTest, UsersCompareByIdentityAndErrorsByValue) {
  const auto user = test::fakeUser("anon-1", true);
  const auto sameUid = test::fakeUser("anon-1", true);
  const AuthState waiting = WaitingForVerification{user, "token", "lt-1", std::nullopt};

  EXPECT_EQ(waiting, AuthState(WaitingForVerification{user, "token", "lt-1", std::nullopt}));
  // Only the error differs, so an error that arrives in an otherwise unchanged state still makes
  // it a new state.
  EXPECT_NE(waiting, AuthState(WaitingForVerification{user, "token", "lt-1", LoginTokenError::tokenExpired()}));
  // Both fake users are built from the same arguments. The states still differ because the user
  // counts as an object, not by its uid.
  EXPECT_NE(waiting, AuthState(WaitingForVerification{sameUid, "token", "lt-1", std::nullopt}));
  EXPECT_NE(AuthState::loggedIn(user), AuthState::loggedIn(sameUid));
}

TEST(AuthStateTest, ErrorTexts) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Of a backend error only the code reaches the text: {"no", 30005} ends in ": 30005" and "no" is
  // dropped. A failed auth token fetch shares the wording of the login token one.
  const Case cases[] = {
      {LoginTokenError::failedToFetchLoginToken().text(), "An error occured during when fetching login token"},
      {LoginTokenError::failedToFetchLoginToken(BackendErrorMessage{"no", 30005}).text(),
       "An error occured during when fetching login token: 30005"},
      {AuthTokenError::failedToFetchAuthToken(BackendErrorMessage{"no", 7}).text(),
       "An error occured during when fetching login token: 7"},
      {LoginTokenError::tokenExpired().text(), "Token verification expired"},
      {AuthError::firebaseError("network-request-failed").text(), "Auth error: network-request-failed"},
      {AuthError::unknownError("boom").text(), "boom"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(AuthStateTest, TextFormNamesEveryFieldAndHidesTokens) {
  const auto user = test::fakeUser("anon-1", true);
  const AuthState waiting = WaitingForVerification{user, "secret-login-token", "lt-1", LoginTokenError::tokenExpired()};
  EXPECT_EQ(waiting.toString(),
            "AuthState.waitingForVerification(firebaseAnonymousUser: User(uid: anon-1, isAnonymous: true), "
            "loginToken: <redacted>, loginTokenUid: lt-1, "
            "error: LoginTokenError.tokenExpired(errorMessage: Token verification expired))");
  const AuthState custom = LoggingInWithCustomToken{user, "secret-custom", std::nullopt};
  EXPECT_EQ(custom.toString().find("secret"), std::string::npos);
  EXPECT_EQ(AuthState::uninitialized().toString(), "AuthState.uninitialized()");
}

TEST(AuthStateTest, OnlyFourStatesAuthorize) {
  const auto user = test::fakeUser("anon-1", true);
  const AuthState states[] = {Uninitialized{},
                              LoggingInAnonymous{},
                              LoggedInAnonymous{user},
                              FetchingLoginToken{user, std::nullopt},
                              WaitingForVerification{user, "t", "u", std::nullopt},
                              FetchingAuthToken{user, "u", std::nullopt},
                              LoggingInWithCustomToken{user, "c", std::nullopt},
                              LoggedIn{user},
                              LoggedOut{}};
  std::vector<std::string> authorizing;
  // Holding a user is not enough: waitingForVerification and loggingInWithCustomToken carry one
  // and are still left out. Names are collected in array order, so the expected list depends on
  // it.
  for (const auto& s : states)
    if (s.authorizingUser()) authorizing.push_back(s.variantName());
  EXPECT_EQ(authorizing,
            (std::vector<std::string>{"loggedInAnonymous", "fetchingLoginToken", "fetchingAuthToken", "loggedIn"}));
}

}  // namespace
