// The account a QR sign-in ends in is the one the approval names; me-detail answers for it.

#include <gtest/gtest.h>

#include <map>

#include "tests/tools/fake_cloud/cloud_client.h"
#include "tools/fake_cloud/accounts.h"

namespace vorlane::fake_cloud::testing {
namespace {

using AccountsTest = FakeCloudTest;

// Each case runs the whole sign-in: anonymous user, login token, approval, custom token, account
// token, me-detail. A new anonymous user and login token per case keep one approval from affecting
// the next.
TEST_F(AccountsTest, TheApprovalNamesWhoSignsInAndMeDetailFollowsTheAccount) {
  struct Case {
    const char* name;
    Json approval;  // besides the uid
    int approveStatus;
    std::string username;
  };
  const Case cases[] = {
      {"no account: the seeded one", Json::object(), 200, "ada"},
      {"by name", {{"account", "bo"}}, 200, "bo"},
      {"by sign-in uid", {{"account", kSecondAccountFirebaseUid}}, 200, "bo"},
      {"nobody known", {{"account", "carl"}}, 404, ""},
  };
  // Two cases end in "bo" and write the same entry, so three successful sign-ins leave two
  // entries.
  std::map<std::string, Json> seen;  // me-detail by username
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray anonymous = QByteArray::fromStdString(client->signUpAnonymously()["idToken"].get<std::string>());
    const std::string uid =
        client->graphql(anonymous, kCreateLoginToken, "CreateLoginToken").json()["data"]["createLoginToken"]["uid"];
    // The uid exists only at run time, so it goes into a copy of the case's approval. The first
    // case then sends the uid alone.
    Json body = c.approval;
    body["uid"] = uid;
    ASSERT_EQ(client->postJson(QStringLiteral("/_control/v1/login-tokens/approve"), body).status, c.approveStatus);
    // A refused approval must leave the token unverified, and there is no account to follow from
    // there.
    if (c.approveStatus != 200) {
      EXPECT_EQ(cloud->loginToken(QString::fromStdString(uid))["verified"], false);
      continue;
    }
    // The anonymous user that created the login token also asks for the custom token.
    const Json generated =
        client->graphql(anonymous, kGenerateAuthToken, "GenerateAuthToken", Json{{"generate_in", {{"uid", uid}}}})
            .json();
    const Json signedIn = client->signInWithCustomToken(
        generated["data"]["generateAuthToken"]["custom_firebase_token"].get<std::string>());
    // The request carries the account's new id token, not the anonymous one; this is what makes
    // the answer depend on the approval.
    const Json me = client
                        ->rest(QByteArray::fromStdString(signedIn["idToken"].get<std::string>()),
                               QStringLiteral("/creator-api/v2/creators/me-detail"))
                        .json();
    EXPECT_EQ(me["username"], c.username);
    seen[c.username] = me;
  }
  // The two accounts are told apart by every id a client keys on.
  ASSERT_EQ(seen.size(), 2u);
  for (const char* key : {"id", "uid", "email"}) EXPECT_NE(seen["ada"][key], seen["bo"][key]) << key;
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
