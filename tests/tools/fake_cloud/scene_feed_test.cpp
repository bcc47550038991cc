// The scene feed as the scenes list pages it: the pages in turn are the whole feed once, and
// what changes between two pages (scenes seeded or cleared, a scene deleted, another filter)
// shows on the next page.
#include "tests/tools/fake_cloud/cloud_client.h"

#include <set>

#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_version.h"
#include "app/data_models/takes/take.h"

namespace vorlane::fake_cloud::testing {
namespace {

// Reads the scene feed over GraphQL in windows of skip and limit and compares the joined windows
// with one large read. Scenes are then seeded, changed and cleared through the cloud's control
// commands while it runs, and the feed is read again after each step. The second test follows each
// numbered scene from its feed entry to its detail, version and take records, reading these
// through the application's models. The fixture holds the account's token, which its page helper
// sends with each query.
const char* const kFeed =
    "query GetComposablesPeekFeed($skip: Int, $limit: Int, $feed_filter_in: ComposableFeedFilterInput!) { "
    "getComposablesPeekFeed(skip: $skip, limit: $limit, feed_filter_in: $feed_filter_in) { __typename uid name "
    "updated_at } }";

class SceneFeedTest : public FakeCloudTest {
 protected:
  void SetUp() override {
    FakeCloudTest::SetUp();
    account = QByteArray::fromStdString(client->signInAccount(*cloud)["idToken"].get<std::string>());
  }
  // Sends the filter as given and returns just the list of scenes, without the GraphQL envelope
  // around it.
  Json page(int skip, int limit, const Json& filter) {
    return client
        ->graphql(account, kFeed, "GetComposablesPeekFeed",
                  Json{{"skip", skip}, {"limit", limit}, {"feed_filter_in", filter}})
        .json()["data"]["getComposablesPeekFeed"];
  }
  // Keeps the feed's order, so comparing two results checks order as well as content.
  std::vector<std::string> uids(const Json& items) {
    std::vector<std::string> out;
    for (const Json& item : items) out.push_back(item["uid"].get<std::string>());
    return out;
  }
  QByteArray account;
};

TEST_F(SceneFeedTest, PagesInTurnAreTheWholeFeedOnceAndFollowItsChanges) {
  const Json newest = {{"ordering", "descending"}};
  // 300 scenes need at least five pages of 64. An answer without "ok" counts as a failure.
  ASSERT_TRUE(cloud->control("scenes/seed", Json{{"count", 300}}).value("ok", false));
  // One read with a limit above the number of scenes, used as the reference for the paged reads.
  const std::vector<std::string> whole = uids(page(0, 1000, newest));
  std::vector<std::string> paged;
  // The bound adds one page, so the last read starts at or beyond the end and must come back
  // empty. With 300 scenes the skips run 0, 64, 128, 192, 256 and 320, and the one at 320 has
  // nothing left to return.
  for (int skip = 0; skip < int(whole.size()) + 64; skip += 64) {
    for (const std::string& uid : uids(page(skip, 64, newest))) paged.push_back(uid);
  }
  EXPECT_EQ(paged, whole);
  // A set drops repeats, so equal sizes mean that no scene is listed twice.
  EXPECT_EQ(std::set<std::string>(whole.begin(), whole.end()).size(), whole.size());
  Json times = Json::array();
  for (const Json& item : page(0, 1000, newest)) times.push_back(item["updated_at"]);
  // Newest first is ascending when read from the back, and equal times are allowed.
  EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));

  // Each change shows on the next page read.
  ASSERT_TRUE(cloud->control("scenes/seed", Json{{"count", 2}, {"name_prefix", "Late "}, {"first_id", 990000}})
                  .value("ok", false));
  // Two more than before: the second batch was added beside the first and did not replace it.
  EXPECT_EQ(uids(page(0, 1000, newest)).size(), whole.size() + 2);
  const Json privateOnes = {{"status_types", {"PrivateComposableStatus"}}};
  // Reads the feed anew at each call, so the same check serves before and after the change.
  const auto listsHarbour = [&] {
    const std::vector<std::string> listed = uids(page(0, 1000, privateOnes));
    return std::find(listed.begin(), listed.end(), "c_harbour_light") != listed.end();
  };
  // The scene has to be listed first, or its absence later would prove nothing.
  ASSERT_TRUE(listsHarbour());
  // The control command names the scene by its number, while the list check looks for its uid.
  ASSERT_TRUE(
      cloud
          ->control("composables/update", Json{{"composable_id", 310},
                                               {"changes", {{"status", {{"status_type", "DeletedComposableStatus"}}}}}})
          .value("ok", false));
  EXPECT_FALSE(listsHarbour());
  EXPECT_EQ(uids(page(0, 1000, Json{{"name_match", "Late "}})).size(), 2u);
  ASSERT_TRUE(cloud->control("scenes/seed/clear").value("ok", false));
  // Clearing removes both batches, 300 and 2, which brings the count back to what it was before
  // seeding. The status change made above does not alter this unfiltered count.
  EXPECT_EQ(uids(page(0, 1000, newest)).size(), whole.size() - 300);
  EXPECT_TRUE(uids(page(0, 1000, Json{{"name_match", "Late "}})).empty());
}

// The numbered scenes of every account's list are whole scenes of its own: each opens with its
// record, its version and its takes, which the application reads, and no two scenes share a take.
TEST_F(SceneFeedTest, EveryNumberedSceneOfEveryAccountOpensWithItsVersionAndTakes) {
  const char* const feed =
      "query GetComposablesPeekFeed($skip: Int, $limit: Int, $feed_filter_in: ComposableFeedFilterInput!) { "
      "getComposablesPeekFeed(skip: $skip, limit: $limit, feed_filter_in: $feed_filter_in) { __typename id uid name "
      "take_count current_composable_version_id } }";
  const char* const takes =
      "query GetTakeFeedPeek($skip: Int, $limit: Int, $feed_filter_in: TakeFeedFilterInput!) { "
      "getTakePeekFeed(skip: $skip, limit: $limit, feed_filter_in: $feed_filter_in) { __typename id uid } }";
  // Declared outside the account loop, so a scene uid may not repeat between the two accounts
  // either.
  std::set<std::string> sceneUids;
  for (const QString& name : {QStringLiteral("ada"), QStringLiteral("bo")}) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray token =
        QByteArray::fromStdString(client->signInAccount(*cloud, name)["idToken"].get<std::string>());
    const Json items = client
                           ->graphql(token, feed, "GetComposablesPeekFeed",
                                     Json{{"skip", 0}, {"limit", 500}, {"feed_filter_in", Json::object()}})
                           .json()["data"]["getComposablesPeekFeed"];
    // Started afresh for each account, so takes are compared among the scenes of one account.
    std::set<qint64> takeIds;
    int scenes = 0;
    for (const Json& item : items) {
      // A prefix test; the account's other scenes are passed over.
      if (item["name"].get<std::string>().rfind("Scene ", 0) != 0) continue;
      ++scenes;
      const qint64 id = item["id"].get<qint64>();
      const std::string uid = item["uid"].get<std::string>();
      SCOPED_TRACE(uid);
      EXPECT_TRUE(sceneUids.insert(uid).second);
      const Reply detail = client->rest(token, QStringLiteral("/composable-api/v2/composables/detail/%1").arg(id));
      ASSERT_EQ(detail.status, 200) << detail.body.toStdString();
      const Composable scene = Composable::fromJson(detail.json());
      EXPECT_EQ(scene.uid, uid);
      EXPECT_EQ(scene.name, item["name"].get<std::string>());
      const qint64 versionId = item["current_composable_version_id"].get<qint64>();
      EXPECT_EQ(scene.currentComposableVersionId, std::optional<std::int64_t>(versionId));
      const Reply version =
          client->rest(token, QStringLiteral("/composable-api/v2/composable-versions/detail/%1").arg(versionId));
      ASSERT_EQ(version.status, 200) << version.body.toStdString();
      // The version must point back to the scene it was reached from.
      EXPECT_EQ(ComposableVersion::fromJson(version.json()).composableId, id);
      const Json listed =
          client->rest(token, QStringLiteral("/composable-api/v2/composable-versions/list-versions/%1").arg(id)).json();
      // A numbered scene has exactly one version, the current one.
      ASSERT_EQ(listed.size(), 1u) << listed.dump();
      EXPECT_EQ(listed[0]["id"], versionId);

      const Json peeks = client
                             ->graphql(token, takes, "GetTakeFeedPeek",
                                       Json{{"skip", 0}, {"limit", 64}, {"feed_filter_in", {{"composable_uid", uid}}}})
                             .json()["data"]["getTakePeekFeed"];
      // The page limit is 64, so a scene with more takes than that would fail here.
      ASSERT_EQ(Json(peeks.size()), item["take_count"]);
      for (const Json& peek : peeks) EXPECT_TRUE(takeIds.insert(peek["id"].get<qint64>()).second) << peek.dump();
      // The last take stands for the others in the detail check, which needs a scene with at least
      // one take.
      const Reply take =
          client->rest(token, QStringLiteral("/render-api/v2/takes/detail/%1").arg(peeks.back()["id"].get<qint64>()));
      ASSERT_EQ(take.status, 200) << take.body.toStdString();
      const Take read = Take::fromJson(take.json());
      EXPECT_EQ(read.uid, peeks.back()["uid"].get<std::string>());
      EXPECT_EQ(read.composableId, id);
    }
    // The same number for both accounts; without it, a feed with no numbered scenes would pass.
    EXPECT_EQ(scenes, 45);
  }
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
