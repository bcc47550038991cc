// The asset feed: its filter and request id by search text, and over the fake cloud its paging,
// name search and the removal of a deleted asset from the loaded rows and the cached page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/api/graphql/normalized_cache.h"
#include "app/state/await_async.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/ui/assets/asset_feed.h"
#include "app/utils/async.h"
#include "tests/support/account_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/service_config_fixture.h"

using namespace vorlane;
using namespace std::chrono_literals;

TEST(AssetFeedFilter, RequestIdAndNameMatchBySearchText) {
  struct Case {
    const char* name;
    std::optional<std::string> search;
    const char* requestId;
    std::optional<std::string> nameMatch;
  };
  // No search and an empty search send no name match in either case, yet their request ids differ
  // ("null" against nothing after the last dash), so the two don't share an id. Blanks alone are
  // trimmed down to the empty search. In "  red  chair " only the ends go; the double blank inside
  // stays.
  const Case cases[] = {
      {"nothing submitted", std::nullopt, "scene-feed-global-null", std::nullopt},
      {"empty field", "", "scene-feed-global-", std::nullopt},
      {"blanks only", "  \t ", "scene-feed-global-", std::nullopt},
      {"one word", "lamp", "scene-feed-global-lamp", "lamp"},
      {"two words keep their blank", "red chair", "scene-feed-global-red chair", "red chair"},
      {"ends trimmed, inner blanks kept", "  red  chair ", "scene-feed-global-red  chair", "red  chair"},
  };
  for (const Case& c : cases) {
    const gql::ComposableFeedRequest r = assetFeedFilter(c.search);
    EXPECT_EQ(r.requestId(), c.requestId) << c.name;
    EXPECT_EQ(r.nameMatch(), c.nameMatch) << c.name;
  }
  // What is sent for a page: the owned assets, private and published, newest first.
  const auto page =
      gql::composableFeedPageReq(assetFeedFilter(std::string("red chair")), 32, 32, gql::FetchPolicy::NetworkOnly);
  EXPECT_EQ(page->requestId(), "scene-feed-global-red chair-32-32");
  // The variables are compared as dumped text, so the order of the keys matters here as well as
  // their values.
  EXPECT_EQ(
      page->execRequest().variables.dump(),
      R"({"feed_filter_in":{"feed_scope":"owned","status_types":["PrivateComposableStatus","PublishedComposableStatus"],)"
      R"("composable_types":["AssetComposableType"],"ordering":"descending","name_match":"red chair"},"skip":32,"limit":32})");
}

namespace {

// The fake cloud's GraphQL endpoint in place of the service's.
inline std::vector<state::Override> feedGraphqlAtFake(fakes::AccountFixture& f) {
  return {state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(f.cloud->baseUrl()))};
}

// The asset feed holders of a signed-in account over the fake cloud and a real SQLite cache.
struct AssetFeedOverHttp : ::testing::Test {
  // Declared before the container because the container's initializer reads the fake's address
  // from it; members are built in this order and destroyed in reverse.
  fakes::AccountFixture f;
  std::unique_ptr<state::Container> c = f.makeContainer(feedGraphqlAtFake(f));
  std::vector<state::Subscription> subs;
  test::LogCapture severe{{.from = LogLevel::Severe}};

  AssetFeedOverHttp() { f.signIn(fakes::kAdaFirebaseUid); }
  ~AssetFeedOverHttp() override {
    // Subscriptions end before the container they came from. Doing both here also keeps the log
    // capture alive meanwhile, as it is declared last and would otherwise be destroyed first.
    subs.clear();
    c.reset();
  }
  std::string severeText() const {
    std::string out;
    for (const auto& l : severe) out += l + "\n";
    return out;
  }

  // With replace false the new assets join those already there. The ASSERT leaves just this
  // function, so the calling test goes on after a failed seed.
  void seed(int count, const std::string& prefix, bool replace) {
    const Json answer =
        f.cloud->control("assets/seed", {{"count", count}, {"name_prefix", prefix}, {"replace", replace}});
    ASSERT_TRUE(answer.contains("composable_ids")) << answer.dump();
  }
  // Listens before handing out the feed and keeps the subscription for the life of the fixture.
  // The reference points into the container, so it must not be used after the container is reset.
  AssetFeed& feed(const std::optional<std::string>& search = std::nullopt) {
    auto member = assetFeedProvider(assetFeedFilter(search));
    subs.push_back(c->listen(member, [](const auto&, const auto&) {}));
    return c->notifier(member);
  }
  std::optional<AssetFeed::Rows> load(AssetFeed& feed, int key) {
    auto task = feed.load(key, kAssetFeedPageSize);
    std::optional<AssetFeed::Rows> out;
    bool done = false;
    // The lambda captures nothing and takes what it needs as parameters, because a coroutine
    // copies its parameters into its frame but not its captures. It sets done after out, so the
    // rows are in place once the pump sees the flag.
    auto wrap = [](QCoro::Task<std::optional<AssetFeed::Rows>> t, std::optional<AssetFeed::Rows>* out,
                   bool* done) -> QCoro::Task<> {
      *out = co_await std::move(t);
      *done = true;
    };
    launch(wrap(std::move(task), &out, &done));
    EXPECT_TRUE(f.pumpUntil([&] { return done; }));
    return out;
  }
  static std::vector<std::string> names(const AssetFeed& feed) {
    std::vector<std::string> out;
    for (const auto& r : feed.state().records.value_or(AssetFeed::Rows{})) out.push_back(r.result.name);
    return out;
  }
};

}  // namespace

TEST_F(AssetFeedOverHttp, HundredAssetsPageInThirtyTwos) {
  seed(100, "Asset", true);
  AssetFeed& assets = feed();
  std::vector<std::size_t> sizes;
  std::optional<int> key = 0;
  // Follows the keys the feed hands out until there is none. For 100 assets that is three pages of
  // 32, which make 96, and a last one of 4.
  while (key) {
    const std::optional<AssetFeed::Rows> page = load(assets, *key);
    ASSERT_TRUE(page) << "page " << *key << ": " << severeText();
    // A cached page is followed by the network's; the page's own rows are what it brought.
    std::size_t n = 0;
    for (const auto& r : *page) n += r.operationRequest.pageKey() == *key;
    sizes.push_back(n);
    key = assets.state().nextPageKey;
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{32, 32, 32, 4}));
  const std::vector<std::string> all = names(assets);
  // Counts the feed's joined rows and not the pages, so rows left twice by a cached page and its
  // network answer would show here.
  ASSERT_EQ(all.size(), 100u);
  EXPECT_EQ(all.front(), "Asset 1");  // newest first
  EXPECT_EQ(all.back(), "Asset 100");
}

TEST_F(AssetFeedOverHttp, SearchSendsTheTrimmedTextAndFindsMultiWordNames) {
  seed(40, "Asset", true);
  seed(3, "Red Chair", false);
  AssetFeed& found = feed(std::string("  red chair "));
  ASSERT_TRUE(load(found, 0));
  EXPECT_EQ(names(found), (std::vector<std::string>{"Red Chair 1", "Red Chair 2", "Red Chair 3"}));
  // Read before the second search starts, so the last request is the one for "red chair".
  const auto sent = f.cloud->graphqlRequests("GetComposableFeedPeek");
  ASSERT_FALSE(sent.empty());
  const Json body = Json::parse(sent.back().body.toStdString());
  EXPECT_EQ(body["variables"]["feed_filter_in"]["name_match"], "red chair");

  // Without its blank the text matches no name, which shows that the blank inside "red chair"
  // really reaches the match.
  AssetFeed& runTogether = feed(std::string("redchair"));
  ASSERT_TRUE(load(runTogether, 0));
  EXPECT_TRUE(names(runTogether).empty());
}

TEST_F(AssetFeedOverHttp, DeletedAssetLeavesTheRowsAndTheCachedPage) {
  seed(5, "Asset", true);
  AssetFeed& assets = feed();
  ASSERT_TRUE(load(assets, 0));
  ASSERT_EQ(names(assets).size(), 5u);
  // A copy, not a reference: the removal below changes the records, and the row's uid and request
  // are still needed after it.
  const AssetFeedRow row = assets.state().records->at(1);
  ASSERT_EQ(row.result.name, "Asset 2");

  removeAssetFromFeed(*c, assets, row.result.uid);
  EXPECT_EQ(names(assets), (std::vector<std::string>{"Asset 1", "Asset 3", "Asset 4", "Asset 5"}));
  EXPECT_EQ(assets.state().deleteCount, 1);

  std::shared_ptr<api::NormalizedCache> cache = fakes::runTask(state::awaitData(*c, cacheProvider));
  // The rows change at once but the cache may follow later, hence the pump. The page is looked up
  // by the request that brought the row; a missing page or one of another type casts to null and
  // just means another try. Five rows less one leaves 4.
  ASSERT_TRUE(f.pumpUntil([&] {
    auto page = std::dynamic_pointer_cast<const gql::GGetComposableFeedPeekData>(
        cache->readQuery(*row.operationRequest.request.get()));
    return page && page->getComposablesPeekFeed().size() == 4;
  }));
}
