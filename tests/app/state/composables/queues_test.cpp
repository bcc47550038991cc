// The composable kind's queues: order, how many at once and the pauses between tasks, on the
// manual clock.

#include <algorithm>

#include "tests/app/state/composables/composable_fixture.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

using Queues = test::ComposableHolders;

LoadBehaviour eagerLoad() { return LoadBehaviour::networkFirstWebsocketEager({.feedDataSource = DataSource::Link}); }
LoadBehaviour pushLoad() { return LoadBehaviour::websockets({.feedDataSource = DataSource::Link}); }

std::vector<QString> composableIdsRequested(const fakes::AccountFixture& f, const char* prefix) {
  std::vector<QString> ids;
  for (const auto& r : f.cloud->requests(prefix)) ids.push_back(r.path.mid(int(strlen(prefix))));
  return ids;
}

TEST_F(Queues, LoadsStartOldestFirst25MsApartAndRestFetchesRunNewestFirstOneAtATime) {
  restartAt(seededUpdatedAt(301) + 1h);
  // The first fetch is answered once the later ones wait for it; the newest goes next.
  f.cloud->holdNext(test::kComposableDetail, 1);
  const std::vector<std::int64_t> ids = {301, 302, 303, 304};
  for (std::int64_t id : ids) holder(id).load(eagerLoad());
  std::size_t mostFetching = 0;
  ASSERT_TRUE(f.pumpUntil([&] {
    mostFetching = std::max(mostFetching, work().fetch.running());
    return f.requests(test::kComposableDetail) == 1 && work().fetch.waiting() == 3;
  }));
  EXPECT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(f.pumpUntil([&] {
    mostFetching = std::max(mostFetching, work().fetch.running());
    return f.requests(test::kComposableDetail) == 4 && idle();
  }));
  EXPECT_EQ(mostFetching, 1u);
  std::vector<std::pair<std::string, Instant>> starts;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (logs[i].find("FINEST composable_state_controller: notSynced c-") != std::string::npos)
      starts.emplace_back(logs[i], logTimes[i]);
  }
  ASSERT_EQ(starts.size(), 4u);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    EXPECT_NE(starts[i].first.find("c-" + std::to_string(ids[i])), std::string::npos);
    if (i > 0) {
      EXPECT_GE(starts[i].second - starts[i - 1].second, Duration(25ms));
    }
  }
  EXPECT_EQ(composableIdsRequested(f, test::kComposableDetail), (std::vector<QString>{"301", "304", "303", "302"}));
  // Each fetch starts at least 50 ms after the one before it.
  std::vector<Instant> fetchStarts;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (logs[i].find("FINER composable_state_controller: fetching latest data c-") != std::string::npos)
      fetchStarts.push_back(logTimes[i]);
  }
  ASSERT_EQ(fetchStarts.size(), 4u);
  for (std::size_t i = 1; i < fetchStarts.size(); ++i)
    EXPECT_GE(fetchStarts[i] - fetchStarts[i - 1], Duration(50ms)) << i;
  for (std::int64_t id : ids) EXPECT_TRUE(state(id).dataOrNull()) << id;
}

// The first holder's answer is wasted once it is gone; the holder built in its place must not
// wait on it for ever.
TEST_F(Queues, AHolderRebuiltWhileItsPredecessorsFetchRunsGetsAFetchOfItsOwn) {
  restartAt(seededUpdatedAt(301) + 1h);
  f.cloud->holdNext(test::kComposableDetail, 1);
  holder(301).load(eagerLoad());
  ASSERT_TRUE(f.pumpUntil([&] { return f.requests(test::kComposableDetail) == 1; }));
  subs.clear();
  c->invalidate(composableStateControllerProvider(301));
  holder(301).load(eagerLoad());
  // The new holder is refused while its predecessor's fetch is held.
  ASSERT_TRUE(f.pumpUntil([&] { return logged("c-301 already in fetch queue"); }));
  EXPECT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(f.pumpUntil([&] { return state(301).dataOrNull() && idle(); }));
  EXPECT_EQ(f.requests(test::kComposableDetail), 2);
}

TEST_F(Queues, FourPushRequestsRunAtOnceAndLiveUpdatesApplyOneByOneInArrivalOrder) {
  restartAt(seededUpdatedAt(301) + 1h);
  // The service answers none of the first four push requests until the fifth waits behind them.
  f.cloud->holdNext(test::kComposableDetailWs, 4);
  const std::vector<std::int64_t> ids = {301, 302, 303, 304, 305};
  for (std::int64_t id : ids) holder(id).load(pushLoad());
  std::size_t mostPushing = 0, mostWaiting = 0;
  const auto note = [&] {
    mostPushing = std::max(mostPushing, work().fetchWs->running());
    mostWaiting = std::max(mostWaiting, work().fetchWs->waiting());
  };
  ASSERT_TRUE(f.pumpUntil([&] {
    note();
    return f.requests(test::kComposableDetailWs) == 4 && work().fetchWs->waiting() == 1;
  }));
  EXPECT_EQ(f.cloud->releaseHeld(), 4);
  ASSERT_TRUE(f.pumpUntil([&] {
    note();
    return f.requests(test::kComposableDetailWs) == 5 && idle();
  }));
  EXPECT_EQ(mostPushing, 4u);
  EXPECT_EQ(mostWaiting, 1u);
  EXPECT_EQ(composableIdsRequested(f, test::kComposableDetailWs),
            (std::vector<QString>{"301", "302", "303", "304", "305"}));

  // Partial, full, partial: each waits for the one before it, however short its own work.
  putCache(seeded(301), f.time->now());
  holder(301).deltaUpdate(Json{{"name", "First"}});
  Json full = seeded(301);
  full["name"] = "Second";
  holder(301).fullUpdate(Composable::fromJson(full));
  holder(301).deltaUpdate(Json{{"name", "Third"}});
  seen[301].clear();
  ASSERT_TRUE(settle());
  std::vector<std::string> names;
  for (const auto& s : seen[301]) names.push_back(s.dataOrNull() ? s.dataOrNull()->name : "-");
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second", "Third"}));
  EXPECT_EQ(Json::parse(cached(301)->data)["name"], "Third");
}

}  // namespace
