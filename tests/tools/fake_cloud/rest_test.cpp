// The REST service: the account and workspace details and the framework's own refusals.
#include "tests/tools/fake_cloud/cloud_client.h"

#include <functional>

namespace vorlane::fake_cloud::testing {
namespace {

// Calls the REST paths with the signed-in account's id token and checks both the answers and the
// refusals. The fixture signs in once per test and keeps the token; the client's rest helper sends
// it along with the request, while tests of malformed requests build the query and headers
// themselves. Ids and addresses found in one answer are often used for the next request, so the
// endpoints have to agree with each other. A 404 stands for a record the caller cannot reach, a
// 422 for a request that does not validate.
class RestTest : public FakeCloudTest {
 protected:
  // The base set-up goes first, since the sign-in needs both the cloud and the client.
  void SetUp() override {
    FakeCloudTest::SetUp();
    account = QByteArray::fromStdString(client->signInAccount(*cloud)["idToken"].get<std::string>());
  }
  QByteArray account;
};

TEST_F(RestTest, MeDetailIsTheFullAccountRecordWithItsWorkspaces) {
  const Reply reply = client->rest(account, QStringLiteral("/creator-api/v2/creators/me-detail"));
  ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
  const Json me = reply.json();
  // The whole key set is compared, so an extra field fails just as a missing one does.
  EXPECT_EQ(keysOf(me), (Keys{"id", "uid", "name", "email", "profile_picture_download_expire", "created_at",
                              "updated_at", "profile_picture_download_url", "username", "fcm_tokens", "is_supercreator",
                              "render_token_balance", "follower_count", "following_count", "bio", "suspension",
                              "member_workspaces", "scene_count", "asset_count"}));
  EXPECT_TRUE(me["id"].is_number_integer());
  // Asserted, because the next check reads the first entry.
  ASSERT_EQ(me["member_workspaces"].size(), 2u);
  EXPECT_EQ(keysOf(me["member_workspaces"][0]),
            (Keys{"id", "uid", "name", "status", "owner_id", "created_at", "updated_at", "nested_updated_at"}));
  EXPECT_EQ(me["render_token_balance"]["balance"], 128);
}

TEST_F(RestTest, WorkspaceDetailByNumericId) {
  const Json me = client->rest(account, QStringLiteral("/creator-api/v2/creators/me-detail")).json();
  // The id is taken from the account record and not written out, so the detail path must accept
  // the number that the list hands out.
  const qint64 id = me["member_workspaces"][0]["id"].get<qint64>();
  const Reply reply = client->rest(account, QStringLiteral("/workspace-api/v1/workspaces/detail/%1").arg(id));
  ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
  const Json workspace = reply.json();
  // Two keys more than the workspace entries inside me-detail: scene_count and members.
  EXPECT_EQ(keysOf(workspace), (Keys{"id", "uid", "name", "owner_id", "status", "created_at", "updated_at",
                                     "nested_updated_at", "scene_count", "members"}));
  EXPECT_EQ(workspace["id"], id);
  EXPECT_EQ(workspace["name"], me["member_workspaces"][0]["name"]);
}

TEST_F(RestTest, EachAccountSeesItsOwnRecordAndOnlyItsWorkspaces) {
  // Signs in as a second account through a custom token made for its Firebase uid.
  const QByteArray bo = QByteArray::fromStdString(
      client->signInWithCustomToken(cloud->customToken(QStringLiteral("fake-firebase-uid-bo")).toStdString())["idToken"]
          .get<std::string>());
  const Json me = client->rest(bo, QStringLiteral("/creator-api/v2/creators/me-detail")).json();
  EXPECT_EQ(me["uid"], "cr_bo_marsh");
  std::vector<qint64> ids;
  for (const Json& w : me["member_workspaces"]) ids.push_back(w["id"].get<qint64>());
  // Compared as a vector, so the order of the workspaces counts too.
  EXPECT_EQ(ids, (std::vector<qint64>{501, 502, 503}));
  struct Case {
    QByteArray token;
    qint64 id;
    int status;
  };
  // Access follows the caller: 503 opens for this second account, while the first gets 404, the
  // same status as for a workspace that does not exist.
  for (const auto& k : {Case{bo, 503, 200}, Case{account, 503, 404}, Case{bo, 501, 200}}) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(client->rest(k.token, QStringLiteral("/workspace-api/v1/workspaces/detail/%1").arg(k.id)).status,
              k.status);
  }
  // The seeded account's list is as it was.
  EXPECT_EQ(
      client->rest(account, QStringLiteral("/creator-api/v2/creators/me-detail")).json()["member_workspaces"].size(),
      2u);
}

TEST_F(RestTest, RefusalsCarryTheirStatusAndBody) {
  // A well-formed correlation id, so that a case which carries it fails for the reason it names
  // and not for a missing id.
  const QString cid = QStringLiteral("correlation_id=0b7d4c6e-2f4a-4c1e-9d3b-5a6f7e8d9c0b");
  // Each case sends a valid token, so none of them ends in a 401 before reaching its own check.
  const Headers auth = {{"Authorization", "Bearer " + account}};
  struct Case {
    const char* what;
    QString pathAndQuery;
    // True sends a GET, false a POST with an empty body.
    bool get;
    int status;
    const char* bodyKey;  // "message" for the service's error record, "detail" for the framework's
  };
  // The number 999999 passes validation and fails the lookup, giving 404 with "message";
  // ws_studio_north is no number and stops at validation with 422 and "detail". An unknown path
  // also gives 404, but with "detail", so the body key tells the two kinds of 404 apart.
  const std::vector<Case> cases = {
      {"unknown workspace", "/workspace-api/v1/workspaces/detail/999999?" + cid, false, 404, "message"},
      {"workspace id not a number", "/workspace-api/v1/workspaces/detail/ws_studio_north?" + cid, false, 422, "detail"},
      {"no correlation id", QStringLiteral("/creator-api/v2/creators/me-detail"), false, 422, "detail"},
      {"correlation id not a UUID", QStringLiteral("/creator-api/v2/creators/me-detail?correlation_id=run-1"), false,
       422, "detail"},
      {"GET instead of POST", "/creator-api/v2/creators/me-detail?" + cid, true, 405, "detail"},
      {"unknown path under a prefix", "/render-api/v2/nothing-here?" + cid, false, 404, "detail"},
  };
  for (const Case& c : cases) {
    const Reply reply = c.get ? client->get(c.pathAndQuery, auth) : client->post(c.pathAndQuery, {}, auth);
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_TRUE(reply.json().contains(c.bodyKey)) << c.what << ": " << reply.body.toStdString();
  }
}

TEST_F(RestTest, ErrorRecordHasMessageAndIntegerCode) {
  const Reply reply = client->rest(account, QStringLiteral("/workspace-api/v1/workspaces/detail/424242"));
  ASSERT_EQ(reply.status, 404);
  EXPECT_EQ(keysOf(reply.json()), (Keys{"message", "code"}));
  EXPECT_TRUE(reply.json()["code"].is_number_integer());
}

TEST_F(RestTest, CreditBundleOffersNeedTheirBody) {
  const Reply ok = client->rest(account, QStringLiteral("/iap-api/v1/credits-bundle-offers"),
                                Json{{"livemode", false}, {"country_code", "US"}});
  ASSERT_EQ(ok.status, 200);
  ASSERT_TRUE(ok.json().is_array());
  EXPECT_EQ(ok.json()[0]["offer_type"]["offer_type_key"], "StripeCreditsBundleOfferType");

  // The same request without country_code, so the refusal can be traced to that one field.
  const Reply missing =
      client->rest(account, QStringLiteral("/iap-api/v1/credits-bundle-offers"), Json{{"livemode", false}});
  EXPECT_EQ(missing.status, 422);
}

TEST_F(RestTest, CheckoutSessionsNeedAWholeRequestForAKnownOffer) {
  const QString path = QStringLiteral("/iap-api/v1/stripe/create-checkout-session");
  // The valid request that the cases below start from. A null new_email is accepted here, while a
  // number in its place is refused further down.
  const Json good{{"new_email", nullptr},
                  {"offer_uid", "offer_100"},
                  {"source", "CheckoutSourceHubMacOS"},
                  {"has_apple_pay", false},
                  {"quantity", 3},
                  {"livemode", false}};
  const Reply ok = client->rest(account, path, good);
  ASSERT_EQ(ok.status, 200) << ok.body.toStdString();
  EXPECT_EQ(keysOf(ok.json()), (Keys{"checkout_url"}));
  const QString url = QString::fromStdString(ok.json()["checkout_url"].get<std::string>());
  // Checked before the cut below, which removes the base URL by its length alone.
  ASSERT_TRUE(url.startsWith(cloud->baseUrl().toString() + "/checkout/sessions/"));
  const Reply page = client->get(url.mid(cloud->baseUrl().toString().size()));
  EXPECT_EQ(page.status, 200);
  // The page shows the quantity that was sent, so the session kept the request's values.
  EXPECT_TRUE(page.body.contains("quantity 3"));

  struct Case {
    const char* what;
    // Breaks one field of a copy of the valid request.
    std::function<void(Json&)> change;
    int status;
  };
  // Types are taken strictly: the text "1" is no quantity and the text "false" is no livemode.
  // Zero has the right type but is out of range. The unknown offer is well formed, so it passes
  // validation and fails the lookup with 404.
  const std::vector<Case> cases = {
      {"no source", [](Json& b) { b.erase("source"); }, 422},
      {"another source", [](Json& b) { b["source"] = "CheckoutSourceWeb"; }, 422},
      {"quantity 0", [](Json& b) { b["quantity"] = 0; }, 422},
      {"quantity as text", [](Json& b) { b["quantity"] = "1"; }, 422},
      {"livemode as text", [](Json& b) { b["livemode"] = "false"; }, 422},
      {"e-mail a number", [](Json& b) { b["new_email"] = 5; }, 422},
      {"unknown offer", [](Json& b) { b["offer_uid"] = "offer_gone"; }, 404},
  };
  for (const Case& c : cases) {
    // A fresh copy each round, so one case's change does not carry over to the next.
    Json body = good;
    c.change(body);
    EXPECT_EQ(client->rest(account, path, body).status, c.status) << c.what;
  }
  // Just the first, valid request left a session; the seven refused ones stored nothing.
  EXPECT_EQ(cloud->checkoutSessions().size(), 1u);
  // An anonymous user has no account to buy for.
  const QByteArray anonymous = QByteArray::fromStdString(client->signUpAnonymously()["idToken"].get<std::string>());
  EXPECT_EQ(client->rest(anonymous, path, good).status, 404);
}

TEST_F(RestTest, StaticFeedsAreServed) {
  // The feeds are fetched without a token, so they must be open to a client that has not signed
  // in.
  const Reply appcast = client->get(QStringLiteral("/macos/appcast.json"));
  EXPECT_EQ(appcast.status, 200);
  EXPECT_TRUE(appcast.json()["build_version"].is_string());
  // The build number is text, not a JSON number.
  EXPECT_TRUE(appcast.json()["build_number"].is_string());
  const Reply xml = client->get(QStringLiteral("/macos/appcast.xml"));
  EXPECT_EQ(xml.status, 200);
  EXPECT_TRUE(xml.body.contains("<rss"));
  const Reply index = client->get(QStringLiteral("/index.json"));
  ASSERT_EQ(index.status, 200);
  bool link = false;
  // Kept in a local variable, so the document outlives the loop that refers into it.
  const Json indexJson = index.json();
  // The result is gathered over the whole list, so the entry may stand at any position.
  for (const Json& entry : indexJson["data"]) link = link || entry["id"] == "vorlane_link";
  EXPECT_TRUE(link);
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
