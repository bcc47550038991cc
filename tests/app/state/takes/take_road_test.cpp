// A take's road against the fake cloud over real HTTP and the real event stream: a card asks for
// it by the stream, the service pushes it, the holder shows and caches it; a live partial update
// changes it; a new run shows the cached copy first and asks for it again.

#include "app/state/takes/take_state_controller.h"
#include "tests/app/state/sse/event_stream_fixture.h"
#include "tests/app/state/takes/take_fixture.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

struct TakeRoad : test::EventStreamFixture {
  std::vector<TakeState> seen;
  std::optional<state::Subscription> takeSub;

  void serve(const std::vector<Json>& takes) {
    ASSERT_TRUE(f.cloud->control("render-api/records", Json{{"takes", takes}}).value("ok", false));
  }
  void watch(std::int64_t id) {
    takeSub.emplace(
        c->listen(takeStateControllerProvider(id), [this](const auto&, const TakeState& s) { seen.push_back(s); }));
  }
  const TakeState& take(std::int64_t id) { return c->read(takeStateControllerProvider(id)); }
  std::optional<TakeWrapper> cached(std::int64_t id) {
    return fakes::runTask(state::awaitData(*c, cacheDatabaseProvider))->takeWrappers().get(id);
  }
  // Moves the clock too, for the queues' pauses.
  bool until(const std::function<bool()>& done) { return f.pumpUntil(done, 600); }
};

TEST_F(TakeRoad, DetailByTheStreamIsShownAndCachedThenAPartialUpdateChangesIt) {
  const std::int64_t id = test::kCourtyardTake;
  f.time->set(test::kTakeUpdatedAt + 2h);
  serve({test::takeJson(id)});
  start();
  signIn();
  ASSERT_TRUE(connected());
  watch(id);
  c->notifier(takeStateControllerProvider(id))
      .load(LoadBehaviour::websockets({.alwaysRefresh = false, .feedDataSource = DataSource::Link}));
  ASSERT_TRUE(until([&] { return take(id).is<take_state::Synced>(); }));
  EXPECT_EQ(f.cloud->requestCount(test::kTakeDetailWs + QString::number(id)), 1);
  EXPECT_EQ(f.cloud->requestCount(test::kTakeDetail), 0);
  EXPECT_EQ(test::takeSource(take(id)), "full");
  ASSERT_TRUE(cached(id));
  EXPECT_EQ(cached(id)->fullUpdatedAt, std::optional(test::kTakeUpdatedAt));
  EXPECT_TRUE(cached(id)->fullCacheStoredAt.has_value());

  // The service changes the take and pushes the change alone.
  const Instant later = test::kTakeUpdatedAt + 1h;
  const Json answer = f.cloud->control(
      "render-api/update",
      Json{{"take_id", id}, {"diff", {{"sequence_number", 12}, {"updated_at", later.toIso()}}}, {"push", "delta"}});
  ASSERT_EQ(answer.value("reached", 0), 1) << answer.dump();
  ASSERT_TRUE(until([&] {
    const Take* t = take(id).dataOrNull();
    return t && t->sequenceNumber == 12;
  }));
  // Still the pushed copy's source and time; the cache holds the merge, as a partial copy.
  EXPECT_EQ(test::takeSource(take(id)), "full");
  EXPECT_EQ(cached(id)->sequenceNumber, 12);
  EXPECT_EQ(cached(id)->updatedAt, later);
  EXPECT_FALSE(cached(id)->fullCacheStoredAt.has_value());

  // A new run shows the cached copy, and asks for a push as the copy is a partial one.
  takeSub.reset();
  seen.clear();
  sub.reset();
  c.reset();
  start();
  signIn();
  ASSERT_TRUE(connected());
  watch(id);
  c->notifier(takeStateControllerProvider(id))
      .load(LoadBehaviour::networkFirstWebsocketEager(
          {.feedDataSource = DataSource::Link, .peekUpdatedAt = later, .minTimeSinceLoad = 60s}));
  ASSERT_TRUE(until([&] { return f.cloud->requestCount(test::kTakeDetailWs) == 2; }));
  // The pushed copy replaces the record; the shown state keeps where it first came from.
  ASSERT_TRUE(until([&] { return cached(id) && cached(id)->fullCacheStoredAt.has_value(); }));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(test::takeSource(seen.front()), "cache");
  EXPECT_EQ(test::takeSource(take(id)), "cache");
  EXPECT_EQ(take(id).dataOrNull()->sequenceNumber, 12);
}

}  // namespace
