// The sign-in service: issued tokens open the GraphQL and REST paths, anything else is refused.
#include "tests/tools/fake_cloud/cloud_client.h"

namespace vorlane::fake_cloud::testing {
namespace {

using SignInTest = FakeCloudTest;

// Obtains tokens by anonymous sign-up, custom token and refresh, then presents them to GraphQL and
// REST to see which requests they open. A custom token is exchanged for an id token and a refresh
// token; the id token goes with each request, and once it has expired the refresh token is posted
// to this path as a form to get another. The remaining tests send missing, altered or misplaced
// tokens and check the status together with the error body, and the last one looks at the issued
// tokens through the control paths.
const QString kRefreshPath = QStringLiteral("/securetoken.googleapis.com/v1/token?key=fake-api-key");

// An answer without an id token gives an empty token instead of throwing.
QByteArray idTokenOf(const Json& answer) { return QByteArray::fromStdString(answer.value("idToken", std::string())); }

TEST_F(SignInTest, AnonymousSignUpIssuesTokensThatGraphqlAccepts) {
  const Json answer = client->signUpAnonymously();
  EXPECT_EQ(answer["kind"], "identitytoolkit#SignupNewUserResponse");
  // The lifetime is sent as text, in seconds.
  EXPECT_EQ(answer["expiresIn"], "3600");
  EXPECT_FALSE(answer["localId"].get<std::string>().empty());
  EXPECT_FALSE(answer["refreshToken"].get<std::string>().empty());

  const Reply reply = client->graphql(idTokenOf(answer), kCreateLoginToken, "CreateLoginToken");
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.json()["data"]["createLoginToken"].is_object());
}

TEST_F(SignInTest, AnonymousUserHasNoAccountRecord) {
  const Reply reply =
      client->rest(idTokenOf(client->signUpAnonymously()), QStringLiteral("/creator-api/v2/creators/me-detail"));
  // 404 and not 401: the token itself is accepted, but no account stands behind it.
  EXPECT_EQ(reply.status, 404);
  EXPECT_TRUE(reply.json()["message"].is_string());
  EXPECT_TRUE(reply.json()["code"].is_number_integer());
}

TEST_F(SignInTest, CustomTokenSignInOpensTheAccount) {
  const Json answer = client->signInAccount(*cloud);
  EXPECT_EQ(answer["kind"], "identitytoolkit#VerifyCustomTokenResponse");
  // The custom token belongs to an account that already exists, so the sign-in creates no user.
  EXPECT_EQ(answer["isNewUser"], false);

  const Reply me = client->rest(idTokenOf(answer), QStringLiteral("/creator-api/v2/creators/me-detail"));
  EXPECT_EQ(me.status, 200) << me.body.toStdString();
  EXPECT_EQ(me.json()["username"], "ada");
  const Reply config = client->graphql(idTokenOf(answer), kGetRemoteConfigLatest, "GetRemoteConfigLatest");
  EXPECT_TRUE(config.json()["data"]["getRemoteConfigLatest"].is_object()) << config.body.toStdString();
}

TEST_F(SignInTest, RefreshGivesAWorkingTokenForTheSameUser) {
  const Json answer = client->signInAccount(*cloud);
  // The token is percent-encoded because a plus or an ampersand in it would change the meaning of
  // the form body.
  const QByteArray form = "grant_type=refresh_token&refresh_token=" +
                          QUrl::toPercentEncoding(QString::fromStdString(answer["refreshToken"].get<std::string>()));
  const Reply reply = client->post(kRefreshPath, form, {{"Content-Type", "application/x-www-form-urlencoded"}});
  ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
  const Json refreshed = reply.json();
  EXPECT_EQ(refreshed["token_type"], "Bearer");
  EXPECT_EQ(refreshed["expires_in"], "3600");
  EXPECT_EQ(refreshed["user_id"], cloud->accountFirebaseUid().toStdString());
  // Refreshing does not replace the refresh token; the same one comes back and can be used again.
  EXPECT_EQ(refreshed["refresh_token"], answer["refreshToken"]);
  // The refresh answer spells its fields with underscores, so idTokenOf, which looks for idToken,
  // would find nothing here.
  const QByteArray idToken = QByteArray::fromStdString(refreshed["id_token"].get<std::string>());
  EXPECT_EQ(client->rest(idToken, QStringLiteral("/creator-api/v2/creators/me-detail")).status, 200);
}

TEST_F(SignInTest, ExpiredIdTokenIsRefusedAndRefreshRevivesIt) {
  const Json answer = client->signInAccount(*cloud);
  // One second past the 3600-second lifetime. The cloud's own clock is moved, so the test does not
  // have to wait.
  cloud->advanceClock(3601);
  EXPECT_EQ(client->rest(idTokenOf(answer), QStringLiteral("/creator-api/v2/creators/me-detail")).status, 401);
  EXPECT_EQ(client->graphql(idTokenOf(answer), kGetRemoteConfigLatest, "GetRemoteConfigLatest").status, 401);

  const QByteArray form =
      "grant_type=refresh_token&refresh_token=" + QByteArray::fromStdString(answer["refreshToken"].get<std::string>());
  const Json refreshed =
      client->post(kRefreshPath, form, {{"Content-Type", "application/x-www-form-urlencoded"}}).json();
  // The refresh token was issued before the clock moved and still works, so it outlives the id
  // token.
  const QByteArray idToken = QByteArray::fromStdString(refreshed.value("id_token", std::string()));
  EXPECT_EQ(client->rest(idToken, QStringLiteral("/creator-api/v2/creators/me-detail")).status, 200);
}

TEST_F(SignInTest, SignInServiceRefusesBadRequestsWithItsErrorShape) {
  struct Case {
    const char* what;
    QString path;
    QByteArray body;
    QByteArray contentType;
    // The exact text expected in error.message.
    std::string message;
  };
  const QString toolkit = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:");
  // Just the first case leaves out the API key; the others send it, so they get as far as the
  // token and grant checks. A missing custom token and a forged one have different messages. The
  // toolkit paths take JSON and the refresh path takes a form, hence the content type in each
  // case.
  const std::vector<Case> cases = {
      {"no api key", toolkit + "signUp", R"({"returnSecureToken":true})", "application/json",
       "API key not valid. Please pass a valid API key."},
      {"forged custom token", toolkit + "signInWithCustomToken?key=fake-api-key", R"({"token":"a.b.c"})",
       "application/json", "INVALID_CUSTOM_TOKEN"},
      {"missing custom token", toolkit + "signInWithCustomToken?key=fake-api-key", R"({})", "application/json",
       "MISSING_CUSTOM_TOKEN"},
      {"unknown refresh token", kRefreshPath, "grant_type=refresh_token&refresh_token=nope",
       "application/x-www-form-urlencoded", "INVALID_REFRESH_TOKEN"},
      {"wrong grant type", kRefreshPath, "grant_type=password&refresh_token=x", "application/x-www-form-urlencoded",
       "INVALID_GRANT_TYPE"},
  };
  for (const Case& c : cases) {
    const Reply reply = client->post(c.path, c.body, {{"Content-Type", c.contentType}});
    EXPECT_EQ(reply.status, 400) << c.what;
    // The status is repeated as a number inside the error body.
    EXPECT_EQ(reply.json()["error"]["code"], 400) << c.what;
    EXPECT_EQ(reply.json()["error"]["message"], c.message) << c.what;
  }
}

// The token is genuine and comes from this same server. It is refused for its kind, which a forged
// string would not show.
TEST_F(SignInTest, IdTokenFromTheSignUpCannotPassAsACustomToken) {
  const Json anonymous = client->signUpAnonymously();
  const Reply reply = client->postJson(
      QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=fake-api-key"),
      Json{{"token", anonymous["idToken"]}, {"returnSecureToken", true}});
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.json()["error"]["message"], "INVALID_CUSTOM_TOKEN");
}

TEST_F(SignInTest, ProtectedPathsRefuseMissingAndForgedTokens) {
  const QByteArray good = idTokenOf(client->signInAccount(*cloud));
  QByteArray forged = good;
  // Changes one character near the end. Choosing between A and B makes sure the result differs
  // from the original: an A becomes B, and anything else becomes A.
  forged[forged.size() - 2] = forged[forged.size() - 2] == 'A' ? 'B' : 'A';

  // GraphQL takes the raw token; a scheme in front of it is not a token.
  EXPECT_EQ(client->graphql({}, kGetRemoteConfigLatest, "GetRemoteConfigLatest").status, 401);
  EXPECT_EQ(client->graphql(forged, kGetRemoteConfigLatest, "GetRemoteConfigLatest").status, 401);
  const Reply bearer = client->graphql("Bearer " + good, kGetRemoteConfigLatest, "GetRemoteConfigLatest");
  EXPECT_EQ(bearer.status, 401);
  EXPECT_EQ(bearer.json()["errors"][0]["errorType"], "UnauthorizedException");

  // REST takes "Bearer " and the token.
  EXPECT_EQ(client->rest({}, QStringLiteral("/creator-api/v2/creators/me-detail")).status, 401);
  EXPECT_EQ(client->rest(forged, QStringLiteral("/creator-api/v2/creators/me-detail")).status, 401);
  // Sent with a plain post to leave out the scheme. The correlation id is included so that the
  // refusal is about the token and not about a missing parameter.
  const Reply raw = client->post(
      QStringLiteral("/creator-api/v2/creators/me-detail?correlation_id=0b7d4c6e-2f4a-4c1e-9d3b-5a6f7e8d9c0b"), {},
      {{"Authorization", good}});
  EXPECT_EQ(raw.status, 401);
}

TEST_F(SignInTest, LookupDescribesTheSignedInUser) {
  const Json answer = client->signUpAnonymously();
  const Reply reply =
      client->postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:lookup?key=fake-api-key"),
                       Json{{"idToken", answer["idToken"]}});
  ASSERT_EQ(reply.status, 200);
  // Lookup has to lead from the id token back to the user that the sign-up created.
  EXPECT_EQ(reply.json()["users"][0]["localId"], answer["localId"]);
}

TEST_F(SignInTest, ControlPathListsIssuedTokensAndRevokesRefreshTokens) {
  const Json anonymous = client->signUpAnonymously();
  // An empty body names no user, and the token is then made for the cloud's default account, as
  // the list below confirms.
  const Json custom = client->postJson(QStringLiteral("/_control/v1/auth/custom-token"), Json::object()).json();
  ASSERT_TRUE(custom["token"].is_string());
  const Json account = client->signInWithCustomToken(custom["token"].get<std::string>());
  ASSERT_TRUE(account["refreshToken"].is_string()) << account.dump();

  const Json listed = client->get(QStringLiteral("/_control/v1/auth/tokens")).json()["tokens"];
  std::vector<std::pair<std::string, std::string>> kinds;  // kind, uid
  for (const Json& t : listed) kinds.emplace_back(t["kind"].get<std::string>(), t["uid"].get<std::string>());
  const std::string anon = anonymous["localId"].get<std::string>();
  const std::string uid = cloud->accountFirebaseUid().toStdString();
  // The tokens are listed in the order they were issued: two from the sign-up, the custom token,
  // then two from its exchange. The comparison is exact, so another sign-in placed before this
  // point would break it.
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, std::string>>{
                       {"id", anon}, {"refresh", anon}, {"custom", uid}, {"id", uid}, {"refresh", uid}}));
  // Index 4 is the last entry, the account's refresh token.
  EXPECT_EQ(listed[4]["token"], account["refreshToken"]);

  // Revoking the account's refresh tokens leaves the anonymous user's working.
  const Reply revoked = client->postJson(QStringLiteral("/_control/v1/auth/refresh-tokens/revoke"), Json{{"uid", uid}});
  // The account holds a single refresh token, so one is revoked.
  EXPECT_EQ(revoked.json()["revoked"], 1);
  // Returns the whole reply, because it is used for refusals as well as for successes.
  const auto refresh = [&](const Json& answer) {
    const QByteArray form = "grant_type=refresh_token&refresh_token=" +
                            QByteArray::fromStdString(answer["refreshToken"].get<std::string>());
    return client->post(kRefreshPath, form, {{"Content-Type", "application/x-www-form-urlencoded"}});
  };
  const Reply refused = refresh(account);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.json()["error"]["message"], "INVALID_REFRESH_TOKEN");
  EXPECT_EQ(refresh(anonymous).status, 200);
  // With no uid given, the revocation covers all users. It counts 1, the anonymous user's token,
  // since the account's was revoked earlier and is not counted again.
  EXPECT_EQ(
      client->postJson(QStringLiteral("/_control/v1/auth/refresh-tokens/revoke"), Json::object()).json()["revoked"], 1);
  // The very call that succeeded before the second revocation now fails.
  EXPECT_EQ(refresh(anonymous).status, 400);
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
