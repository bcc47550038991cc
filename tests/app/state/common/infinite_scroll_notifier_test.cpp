/*
 * Drives a paged feed through a scripted repository and a clock that the tests advance by hand. A
 * first load of page 0 asks for cache and network together; when cached rows answer, a second,
 * network-only request follows and its rows take their place. Later pages and refreshes go to the
 * network only. Loads may overlap with each other and with deletes, refresh, reload, retry or the
 * end of the feed's holder, and the tests pin down which answers may still change the state. Pages
 * here are 64 rows long, and a page shorter than that ends paging.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/feed_fixture.h"
#include "tests/support/run_task.h"

using namespace vorlane;
using namespace vorlane::fakes;
using namespace std::chrono_literals;
using gql::FetchPolicy;

namespace {

// One scenario and the state it must end in. An empty nextPageKey means there is no further page
// to ask for, which holds both after a short page and after a first load that failed. The count in
// calls covers every request the repository got, the second fetch of page 0 included.
struct EdgeCase {
  std::string name;
  bool useCachedFirstPage;
  std::function<void(FeedFixture&)> act;
  std::vector<std::string> ids;
  std::optional<int> nextPageKey;
  std::optional<std::string> error;
  std::size_t calls;
};

TEST(InfiniteScrollNotifier, EdgeCases) {
  const std::vector<EdgeCase> cases = {
      {"cached page 0 then the network's rows in its place", true,
       [](FeedFixture& f) {
         // Version 1 marks the network's rows and version 0 the cached ones; the ids are equal, so
         // only the version and the data source show which set is held.
         f.repo->server = feedItems(0, 100, 1);
         f.repo->cache[0] = feedItems(0, 64, 0);
         f.load(0);
         EXPECT_EQ(f.state().records->front().result.version, 1);
         EXPECT_EQ(f.state().records->front().dataSource, DataSource::Link);
       },
       idsOf(feedItems(0, 64)), 1, std::nullopt, 2},
      {"a short page ends paging", true,
       [](FeedFixture& f) {
         f.repo->server = feedItems(0, 10);
         f.load(0);
       },
       idsOf(feedItems(0, 10)), std::nullopt, std::nullopt, 1},
      {"a full last page asks one more, which ends paging", true,
       [](FeedFixture& f) {
         // Exactly 64 rows look the same as a page with more behind it, so page 1 is still
         // offered; its empty answer then ends paging.
         f.repo->server = feedItems(0, 64);
         f.load(0);
         EXPECT_EQ(f.state().nextPageKey, 1);
         f.load(1);
       },
       idsOf(feedItems(0, 64)), std::nullopt, std::nullopt, 2},
      {"a known page fetches nothing and answers every row", true,
       [](FeedFixture& f) {
         f.repo->server = feedItems(0, 100);
         f.load(0);
         const int before = f.published;
         // Page 0 is already among the loaded keys, so the task answers the rows held and the
         // request count stays at 1.
         auto again = runTask(f.load(0));
         ASSERT_TRUE(again);
         EXPECT_EQ(again->size(), 64u);
         EXPECT_EQ(f.published, before + 1);  // an unchanged copy, so views re-read
       },
       idsOf(feedItems(0, 64)), 1, std::nullopt, 1},
      {"without the cached first page: network only, no second fetch", false,
       [](FeedFixture& f) {
         f.repo->server = feedItems(0, 64);
         f.repo->cache[0] = feedItems(0, 64);
         f.load(0);
         EXPECT_EQ(f.repo->calls.at(0).policy, FetchPolicy::NetworkOnly);
       },
       idsOf(feedItems(0, 64)), 1, std::nullopt, 1},
      {"refresh fetches page 0 network-only, once", true,
       [](FeedFixture& f) {
         f.repo->server = feedItems(0, 64);
         f.repo->cache[0] = feedItems(0, 64);
         f.load(0);
         // Three requests in all: the first load makes two, as cached rows answered it, and the
         // refresh adds one. The task is held in a variable so that it lives while the clock
         // moves.
         auto t = f.feed().refresh(64);
         f.advance(1s);
         EXPECT_FALSE(f.state().refreshing);
         EXPECT_EQ(f.repo->calls.back().policy, FetchPolicy::NetworkOnly);
       },
       idsOf(feedItems(0, 64)), 1, std::nullopt, 3},
      {"an empty network answer leaves the cached rows", true,
       [](FeedFixture& f) {
         // The server has no rows here, so the second fetch comes back empty. The five cached rows
         // stay, and being fewer than 64 they leave no next page.
         f.repo->cache[0] = feedItems(0, 5);
         f.load(0);
       },
       idsOf(feedItems(0, 5)), std::nullopt, std::nullopt, 2},
      {"a failed second fetch keeps the cached rows and shows the error", true,
       [](FeedFixture& f) {
         f.repo->cache[0] = feedItems(0, 64);
         f.repo->script(0, FetchPolicy::NetworkOnly, {FeedAnswer::linkError(50ms)});
         // The load answers nothing although 64 rows are on show, so a caller can't take an empty
         // answer to mean an empty feed.
         EXPECT_FALSE(runTask(f.load(0)));
       },
       idsOf(feedItems(0, 64)), 1, "Failed to connect to Vorlane.", 2},
      {"backend error code",
       true,
       [](FeedFixture& f) {
         // The error's message is itself JSON, and the number shown to the user is its code, 7.
         // The next case has no code and shows 1 instead; a message that isn't such JSON gets the
         // text for unknown errors.
         f.repo->script(0, FetchPolicy::CacheAndNetwork, {FeedAnswer::graphqlError(R"({"message":"no","code":7})")});
         f.load(0);
       },
       {},
       std::nullopt,
       "An error occured while fetching: 7",
       1},
      {"backend error without a code",
       true,
       [](FeedFixture& f) {
         f.repo->script(0, FetchPolicy::CacheAndNetwork, {FeedAnswer::graphqlError(R"({"message":"no"})")});
         f.load(0);
       },
       {},
       std::nullopt,
       "An error occured while fetching: 1",
       1},
      {"an error message that is not the backend's record",
       true,
       [](FeedFixture& f) {
         f.repo->script(0, FetchPolicy::CacheAndNetwork, {FeedAnswer::graphqlError("Internal server error")});
         f.load(0);
       },
       {},
       std::nullopt,
       "An unknown error occured while fetching.",
       1},
      {"a response without data",
       true,
       [](FeedFixture& f) {
         f.repo->script(0, FetchPolicy::CacheAndNetwork, {FeedAnswer::noData()});
         f.load(0);
       },
       {},
       std::nullopt,
       "Failed to connect to Vorlane.",
       1},
      {"a time-out",
       true,
       [](FeedFixture& f) {
         f.repo->script(0, FetchPolicy::CacheAndNetwork, {FeedAnswer::timeout()});
         auto t = f.feed().load(0, 64);
         // At 9 s the load is still waiting and shows no error; by 10 s the time-out is in the
         // state and the task ends without rows.
         f.advance(9s);
         EXPECT_FALSE(f.state().error);
         f.advance(1s);
         EXPECT_FALSE(runTask(std::move(t)));
       },
       {},
       std::nullopt,
       "A timeout occured while fetching data",
       1},
      {"any other failure is shown and raised",
       true,
       [](FeedFixture& f) {
         f.repo->script(0, FetchPolicy::CacheAndNetwork, {FeedAnswer::failure("disk on fire")});
         // Unlike the link, backend and time-out errors, this one leaves the task as an exception
         // as well as setting the error text.
         EXPECT_THROW(runTask(f.load(0)), std::runtime_error);
       },
       {},
       std::nullopt,
       "An error occured while loading feed",
       1},
      {"deleteWhere without a match still counts, calls nothing back", true,
       [](FeedFixture& f) {
         f.repo->server = feedItems(0, 3);
         f.load(0);
         int called = 0;
         f.feed().deleteWhere([](const auto& r) { return r.result.id == "nope"; },
                              [&called](const FeedItem&, const auto&) { ++called; });
         EXPECT_EQ(called, 0);
         // The count goes up once per call to deleteWhere, not once per row removed.
         EXPECT_EQ(f.state().deleteCount, 1);
       },
       idsOf(feedItems(0, 3)), std::nullopt, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each case keeps cached rows, scripts and request counts from leaking
    // into the next one.
    FeedFixture f(c.useCachedFirstPage);
    c.act(f);
    EXPECT_EQ(f.ids(), c.ids);
    EXPECT_EQ(f.state().nextPageKey, c.nextPageKey);
    EXPECT_EQ(f.state().error, c.error);
    EXPECT_EQ(f.repo->calls.size(), c.calls);
    EXPECT_FALSE(f.state().refreshing);
    EXPECT_FALSE(f.state().reloading);
  }
}

// Before any load the records are absent rather than empty, and getData turns that into an empty
// list so that callers need no check of their own.
TEST(InfiniteScrollNotifier, NoRowsYieldsEmptyData) {
  FeedFixture f;
  EXPECT_TRUE(f.feed().getData().empty());
  EXPECT_FALSE(f.state().records);
}

// The cached rows show at once; the network's replace them in place, and a page loaded meanwhile
// stays after them, untouched.
TEST(InfiniteScrollNotifier, SecondFetchReplacesPageZeroInPlace) {
  FeedFixture f;
  f.repo->server = feedItems(0, 200, 1);
  f.repo->cache[0] = feedItems(0, 64, 0);
  // The second fetch takes 500 ms, which leaves time for page 1 to land at 200 ms and for page 0
  // to be replaced after it.
  f.repo->script(0, FetchPolicy::NetworkOnly, {FeedAnswer::data(DataSource::Link, feedItems(0, 64, 1), 500ms)});
  auto first = f.feed().load(0, 64);
  f.advance(0ms);
  ASSERT_EQ(f.ids(), idsOf(feedItems(0, 64)));
  EXPECT_EQ(f.state().records->at(0).dataSource, DataSource::Cache);
  EXPECT_EQ(f.state().nextPageKey, 1);
  auto second = f.feed().load(1, 64);
  f.advance(200ms);
  ASSERT_EQ(f.ids().size(), 128u);
  // Row 64 is the first row of page 1; its address is kept to show that replacing page 0 leaves
  // that page's rows where they are.
  const auto* pageOneRow = &f.state().records->at(64);
  f.advance(400ms);
  EXPECT_EQ(f.ids(), idsOf(feedItems(0, 128)));
  // Page 1's rows are shared with the state before, not copied.
  EXPECT_EQ(&f.state().records->at(64), pageOneRow);
  EXPECT_EQ(f.state().records->at(0).result.version, 1);
  EXPECT_EQ(f.state().records->at(0).dataSource, DataSource::Link);
  EXPECT_EQ(f.state().previousPageKeys, (std::vector<int>{0, 1}));
  // The late answer for page 0 must not set the next key back to 1, since page 1 is already
  // loaded.
  EXPECT_EQ(f.state().nextPageKey, 2);
}

TEST(InfiniteScrollNotifier, ShortCachedPageFilledByTheNetworkKeepsPaging) {
  FeedFixture f;
  f.repo->server = feedItems(0, 100);
  f.repo->cache[0] = feedItems(0, 10);
  auto first = f.feed().load(0, 64);
  f.advance(0ms);
  EXPECT_FALSE(f.state().nextPageKey);  // short cached page
  f.advance(1s);
  // The network's 64 rows replace the 10 cached ones, so the end of paging seen in the cache is
  // taken back. Page 1 then brings the remaining 36 rows and ends it for good.
  EXPECT_EQ(f.state().nextPageKey, 1);
  f.load(1);
  EXPECT_EQ(f.ids(), idsOf(feedItems(0, 100)));
  EXPECT_FALSE(f.state().nextPageKey);
}

TEST(InfiniteScrollNotifier, PageThatLandsAfterRefreshIsDropped) {
  FeedFixture f;
  f.repo->server = feedItems(0, 200, 0);
  f.load(0);
  // Scripts are filed by row offset, not by page key: page 1 starts at row 64. The 2 s delay makes
  // this answer land after the refresh.
  f.repo->script(64, FetchPolicy::NetworkOnly, {FeedAnswer::data(DataSource::Link, feedItems(64, 64, 0), 2s)});
  auto stale = f.feed().load(1, 64);
  f.repo->server = feedItems(0, 200, 1);
  auto refresh = f.feed().refresh(64);
  EXPECT_TRUE(f.state().refreshing);
  f.advance(5s);
  // The dropped load answers nothing and leaves key 1 out of the loaded pages. Were the key
  // recorded, the load of page 1 below would count as known and fetch nothing.
  EXPECT_FALSE(runTask(std::move(stale)));
  EXPECT_EQ(f.ids(), idsOf(feedItems(0, 64)));
  EXPECT_EQ(f.state().previousPageKeys, (std::vector<int>{0}));
  // Version 1 throughout shows that no row from before the refresh got mixed in.
  for (const auto& r : *f.state().records) EXPECT_EQ(r.result.version, 1);
  f.load(1);
  EXPECT_EQ(f.ids(), idsOf(feedItems(0, 128)));
  EXPECT_EQ(f.state().records->back().result.version, 1);
}

TEST(InfiniteScrollNotifier, PageThatLandsAfterReloadIsDropped) {
  FeedFixture f;
  f.repo->server = feedItems(0, 200);
  f.load(0);
  auto stale = f.feed().load(1, 64);
  f.feed().reload(64);
  EXPECT_TRUE(f.state().reloading);
  f.advance(1s);
  // Reload only clears the rows and raises the flag; it fetches nothing itself, so the state stays
  // like this until someone loads page 0. That load skips the cache, as a refresh does.
  EXPECT_FALSE(f.state().records);
  EXPECT_TRUE(f.state().reloading);
  f.load(0);
  EXPECT_EQ(f.repo->calls.back().policy, FetchPolicy::NetworkOnly);
  EXPECT_EQ(f.ids(), idsOf(feedItems(0, 64)));
}

TEST(InfiniteScrollNotifier, RowsDeletedWhileLoadsAreInFlightStayGone) {
  FeedFixture f;
  f.repo->server = feedItems(0, 200);
  f.repo->cache[0] = feedItems(0, 64);
  auto first = f.feed().load(0, 64);
  f.advance(0ms);  // cached page 0 shown, its network fetch in flight
  auto second = f.feed().load(1, 64);
  std::vector<std::string> patched;
  f.feed().deleteWhere(
      [](const auto& r) { return r.result.id == "r3"; },
      [&patched](const FeedItem& item, const auto& request) { patched.push_back(item.id + "@" + request.requestId); });
  // The callback gets the removed row with the request that brought it: feed "feed", offset 0,
  // limit 64. It runs once, for the cached row on show, and not again when the network's copy is
  // filtered out.
  EXPECT_EQ(patched, (std::vector<std::string>{"r3@feed-0-64"}));
  f.advance(1s);
  std::vector<std::string> expected = idsOf(feedItems(0, 128));
  // Both the second fetch of page 0 and the load of page 1 land after the delete, and r3 has to be
  // kept out of the rows they bring.
  expected.erase(expected.begin() + 3);
  EXPECT_EQ(f.ids(), expected);
  EXPECT_EQ(f.state().deleteCount, 1);
  // A refresh does not bring it back either.
  auto refresh = f.feed().refresh(64);
  f.advance(1s);
  EXPECT_EQ(f.ids().size(), 63u);
}

TEST(InfiniteScrollNotifier, OverlappingPagesLandInKeyOrder) {
  FeedFixture f;
  f.repo->server = feedItems(0, 300);
  f.load(0);
  // Page 1 needs 800 ms, so page 2 lands first and has to leave room for it: its rows end up
  // starting at 128, and the next key is 3, whichever page came last.
  f.repo->script(64, FetchPolicy::NetworkOnly, {FeedAnswer::data(DataSource::Link, f.repo->slice(64, 64), 800ms)});
  auto one = f.feed().load(1, 64);
  auto two = f.feed().load(2, 64);
  f.advance(2s);
  EXPECT_EQ(f.ids(), idsOf(feedItems(0, 192)));
  EXPECT_EQ(f.state().nextPageKey, 3);
  ASSERT_EQ(f.state().pages.size(), 3u);
  EXPECT_EQ(f.state().pages[2], (FeedPageSpan{2, 128, 64}));
}

// Pages 0 and 1 loaded, page 2 failed, a row of page 1 deleted: retry cuts page 1 only and
// loads pages 1 and 2 again.
TEST(InfiniteScrollNotifier, RetryCutsExactlyTheLastPage) {
  FeedFixture f;
  f.repo->server = feedItems(0, 300);
  f.load(0);
  f.load(1);
  f.repo->script(128, FetchPolicy::NetworkOnly, {FeedAnswer::linkError()});
  f.load(2);
  ASSERT_EQ(f.state().error, "Failed to connect to Vorlane.");
  // Row 70 lies in page 1, which leaves 127 rows. Cutting a fixed 64 from the end would also take
  // r63 of page 0, so the cut has to follow the page's real length.
  f.feed().deleteRow(f.state().records->at(70));
  EXPECT_TRUE(f.finish(f.feed().retry(64), 5s));
  std::vector<std::string> expected = idsOf(feedItems(0, 192));
  expected.erase(expected.begin() + 70);
  EXPECT_EQ(f.ids(), expected);
  EXPECT_FALSE(f.state().error);
  // The count starts again at 0 after the retry, yet the deleted row stays out: what is filtered
  // does not depend on the count.
  EXPECT_EQ(f.state().deleteCount, 0);
  EXPECT_EQ(f.state().previousPageKeys, (std::vector<int>{0, 1, 2}));
}

TEST(InfiniteScrollNotifier, RetryThatFailsAgainAnswersFalse) {
  FeedFixture f;
  f.repo->server = feedItems(0, 300);
  f.load(0);
  // Page 0 is the last page here, so retry cuts it and loads it anew as a first load, which is why
  // the failure is scripted for cache and network together.
  f.repo->script(0, FetchPolicy::CacheAndNetwork, {FeedAnswer::linkError()});
  EXPECT_FALSE(f.finish(f.feed().retry(64), 5s));
  EXPECT_EQ(f.state().error, "Failed to connect to Vorlane.");
}

TEST(InfiniteScrollNotifier, RetryAfterFailedRefreshLoadsPageZeroAgain) {
  FeedFixture f;
  f.repo->server = feedItems(0, 300);
  f.load(0);
  f.repo->script(0, FetchPolicy::NetworkOnly, {FeedAnswer::linkError()});
  auto refresh = f.feed().refresh(64);
  f.advance(1s);
  // The refresh forgets the loaded keys at once but leaves the old rows on show. With no key left
  // there is no last page to cut, and retry has to begin at page 0.
  ASSERT_TRUE(f.state().previousPageKeys.empty());
  EXPECT_EQ(f.ids().size(), 64u);  // still shown
  EXPECT_TRUE(f.finish(f.feed().retry(64), 1s));
  EXPECT_EQ(f.state().previousPageKeys, (std::vector<int>{0}));
  EXPECT_EQ(f.ids(), idsOf(feedItems(0, 64)));
  EXPECT_FALSE(f.state().error);
}

TEST(InfiniteScrollNotifier, NothingHappensAfterTheHolderIsDiscarded) {
  FeedFixture f;
  f.repo->server = feedItems(0, 300);
  f.repo->cache[0] = feedItems(0, 64);
  auto load = f.feed().load(0, 64);
  // Closing the only subscription lets the container drop the feed while its load is still
  // waiting. The load must then end without rows and without publishing to a holder that no longer
  // exists.
  f.sub.close();
  f.container.collectUnobserved();
  ASSERT_FALSE(f.container.exists(testFeedFamily("feed")));
  const int published = f.published;
  f.advance(5s);
  EXPECT_FALSE(runTask(std::move(load)));
  EXPECT_EQ(f.published, published);
}

}  // namespace
