// The seeded scenes and assets: REST detail, version detail and version list as the data files
// hold them, the "-ws" reads and the control call that push them on the event stream, and the
// seeded account's items at the head of its composable feed.
#include "tests/support/composable_seed.h"
#include "tests/tools/fake_cloud/cloud_client.h"

namespace vorlane::fake_cloud::testing {
namespace {

// The stream filters on this value, so it must stay equal to the literal in rest; otherwise the
// updates caused by the "-ws" reads would not match the subscription.
constexpr char kRunCorrelation[] = "0b7d4c6e-2f4a-4c1e-9d3b-5a6f7e8d9c0b";  // what CloudClient::rest sends

// Signs in the seeded account before each test, so the records it owns can be read with its token
// and compared with the seed data.
class ComposablesTest : public FakeCloudTest {
 protected:
  void SetUp() override {
    FakeCloudTest::SetUp();
    account = QByteArray::fromStdString(client->signInAccount(*cloud)["idToken"].get<std::string>());
  }
  // A stream subscribed to the full updates of this run's records.
  Json fullUpdateSubscriptions() const {
    Json subscriptions = Json::array();
    for (const char* kind : {"composable-full-update", "composable-version-full-update"}) {
      // The explicit Json::array keeps oneOf a list even though it holds a single filter.
      subscriptions.push_back({{"eventType", kind}, {"oneOf", Json::array({{{"correlation_id", kRunCorrelation}}})}});
    }
    return subscriptions;
  }
  // The bare ID token; rest and graphql each add it to the request in their own form.
  QByteArray account;
  const fakes::ComposableSeed& seed = fakes::composableSeed();
};

TEST_F(ComposablesTest, DetailsAndVersionListsAreTheSeededRecords) {
  for (const Json& composable : seed.composables) {
    const qint64 id = composable["id"].get<qint64>();
    SCOPED_TRACE(id);
    const Reply detail = client->rest(account, QStringLiteral("/composable-api/v2/composables/detail/%1").arg(id));
    ASSERT_EQ(detail.status, 200) << detail.body.toStdString();
    // Comparing the dumped text makes key order and number form count: 1 and 1.0 are equal as Json
    // values but dump differently. The expected record is built with this cloud's base URL, which
    // belongs to the running instance.
    EXPECT_EQ(detail.json().dump(),
              fakes::withServedSeedFiles(composable, detail.json(), cloud->baseUrl().toString()).dump());

    const Reply list =
        client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/list-versions/%1").arg(id));
    ASSERT_EQ(list.status, 200) << list.body.toStdString();
    const std::vector<Json> versions = seed.versionsOf(id);
    // Stops here on a mismatch because the loop below indexes both lists by the same position. It
    // also fixes the order: entry i of the answer must be entry i of versionsOf.
    ASSERT_EQ(list.json().size(), versions.size());
    for (std::size_t i = 0; i < versions.size(); ++i) {
      const Json peek = list.json()[i];
      // A list entry has exactly these six fields in this order, so it is compared with the seeded
      // version field by field rather than as a whole.
      EXPECT_EQ(keysOf(peek), (Keys{"id", "uid", "updated_at", "created_at", "content_version", "status"}));
      for (const char* key : {"id", "uid", "updated_at", "created_at", "content_version", "status"}) {
        EXPECT_EQ(peek[key], versions[i][key]) << key;
      }
    }
  }
  for (const Json& version : seed.versions) {
    const Reply detail = client->rest(
        account, QStringLiteral("/composable-api/v2/composable-versions/detail/%1").arg(version["id"].get<qint64>()));
    ASSERT_EQ(detail.status, 200) << detail.body.toStdString();
    EXPECT_EQ(detail.json().dump(),
              fakes::withServedSeedFiles(version, detail.json(), cloud->baseUrl().toString()).dump());
  }
}

// A record that belongs to someone else answers 404 just like one that does not exist, so the
// status does not tell the two apart.
TEST_F(ComposablesTest, OtherUsersAndUnknownIdsFindNothing) {
  const QByteArray anonymous = QByteArray::fromStdString(client->signUpAnonymously()["idToken"].get<std::string>());
  const std::vector<std::pair<QByteArray, QString>> cases = {
      {anonymous, QStringLiteral("/composable-api/v2/composables/detail/301")},
      {anonymous, QStringLiteral("/composable-api/v2/composable-versions/detail/3101")},
      {anonymous, QStringLiteral("/composable-api/v2/composable-versions/list-versions/301")},
      {account, QStringLiteral("/composable-api/v2/composables/detail/999")},
      {account, QStringLiteral("/composable-api/v2/composable-versions/detail/3301999")},
      {account, QStringLiteral("/composable-api/v2/composable-versions/list-versions/3101")},  // a version's id
  };
  for (const auto& [token, path] : cases) {
    const Reply reply = client->rest(token, path);
    EXPECT_EQ(reply.status, 404) << path.toStdString();
    EXPECT_TRUE(reply.json()["code"].is_number_integer()) << reply.body.toStdString();
  }
  // An id that is not a number fails validation with 422, before the question of whether a record
  // exists.
  EXPECT_EQ(client->rest(account, QStringLiteral("/composable-api/v2/composables/detail/abc")).status, 422);
}

TEST_F(ComposablesTest, WsReadsAndTheControlCallPushFullUpdates) {
  SseListener stream(*client, fullUpdateSubscriptions());
  // The first two blocks are the connection and subscription events. Waiting for them makes sure
  // the subscription is in place before anything is pushed.
  ASSERT_TRUE(stream.waitForBlocks(2));
  const Reply ws = client->rest(account, QStringLiteral("/composable-api/v2/composables/detail-ws/302"));
  ASSERT_EQ(ws.status, 200);
  // The "-ws" read answers with an empty object; the record itself arrives on the stream.
  EXPECT_EQ(ws.json(), Json::object());
  ASSERT_EQ(client->rest(account, QStringLiteral("/composable-api/v2/composable-versions/detail-ws/3202")).status, 200);
  // Another run's update reaches nobody here; the control call names this run.
  EXPECT_EQ(cloud->pushSeededComposableVersion(3101, "another-run"), 0);
  const Reply control = client->postJson(QStringLiteral("/_control/v1/composables/push"),
                                         Json{{"composable_version_id", 3301}, {"correlation_id", kRunCorrelation}});
  EXPECT_EQ(control.json()["reached"], 1) << control.body.toStdString();
  // A refused push must add no block, or the positions checked below would move.
  EXPECT_EQ(client->postJson(QStringLiteral("/_control/v1/composables/push"), Json{{"composable_id", 1}}).status, 404);

  // Two opening blocks plus three pushes make five: composable 302 lands at index 2, version 3202
  // at 3 and version 3301 at 4, in the order of the calls above.
  ASSERT_TRUE(stream.waitForBlocks(5));
  const std::vector<std::tuple<std::string, const char*, const Json*>> expected = {
      {"composable-full-update", "composable", seed.composable(302)},
      {"composable-version-full-update", "composable_version", seed.version(3202)},
      {"composable-version-full-update", "composable_version", seed.version(3301)},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [event, key, record] = expected[i];
    EXPECT_EQ(stream.blocks()[2 + i].event, event);
    const Json envelope = Json::parse(stream.blocks()[2 + i].data);
    EXPECT_EQ(envelope["data"]["correlation_id"], kRunCorrelation);
    EXPECT_EQ(envelope["data"][key].dump(),
              fakes::withServedSeedFiles(*record, envelope["data"][key], cloud->baseUrl().toString()).dump());
  }
}

TEST_F(ComposablesTest, TheAccountsFeedStartsWithItsSeededItemsOfTheKindsAsked) {
  const std::string query =
      "query GetComposableFeedPeek($skip: Int, $limit: Int, $feed_filter_in: ComposableFeedFilterInput!) { "
      "getComposablesPeekFeed(skip: $skip, limit: $limit, feed_filter_in: $feed_filter_in) { __typename id uid name "
      "current_composable_version_id license_type asset_tags { __typename uid key weight value featured_collection_uid "
      "} } }";
  // Always asks for the first 100 items. With 45 generated scenes behind the seeded ones, the
  // whole feed fits only while the seed has at most 55 items.
  const auto page = [&](const Json& filter) {
    const Reply reply = client->graphql(account, query, "GetComposableFeedPeek",
                                        {{"skip", 0}, {"limit", 100}, {"feed_filter_in", filter}});
    return reply.json()["data"]["getComposablesPeekFeed"];
  };
  const Json all = page(Json::object());
  // Seeded items come first and 45 generated scenes follow. The exact size is settled before the
  // loop indexes into the page.
  ASSERT_EQ(all.size(), seed.feed.size() + 45) << all.dump();
  EXPECT_EQ(page({{"composable_types", Json::array()}}), all);  // what the application sends for every kind
  for (std::size_t i = 0; i < seed.feed.size(); ++i) {
    for (const char* key : {"id", "uid", "name", "current_composable_version_id", "license_type", "asset_tags"}) {
      EXPECT_EQ(all[i][key], seed.feed[i][key]) << i << " " << key;
    }
  }
  std::vector<std::string> assets;
  for (const Json& item : page({{"composable_types", {"AssetComposableType"}}})) {
    // The generated scenes are not filtered.
    const std::string uid = item["uid"].get<std::string>();
    // Searching backwards from position 0 is a prefix test: only uids that begin with "c_" are
    // kept, which leaves the generated scenes out.
    if (uid.rfind("c_", 0) == 0) assets.push_back(uid);
  }
  // The list is not sorted here, so this also checks the order in which the feed returns the
  // assets.
  EXPECT_EQ(assets, (std::vector<std::string>{"c_brass_lantern", "c_garden_kit", "c_glass_vase", "c_old_plinth"}));
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
