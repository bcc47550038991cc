// How a take holder's load decides between the cached copy, a REST fetch and a push request: one
// table over the holder's state, the cached copy's age, the list page's source and time, and the
// behaviour the caller passes; then the fetching-ids guard.

#include <QFile>

#include "app/data_models/composables/dep_helpers.h"
#include "app/state/directories/directory_providers.h"
#include "tests/app/state/takes/take_fixture.h"
#include "tests/support/load_table.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

using namespace test::load_table;

// The columns are: name, starting state, time between reaching that state and the load, cached
// copy, age of the record at the load, list source, list time, skipCacheSet, behaviour, then the
// expected published sources, request and log line. An empty published list means that the load
// itself shows nothing new. The 5 s and 5 s + 1 us rows pin the freshness limit: at exactly 5 s a
// newer list time is ignored, one microsecond later it causes a fetch.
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
     "t-7101 not found data in cache, fetching"},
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
     "notSynced t-7101 loadBehaviour=websockets"},
    {"no copy, cache first: REST",
     Start::notSynced,
     {},
     Cache::none,
     1h,
     L,
     Peek::same,
     false,
     cacheFirst,
     {"network"},
     Request::rest,
     "t-7101 not found data in cache, fetching"},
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
     "t-7101 too fresh to consider refresh 0:00:05.000000, using cache"},
    {"5 s and 1 us old, list newer: refreshed",
     Start::notSynced,
     {},
     Cache::full,
     5s + 1us,
     L,
     Peek::newer,
     false,
     eager60,
     {"cache", "network"},
     Request::rest,
     "t-7101 peek.updatedAt=2026-03-02 10:00:01.000Z > data.updatedAt=2026-03-02 10:00:00.000Z"},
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
     "t-7101 waiting for network feed to consider refresh"},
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
     "t-7101 needs refresh"},
    {"list newer, skipCacheSet, websockets: nothing until the push",
     Start::notSynced,
     {},
     Cache::full,
     1h,
     L,
     Peek::newer,
     true,
     websockets,
     {},
     Request::push,
     "t-7101 needs refresh"},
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
     "t-7101 needs refresh"},
    {"current, websockets: nothing more",
     Start::notSynced,
     {},
     Cache::full,
     1h,
     L,
     Peek::same,
     false,
     websockets,
     {"cache"},
     Request::none,
     "cache_parse_deserialize t-7101"},
    {"current, skipCacheSet: shown after the decision",
     Start::notSynced,
     {},
     Cache::full,
     1h,
     L,
     Peek::same,
     true,
     websockets,
     {"cache"},
     Request::none,
     "cache_parse_deserialize t-7101"},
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
     "t-7101 always refresh websockets"},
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
     "t-7101 eager websocket load [cache]"},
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
     "notSynced t-7101 loadBehaviour=cacheFirstNetworkFallback"},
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
     "SEVERE take_state_controller: Failed to parse cached take data: "},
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
     "t-7101 corrupt cache, but waiting for network feed"},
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
     "t-7101 corrupt cache, fetching"},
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
     "t-7101 too fresh to consider refresh 0:00:03.000000"},
    {"fetched 10 s ago, eager 60 s: nothing",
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
     "synced t-7101 loadBehaviour=networkFirstWebsocketEager"},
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
     "t-7101 eager websocket load loadSourceLoadSource.network() timeSinceLoad=61 minTimeSinceLoad=60"},
    {"shown from a partial copy 1 s ago: suspect, push request",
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
     "t-7101 loadSource=LoadSource.websocketDeltaUpdate()"},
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
     "t-7101 needs refresh"},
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
     "t-7101 needs refresh"},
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
     "t-7101 needs refresh"},
};

using TakeLoad = test::TakeHolders;

// Each row builds its starting state through the holder's own methods, moves the clock to the
// load, and then checks three things the load did: the states it published, the requests it sent
// and the line it logged.
TEST_F(TakeLoad, EachStateCacheAndBehaviourPublishesAndRequestsAsTheTableSays) {
  const std::int64_t id = test::kCourtyardTake;
  const QString detail = test::kTakeDetail + QString::number(id), push = test::kTakeDetailWs + QString::number(id);
  for (const LoadRow& row : kLoadRows) {
    SCOPED_TRACE(row.name);
    const Instant updatedAt = test::kTakeUpdatedAt;
    // For the row "synced 3 s after the record", age is 3 s and sinceLoad 2 s: the record is from
    // 10:00:00, the holder syncs at 10:00:01 and the load runs at 10:00:03.
    const Instant loadAt = updatedAt + row.age;
    // Reach the starting state at `loadAt - sinceLoad`, then load at `loadAt`.
    restartAt(loadAt - row.sinceLoad);
    // The rows share one fixture, so a copy stored by the row before must not decide this one.
    db().clearAll();
    const Json data = test::takeJson(id);
    switch (row.cache) {
      case Cache::none:
        break;
      case Cache::full:
        // The store time is one second before the starting state, whatever the row's age.
        // Freshness is counted from the record's updatedAt instead: the 5 s row logs 0:00:05
        // although its copy was stored 1 s before the load.
        putCache(data, f.time->now() - 1s);
        break;
      case Cache::partial:
        putCache(data, std::nullopt);
        break;
      case Cache::corrupt: {
        // The text is valid JSON but too little for a take, so it is the conversion to a Take that
        // fails. It is written to the table directly because putCache parses its data as a Take
        // first and could not store it.
        TakeWrapper w = TakeWrapper::of(Take::fromJson(data),
                                        "{\"id\": 7101, \"status\": {\"status_type\": \"DefaultTakeStatus\"}}");
        auto& d = db();
        d.writeTxn([&] { d.takeWrappers().put(w); });
        break;
      }
    }
    switch (row.start) {
      case Start::notSynced:
        break;
      case Start::network:
        fakes::runTask(holder(id).fetchLatestData());
        break;
      case Start::partialCache:
        // An ordinary load shows the partial copy, which gives a synced state whose source is the
        // cache with no store time. That absent time is what the row's log line reports.
        holder(id).load(websockets(C, std::nullopt, false));
        break;
      case Start::delta:
        // The update carries a single field; the row pairs it with a partial copy, and the state
        // it leaves has the delta update as its source.
        holder(id).deltaUpdate(Json{{"sequence_number", 4}});
        break;
    }
    if (row.start != Start::notSynced) {
      // Work started for the starting state must be finished here, or its requests would be
      // counted as the load's.
      ASSERT_TRUE(settle());
      ASSERT_TRUE(state(id).is<take_state::Synced>());
    }
    // Reaching the starting state may have used up clock time. If it went past loadAt, the next
    // line would turn the clock back and the row's ages would be wrong.
    ASSERT_LE(f.time->now(), loadAt);
    f.time->set(loadAt);
    // States and log lines from the setup are dropped, and the request counts are taken as a
    // baseline, so the checks below see only this load.
    seen.clear();
    logs.clear();
    const int rest = f.requests(detail), pushes = f.requests(push);
    // A newer list time is 10:00:01 against a record of 10:00:00; "same" equals the record's time,
    // and "none" passes no time at all.
    const std::optional<Instant> peek =
        row.peek == Peek::none ? std::nullopt
                               : std::optional(updatedAt + (row.peek == Peek::newer ? Duration(1s) : Duration(0)));
    holder(id).load(row.behaviour(row.list, peek, row.skipCacheSet));
    ASSERT_TRUE(settle());

    std::vector<std::string> published;
    for (const auto& s : seen[id]) published.push_back(test::takeSource(s));
    EXPECT_EQ(published, row.published);
    // Both routes are checked in each row, so a row that expects a push request also proves that
    // no REST fetch went out, and the reverse.
    EXPECT_EQ(f.requests(detail) - rest, row.request == Request::rest ? 1 : 0);
    EXPECT_EQ(f.requests(push) - pushes, row.request == Request::push ? 1 : 0);
    EXPECT_TRUE(logged(row.logLine)) << row.logLine;
    if (row.cache == Cache::corrupt) {
      // Deleted, and stored again whole when fetched.
      const auto after = cached(id);
      // The corrupt copy is gone even in the row that only waits for the list's network page. Only
      // a REST fetch puts a copy back; a push request leaves the table empty.
      EXPECT_EQ(after.has_value(), row.request == Request::rest);
      if (after) {
        ASSERT_TRUE(state(id).dataOrNull());
        EXPECT_EQ(Take::fromJson(Json::parse(after->data)), *state(id).dataOrNull());
      }
    }
  }
}

TEST_F(TakeLoad, OneFetchPerTakeAcrossBothQueuesAndANotMountedHolderLoadsNothing) {
  restartAt(test::kTakeUpdatedAt + 1h);
  const QString detail = test::kTakeDetail + QString::number(test::kCourtyardTake);
  // The first fetch is still under way (held) when the second and third loads run.
  f.cloud->holdNext(detail, 1);
  // Nothing is cached for this take, so this load goes to REST and its request is the one held.
  holder(test::kCourtyardTake).load(eager60(L, std::nullopt, false));
  holder(test::kCourtyardTake).load(eager60(L, std::nullopt, false));
  holder(test::kCourtyardTake).load(websockets(L, std::nullopt, false));
  // Both refusals must be logged before the held reply is released. If the fetch finished first,
  // the later loads would find a synced take and never meet the guard.
  ASSERT_TRUE(f.pumpUntil([&] {
    return logged("WARNING take_state_controller: t-7101 already in fetch queue ws=false") &&
           logged("WARNING take_state_controller: t-7101 already in fetch queue ws=true");
  }));
  EXPECT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(f.requests(detail), 1);
  // The third load wanted a push request, but the running REST fetch blocks that too: the guard
  // goes by take, not by kind of request.
  EXPECT_EQ(f.requests(test::kTakeDetailWs + QString::number(test::kCourtyardTake)), 0);
  EXPECT_EQ(test::takeSource(state(test::kCourtyardTake)), "network");

  // A load queued behind a busy queue, for a holder discarded meanwhile.
  holder(test::kCourtyardTake + 1).load(eager60(L, std::nullopt, false));
  // This holder is reached through the container with nothing listening to it, so
  // collectUnobserved can discard it while its load still waits behind the one above. When its
  // turn comes, the load must log and stop without sending a request.
  c->notifier(takeStateControllerProvider(7300)).load(eager60(L, std::nullopt, false));
  c->collectUnobserved();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(logged("WARNING take_state_controller: t-7300 not mounted"));
  EXPECT_EQ(f.requests(test::kTakeDetail + "7300"), 0);
}

}  // namespace

namespace {

using TakeFiles = test::TakeHolders;

// A take that is not on disk needs fresh addresses once one of its files' has expired; one whose
// files are all in the dependency folder does not.
TEST_F(TakeFiles, ExpiredAddressesOfFilesNotOnDiskAskForAFreshTake) {
  const std::int64_t id = test::kCourtyardTake;
  const QString detail = test::kTakeDetail + QString::number(id);
  Json data = test::takeJson(id);
  // The backplate's address expired an hour before the load.
  data["take_type"]["still_ar_backplate_download_expire"] = (test::kTakeUpdatedAt + 1h).toIso();
  const Take take = Take::fromJson(data);
  struct Row {
    const char* name;
    bool onDisk;
    bool refresh;
  };
  for (const Row& row : {Row{"not downloaded", false, true}, Row{"downloaded", true, false}}) {
    SCOPED_TRACE(row.name);
    restartAt(test::kTakeUpdatedAt + 2h);
    // The first row ends with a fetched copy in the cache; without this clear it could stand in
    // for the one with the expired address.
    db().clearAll();
    putCache(data, f.time->now() - 1s);
    const QString deps = c->read(depsPathProvider);
    for (const FileDownloadRequest& dep : DepHelpers::getTakeDeps(take, deps)) {
      const QString file = DepHelpers::depPath(dep, deps);
      if (row.onDisk) {
        // Opening the file for writing creates it empty, and that is enough to count as on disk:
        // presence decides here, not content.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      } else {
        // Makes sure the file is absent; the result is ignored because there may be nothing to
        // remove.
        QFile::remove(file);
      }
    }
    logs.clear();
    const int before = f.requests(detail);
    // The list time equals the record's own, so the times give no reason to refresh. In the table
    // above a current copy with this behaviour leads to a push request, so a request on the detail
    // route can be put down to the expired address.
    holder(id).load(eager60(L, test::kTakeUpdatedAt, false));
    ASSERT_TRUE(settle());
    EXPECT_EQ(f.requests(detail) - before, row.refresh ? 1 : 0);
    // The log names the dependency that caused the refresh, and for the downloaded take the line
    // must be absent.
    EXPECT_EQ(logged("t-7101 dep=HUY36SjCfJfEqxsBYsHYUw==.png"), row.refresh);
  }
}

}  // namespace
