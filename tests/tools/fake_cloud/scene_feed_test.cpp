// The scene feed as the scenes list pages it: the pages in turn are the whole feed once, and
// what changes between two pages (scenes seeded or cleared, a scene deleted, another filter)
// shows on the next page.
#include "tests/tools/fake_cloud/cloud_client.h"

#include <set>

namespace vorlane::fake_cloud::testing {
namespace {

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
  Json page(int skip, int limit, const Json& filter) {
    return client
        ->graphql(account, kFeed, "GetComposablesPeekFeed",
                  Json{{"skip", skip}, {"limit", limit}, {"feed_filter_in", filter}})
        .json()["data"]["getComposablesPeekFeed"];
  }
  std::vector<std::string> uids(const Json& items) {
    std::vector<std::string> out;
    for (const Json& item : items) out.push_back(item["uid"].get<std::string>());
    return out;
  }
  QByteArray account;
};

TEST_F(SceneFeedTest, PagesInTurnAreTheWholeFeedOnceAndFollowItsChanges) {
  const Json newest = {{"ordering", "descending"}};
  ASSERT_TRUE(cloud->control("scenes/seed", Json{{"count", 300}}).value("ok", false));
  const std::vector<std::string> whole = uids(page(0, 1000, newest));
  std::vector<std::string> paged;
  for (int skip = 0; skip < int(whole.size()) + 64; skip += 64) {
    for (const std::string& uid : uids(page(skip, 64, newest))) paged.push_back(uid);
  }
  EXPECT_EQ(paged, whole);
  EXPECT_EQ(std::set<std::string>(whole.begin(), whole.end()).size(), whole.size());
  Json times = Json::array();
  for (const Json& item : page(0, 1000, newest)) times.push_back(item["updated_at"]);
  EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));

  // Each change shows on the next page read.
  ASSERT_TRUE(cloud->control("scenes/seed", Json{{"count", 2}, {"name_prefix", "Late "}, {"first_id", 990000}})
                  .value("ok", false));
  EXPECT_EQ(uids(page(0, 1000, newest)).size(), whole.size() + 2);
  const Json privateOnes = {{"status_types", {"PrivateComposableStatus"}}};
  const auto listsHarbour = [&] {
    const std::vector<std::string> listed = uids(page(0, 1000, privateOnes));
    return std::find(listed.begin(), listed.end(), "c_harbour_light") != listed.end();
  };
  ASSERT_TRUE(listsHarbour());
  ASSERT_TRUE(
      cloud
          ->control("composables/update", Json{{"composable_id", 310},
                                               {"changes", {{"status", {{"status_type", "DeletedComposableStatus"}}}}}})
          .value("ok", false));
  EXPECT_FALSE(listsHarbour());
  EXPECT_EQ(uids(page(0, 1000, Json{{"name_match", "Late "}})).size(), 2u);
  ASSERT_TRUE(cloud->control("scenes/seed/clear").value("ok", false));
  EXPECT_EQ(uids(page(0, 1000, newest)).size(), whole.size() - 300);
  EXPECT_TRUE(uids(page(0, 1000, Json{{"name_match", "Late "}})).empty());
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
