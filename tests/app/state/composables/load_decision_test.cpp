// How a composable holder's load decides between the cached copy, a REST fetch and a push
// request: one table over the holder's state, the cached copy's age, the list page's source and
// time, and the behaviour the caller passes.

#include "tests/app/state/composables/composable_fixture.h"
#include "tests/support/load_table.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

using namespace test::load_table;

// Reduces a state to the word used in the table's published column, so a row can write {"cache",
// "network"} instead of whole states. A state that is not synced reads "failed" or "notSynced"
// depending on whether it holds an error.
std::string shortSource(const ComposableState& s) {
  return s.map(
      [](const composable_state::Synced& synced) {
        // The cache's store time is dropped here, so copies with and without one both read
        // "cache"; the rows tell them apart by the log line.
        return synced.loadSource.match([](const LoadSourceNetwork&) { return std::string("network"); },
                                       [](const LoadSourceCache&) { return std::string("cache"); },
                                       [](const LoadSourceWebsocketDeltaUpdate&) { return std::string("delta"); },
                                       [](const LoadSourceWebsocketFullUpdate&) { return std::string("full"); });
      },
      [](const composable_state::NotSynced& n) { return std::string(n.error ? "failed" : "notSynced"); });
}

// Each row gives the starting state and the time since it was reached, the cache content, the
// record's age at the load, the list's source and time, the skipCacheSet flag and the behaviour,
// then the expected states, request and log line. Rows sit on both sides of the limits: a record 5
// s old is fresh and one a microsecond older is not; with a 60 s minimum, a fetch 10 s ago is
// skipped and one 61 s ago asks for a push. Freshness counts from the record's update time, not
// from when it was loaded or stored.
const LoadRow kLoadRows[] = {
    // Not synced: what the cache holds decides.
    {"no copy: push request",
     Start::notSynced,
     {},
     Cache::none,
     1h,
     L,
     Peek::same,
     false,
     websockets,
     {},
     Request::push,
     "c-301 not found data in cache, fetching"},
    {"no copy, list from its cache: nothing",
     Start::notSynced,
     {},
     Cache::none,
     1h,
     C,
     Peek::same,
     false,
     websockets,
     {},
     Request::none,
     "notSynced c-301 loadBehaviour=websockets"},
    {"no copy, eager: REST",
     Start::notSynced,
     {},
     Cache::none,
     1h,
     L,
     Peek::same,
     false,
     eager60,
     {"network"},
     Request::rest,
     "c-301 not found data in cache, fetching"},
    {"4 s old, list newer: the cache only",
     Start::notSynced,
     {},
     Cache::full,
     4s,
     L,
     Peek::newer,
     false,
     eager60,
     {"cache"},
     Request::none,
     "c-301 too fresh to consider refresh 0:00:04.000000, using cache"},
    {"exactly 5 s old is fresh",
     Start::notSynced,
     {},
     Cache::full,
     5s,
     L,
     Peek::newer,
     true,
     eager60,
     {"cache"},
     Request::none,
     "c-301 too fresh to consider refresh 0:00:05.000000, using cache"},
    {"list from its cache waits for the network page",
     Start::notSynced,
     {},
     Cache::full,
     1h,
     C,
     Peek::newer,
     true,
     eager60,
     {"cache"},
     Request::none,
     "c-301 waiting for network feed to consider refresh"},
    {"list newer, cache shown first",
     Start::notSynced,
     {},
     Cache::full,
     1h,
     L,
     Peek::newer,
     false,
     eager60,
     {"cache", "network"},
     Request::rest,
     "peekUpdatedAt=2025-11-05 18:30:01.000Z > data.updatedAt=2025-11-05 18:30:00.000Z"},
    {"list newer, skipCacheSet: only the fetched copy",
     Start::notSynced,
     {},
     Cache::full,
     1h,
     L,
     Peek::newer,
     true,
     eager60,
     {"network"},
     Request::rest,
     "c-301 needs refresh"},
    {"no list time: refresh",
     Start::notSynced,
     {},
     Cache::full,
     1h,
     L,
     Peek::none,
     false,
     websockets,
     {"cache"},
     Request::push,
     "c-301 needs refresh"},
    {"current, websockets: nothing more",
     Start::notSynced,
     {},
     Cache::full,
     5s + 1us,
     L,
     Peek::same,
     false,
     websockets,
     {"cache"},
     Request::none,
     "cache_parse_deserialize c-301"},
    {"current, always refresh",
     Start::notSynced,
     {},
     Cache::full,
     1h,
     L,
     Peek::same,
     true,
     websocketsAlways,
     {"cache"},
     Request::push,
     "c-301 always refresh websockets"},
    {"current, eager: push request",
     Start::notSynced,
     {},
     Cache::full,
     1h,
     L,
     Peek::same,
     false,
     eager60,
     {"cache"},
     Request::push,
     "c-301 eager websocket load [cache]"},
    {"current, cache first: nothing more",
     Start::notSynced,
     {},
     Cache::full,
     1h,
     L,
     Peek::same,
     true,
     cacheFirst,
     {"cache"},
     Request::none,
     "notSynced c-301 loadBehaviour=cacheFirstNetworkFallback"},
    {"corrupt copy: deleted, push request",
     Start::notSynced,
     {},
     Cache::corrupt,
     1h,
     L,
     Peek::same,
     false,
     websockets,
     {},
     Request::push,
     "SEVERE composable_state_controller: Failed to parse cached composable data: "},
    {"corrupt copy, list from its cache: waits",
     Start::notSynced,
     {},
     Cache::corrupt,
     1h,
     C,
     Peek::same,
     false,
     websockets,
     {},
     Request::none,
     "c-301 corrupt cache, but waiting for network feed"},
    {"corrupt copy, eager: deleted and fetched",
     Start::notSynced,
     {},
     Cache::corrupt,
     1h,
     L,
     Peek::same,
     false,
     eager60,
     {"network"},
     Request::rest,
     "c-301 corrupt cache, fetching"},
    // Synced: the state's source and age decide.
    {"synced 3 s after the record: too fresh",
     Start::network,
     2s,
     Cache::full,
     3s,
     L,
     Peek::newer,
     false,
     websockets,
     {},
     Request::none,
     "c-301 too fresh to consider refresh 0:00:03.000000"},
    {"fetched 10 s ago, eager 60 s: skipped",
     Start::network,
     10s,
     Cache::full,
     1h,
     L,
     Peek::same,
     false,
     eager60,
     {},
     Request::none,
     "c-301 skipping eager websocket load, timeSinceLoad=0:00:10.000000 loadSourceLoadSource.network()"},
    {"fetched 61 s ago, eager 60 s: push request",
     Start::network,
     61s,
     Cache::full,
     1h,
     L,
     Peek::same,
     false,
     eager60,
     {},
     Request::push,
     "c-301 eager websocket load loadSourceLoadSource.network() timeSinceLoad=61 minTimeSinceLoad=60"},
    {"loaded from a partial copy 1 s ago: stale, push request",
     Start::partialCache,
     1s,
     Cache::partial,
     1h,
     L,
     Peek::same,
     false,
     eager60,
     {},
     Request::push,
     "eager websocket load loadSourceLoadSource.cache(cacheStoredAt: null)"},
    {"synced by a partial update: REST",
     Start::delta,
     1s,
     Cache::partial,
     1h,
     L,
     Peek::same,
     false,
     eager60,
     {"network"},
     Request::rest,
     "c-301 loadSource=LoadSource.websocketDeltaUpdate()"},
    {"synced, list newer, websockets: push request",
     Start::network,
     10s,
     Cache::full,
     1h,
     L,
     Peek::newer,
     false,
     websockets,
     {},
     Request::push,
     "c-301 needs refresh"},
    {"synced, list newer, cache first: nothing",
     Start::network,
     10s,
     Cache::full,
     1h,
     L,
     Peek::newer,
     false,
     cacheFirst,
     {},
     Request::none,
     "c-301 needs refresh"},
    {"synced, no list time, eager: REST",
     Start::network,
     10s,
     Cache::full,
     1h,
     L,
     Peek::none,
     false,
     eager60,
     {"network"},
     Request::rest,
     "c-301 needs refresh"},
};

using LoadDecision = test::ComposableHolders;

// Runs each row from a restart and an emptied database: lay down the cache, reach the starting
// state, move the clock to the load, then compare what that one load did. The order matters, as
// the later steps discard the traces of the earlier ones.
TEST_F(LoadDecision, EachStateCacheAndBehaviourPublishesAndRequestsAsTheTableSays) {
  const std::int64_t id = test::kCourtyard;
  const Instant updatedAt = seededUpdatedAt(id);
  for (const LoadRow& row : kLoadRows) {
    SCOPED_TRACE(row.name);
    // Both times derive from the record's update time. With an age of 1 h and 61 s since the
    // fetch, the starting state is reached 58 min 59 s after the update and the load runs at the
    // full hour. The age must therefore not be less than the time since the load.
    const Instant loadAt = updatedAt + row.age;
    // Reach the starting state at `loadAt - sinceLoad`, then load at `loadAt`.
    restartAt(loadAt - row.sinceLoad);
    // A REST fetch in an earlier row stores its answer, which would otherwise decide this row.
    db().clearAll();
    Json data = seeded(id);
    switch (row.cache) {
      case Cache::none:
        break;
      case Cache::full:
        // The store time lies a second before the starting state, so the copy is already there
        // when the holder first looks.
        putCache(data, f.time->now() - 1s);
        break;
      case Cache::partial:
        // Without a store time the state's source reads cache(cacheStoredAt: null). The table
        // expects such a copy to be refreshed after 1 s even under a 60 s minimum.
        putCache(data, std::nullopt);
        break;
      // The record is written directly because its data has to be broken JSON: the text stops
      // after the first member, so parsing fails while the other columns stay readable.
      case Cache::corrupt: {
        auto& d = db();
        d.writeTxn([&] {
          d.composableWrappers().put({.id = id,
                                      .uid = "c_courtyard_dusk",
                                      .name = "",
                                      .description = {},
                                      .createdAt = {},
                                      .updatedAt = updatedAt,
                                      .data = "{\"id\": 301, ",
                                      .fullUpdatedAt = {},
                                      .fullCacheStoredAt = {}});
        });
        break;
      }
    }
    switch (row.start) {
      case Start::notSynced:
        break;
      case Start::network:
        // Fetches directly instead of through load, so the decision under test plays no part in
        // reaching the starting state.
        fakes::runTask(holder(id).fetchLatestData());
        break;
      case Start::partialCache:
        // This first load turns the stored copy into a synced state from the cache, and the row
        // then judges the second load.
        holder(id).load(websockets(C, std::nullopt, false));
        break;
      case Start::delta:
        // Leaves a state whose source is a partial update. The table expects a REST fetch to
        // follow it, although only 1 s has passed.
        holder(id).deltaUpdate(Json{{"name", "Renamed elsewhere"}});
        break;
    }
    // The work begun above has to finish before the counters are read, or its REST request would
    // be charged to the load under test.
    if (row.start != Start::notSynced) {
      ASSERT_TRUE(settle());
    }
    // Setting a clock that had already passed this point would turn it back, and the ages in the
    // log lines would no longer hold.
    ASSERT_LE(f.time->now(), loadAt);
    f.time->set(loadAt);
    // Drops what the starting state published and logged; the network start, for one, has already
    // published a state of its own.
    seen.clear();
    logs.clear();
    // The counters keep running across rows, so each row compares the difference from these
    // values.
    const int rest = f.requests(test::kComposableDetail), push = f.requests(test::kComposableDetailWs);
    // "Newer" is one second past the record's time, which gives the 18:30:01 against 18:30:00 in
    // the log line, and "same" is exactly equal. No time at all is a case of its own, which the
    // table expects to lead to a refresh once the network page is there.
    const std::optional<Instant> peek =
        row.peek == Peek::none ? std::nullopt
                               : std::optional(updatedAt + (row.peek == Peek::newer ? Duration(1s) : Duration(0)));
    // The row holds a function that makes the behaviour, because the list's time is known only
    // once the seeded record has been read.
    holder(id).load(row.behaviour(row.list, peek, row.skipCacheSet));
    ASSERT_TRUE(settle());

    // The whole sequence is compared, so an extra state or a fetched copy shown before the cached
    // one fails the row.
    std::vector<std::string> published;
    for (const auto& s : seen[id]) published.push_back(shortSource(s));
    EXPECT_EQ(published, row.published);
    const int restMade = f.requests(test::kComposableDetail) - rest,
              pushMade = f.requests(test::kComposableDetailWs) - push;
    // Both counts are checked in each row, so a REST row also proves that no push was asked for,
    // and a "none" row proves neither was.
    EXPECT_EQ(restMade, row.request == Request::rest ? 1 : 0);
    EXPECT_EQ(pushMade, row.request == Request::push ? 1 : 0);
    // The log line tells apart branches with the same outcome: the 4 s old copy and the wait for
    // the network page both publish "cache" and request nothing.
    EXPECT_TRUE(logged(row.logLine)) << row.logLine;
    if (row.cache == Cache::corrupt) {
      // Deleted, and stored again whole when fetched.
      const auto after = cached(id);
      // The broken copy must be gone in the waiting and push rows too; only a REST fetch puts one
      // back within the row.
      EXPECT_EQ(after.has_value(), row.request == Request::rest);
      if (after) {
        // Both sides are parsed before they are compared, so key order and spacing in the stored
        // text do not matter.
        EXPECT_EQ(Composable::fromJson(Json::parse(after->data)), Composable::fromJson(data));
      }
    }
  }
}

// Covers the fetch queue: a second load of an id already queued is dropped, and a queued load
// whose holder has gone ends without a request.
TEST_F(LoadDecision, TwoLoadsOfOneIdQueueOneFetchAndANotMountedHolderLoadsNothing) {
  restartAt(seededUpdatedAt(test::kCourtyard) + 1h);
  // The first fetch is still under way when the second load runs.
  f.cloud->holdNext(test::kComposableDetail, 1);
  holder(test::kCourtyard).load(eager60(L, std::nullopt, false));
  holder(test::kCourtyard).load(eager60(L, std::nullopt, false));
  // Waits until the request has reached the service and the second load has been turned away.
  // Releasing the answer sooner could let the first fetch finish before the second load overlaps
  // it.
  ASSERT_TRUE(f.pumpUntil([&] {
    return f.requests(test::kComposableDetail) == 1 &&
           logged("WARNING composable_state_controller: c-301 already in fetch queue ws=false");
  }));
  // The count of 1 confirms that a single request was being held.
  EXPECT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(settle());
  // Still one after everything has settled, so the second load was dropped and not merely
  // postponed.
  EXPECT_EQ(f.requests(test::kComposableDetail), 1);

  // A load queued behind a busy queue, for a holder discarded meanwhile.
  holder(302).load(eager60(L, std::nullopt, false));
  // The notifier is taken straight from the container and nothing here subscribes to it, which
  // lets the next call discard it.
  c->notifier(composableStateControllerProvider(303)).load(eager60(L, std::nullopt, false));
  // Has to run before settle, while the load for 303 is still waiting behind the one for 302.
  c->collectUnobserved();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(logged("WARNING composable_state_controller: c-303 not mounted"));
  // The id at the end of the path keeps the fetch for 302 out of this count.
  EXPECT_EQ(f.requests(QString(test::kComposableDetail) + "303"), 0);
}

}  // namespace
