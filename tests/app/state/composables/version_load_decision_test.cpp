// The version holder's load decision, one row per case: what the cache holds, what the list page
// knows, how eager the caller is, and what the holder shows, asks for and logs.

#include <gtest/gtest.h>

#include "tests/app/state/composables/version_holder_fixture.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kVersion = 3202;  // a ready Blender scene of composable 302, with files

// What the database holds before the load: nothing, a copy updated 4 or 10 seconds ago, the older
// one with file addresses that have run out, or text that does not parse.
enum class Cache { none, fresh4s, old10s, old10sExpiredFile, corrupt };
// Whether the holder is new, or already shows a REST answer that is ten seconds old.
enum class Before { notSynced, network10sAgo };
// The source of the first state the load publishes; "nothing" means that it published none.
enum class Shown { nothing, cache, network };
// The one kind of request expected; the other kind must not be made, so both counts are checked in
// each row.
enum class Asked { nothing, rest, push };

struct DecisionRow {
  const char* name;
  Cache cache;
  Before before;
  LoadBehaviour behaviour;
  // The list page's update time, relative to the cached copy's; none: the page has none.
  std::optional<Duration> peekAfterCache;
  // The first state only: a row may show the cache here and still expect a REST request, whose
  // answer comes later.
  Shown firstShown;
  Asked asked;
  const char* logLine;  // part of a line the holder logs; empty: no particular line
  bool checkStarted;    // the auto-download check ran on the shown value
};

LoadBehaviour ws(bool alwaysRefresh = false, DataSource feed = DataSource::Link) {
  LoadBehaviourWebsockets b;
  b.alwaysRefresh = alwaysRefresh;
  b.feedDataSource = feed;
  return LoadBehaviour::websockets(b);
}
// The minimum time is compared with the age of the last load: at 10 s, a minimum of 5 s lets the
// request go and one of 60 s holds it back.
LoadBehaviour eager(bool skipCacheSet, Duration minTimeSinceLoad = 15s) {
  LoadBehaviourNetworkFirstWebsocketEager b;
  b.skipCacheSet = skipCacheSet;
  b.minTimeSinceLoad = minTimeSinceLoad;
  return LoadBehaviour::networkFirstWebsocketEager(b);
}

// The table cannot hold the page's time, since it depends on the clock when the row runs. The
// behaviour is taken by value, so the row itself stays as written.
LoadBehaviour withPeek(LoadBehaviour b, std::optional<Instant> peek) {
  return b.match(
      [&](LoadBehaviourWebsockets w) -> LoadBehaviour {
        w.peekUpdatedAt = peek;
        return w;
      },
      [&](LoadBehaviourNetworkFirstWebsocketEager e) -> LoadBehaviour {
        e.peekUpdatedAt = peek;
        return e;
      },
      [&](LoadBehaviourCacheFirstNetworkFallback c) -> LoadBehaviour {
        c.peekUpdatedAt = peek;
        return c;
      });
}

// Names that no row expects, "not synced" and "live", turn an unexpected state into a readable
// mismatch.
const char* shownName(const std::optional<ComposableVersionState>& s) {
  if (!s) return "nothing";
  const auto* synced = s->syncedOrNull();
  if (!synced) return "not synced";
  if (synced->loadSource.is<LoadSourceCache>()) return "cache";
  if (synced->loadSource.is<LoadSourceNetwork>()) return "network";
  return "live";
}

TEST(VersionLoadDecisionTest, TableOfCases) {
  const auto same = std::optional<Duration>(Duration(0));
  // One second past the cached copy is enough to make the page newer.
  const auto newer = std::optional<Duration>(Duration(1s));
  const std::vector<DecisionRow> rows = {
      {"websockets, 10 s old copy, page agrees, files not expired", Cache::old10s, Before::notSynced, ws(), same,
       Shown::cache, Asked::nothing, "", true},
      {"websockets, a missing file's address expired a second ago", Cache::old10sExpiredFile, Before::notSynced, ws(),
       same, Shown::cache, Asked::push, " dep=", false},
      {"websockets, always refresh", Cache::old10s, Before::notSynced, ws(true), same, Shown::cache, Asked::push,
       " always refresh websockets", false},
      {"cache first, skip cache set, 10 s old copy", Cache::old10s, Before::notSynced,
       LoadBehaviour::cacheFirstNetworkFallback(), std::nullopt, Shown::nothing, Asked::push, " needs refresh", false},
      {"cache first, no copy", Cache::none, Before::notSynced, LoadBehaviour::cacheFirstNetworkFallback(), std::nullopt,
       Shown::network, Asked::rest, " not found data in cache, fetching", false},
      {"page from the client's cache, no copy", Cache::none, Before::notSynced, ws(false, DataSource::Cache), newer,
       Shown::nothing, Asked::nothing, "", false},
      {"page from the client's cache, old copy", Cache::old10s, Before::notSynced, ws(false, DataSource::Cache), newer,
       Shown::cache, Asked::nothing, " waiting for network feed to consider refresh", false},
      {"copy 4 s old though the page is newer", Cache::fresh4s, Before::notSynced, ws(), newer, Shown::cache,
       Asked::nothing, " too fresh to consider refresh 0:00:04.000000, using cache", true},
      {"network first, page newer: copy first, then the network", Cache::old10s, Before::notSynced, eager(false), newer,
       Shown::cache, Asked::rest, " peekUpdatedAt=", false},
      {"network first, skip cache set, page newer", Cache::old10s, Before::notSynced, eager(true), newer,
       Shown::network, Asked::rest, " needs refresh", false},
      {"network first, page agrees", Cache::old10s, Before::notSynced, eager(false), same, Shown::cache, Asked::push,
       " eager websocket load [cache]", false},
      {"corrupt copy", Cache::corrupt, Before::notSynced, ws(), same, Shown::nothing, Asked::push,
       "Failed to parse cached composable data: ", false},
      {"synced, page from the client's cache", Cache::none, Before::network10sAgo, ws(false, DataSource::Cache), newer,
       Shown::nothing, Asked::nothing, " cache load, skipping...", false},
      {"synced 10 s ago, eager within a minute", Cache::none, Before::network10sAgo, eager(false, 60s), same,
       Shown::nothing, Asked::nothing, " skipping eager websocket load, timeSinceLoad=", true},
      {"synced 10 s ago, eager after 5 s", Cache::none, Before::network10sAgo, eager(false, 5s), same, Shown::nothing,
       Asked::push, " eager websocket load loadSourceLoadSource.network() timeSinceLoad=10 minTimeSinceLoad=5", false},
      {"synced 10 s ago, page newer, websockets", Cache::none, Before::network10sAgo, ws(), newer, Shown::nothing,
       Asked::push, " needs refresh", false},
  };

  test::VersionHolderFixture fx;
  for (const DecisionRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A new container gives each row a holder without state, but the database, the cloud and the
    // clock carry on, so the row and the recorded checks are cleared by hand.
    fx.renew();
    fx.db().writeTxn([&] { fx.db().composableVersionWrappers().deleteById(kVersion); });
    fx.checks->clear();

    // The service's copy is as old as the cached one: a REST answer replaces it.
    fx.control(
        "composable-versions/update",
        {{"composable_version_id", kVersion}, {"diff", {{"updated_at", (fx.now() - 10s).toIso()}}}, {"push", "none"}});
    // Used as it stands by rows without a copy or an earlier fetch; the others replace it below.
    Instant cachedUpdatedAt = fx.now();
    if (row.before == Before::network10sAgo) {
      const ComposableVersion fetched = fakes::runTask(fx.holder(kVersion).fetchLatestData(false));
      // The page's time is measured from what the holder shows, here the fetched record.
      cachedUpdatedAt = fetched.updatedAt;
      // Makes the last load exactly ten seconds old, the timeSinceLoad=10 that one row looks for
      // in the log.
      fx.f.time->advance(10s);
      // Drops what the preparation published and checked, so that the row sees the load alone. The
      // subscription stays.
      fx.seen.clear();
      fx.checks->clear();
    }
    if (row.cache == Cache::corrupt) {
      // JSON cut off in the middle, so parsing it fails.
      fx.putRawVersion(kVersion, "{\"id\": 3202, \"uid\": ");
    } else if (row.cache != Cache::none) {
      Json data = fx.seeded(kVersion);
      cachedUpdatedAt = fx.now() - (row.cache == Cache::fresh4s ? Duration(4s) : Duration(10s));
      data["updated_at"] = cachedUpdatedAt.toIso();
      // A second past or an hour ahead: the files are missing in both cases, so the expiry alone
      // decides whether fresh addresses are needed.
      const Instant expiry = row.cache == Cache::old10sExpiredFile ? fx.now() - 1s : fx.now() + 1h;
      test::setDownloadExpiries(data, expiry.toIso());
      // Stored ten seconds ago in each case, even for the copy updated 4 s ago. The 0:00:04 in
      // that row's log line therefore comes from the update time and not from the stored time.
      fx.putVersion(data, fx.now() - 10s);
    }
    // For a copy updated ten seconds ago and an offset of one second, the page's time is nine
    // seconds ago.
    const std::optional<Instant> peek =
        row.peekAfterCache ? std::optional<Instant>(cachedUpdatedAt + *row.peekAfterCache) : std::nullopt;

    // Counts so far, including the preparation's own fetch, so the differences below belong to the
    // load.
    const int rest = fx.f.requests(test::kVersionDetail);
    const int push = fx.f.requests(test::kVersionDetailWs);
    // A line logged during the preparation must not satisfy the row.
    fx.logs.clear();
    fx.holder(kVersion).load(withPeek(row.behaviour, peek));
    ASSERT_TRUE(fx.settle());

    const auto& seen = fx.seen[kVersion];
    const std::optional<ComposableVersionState> first = seen.empty() ? std::nullopt : std::optional(seen.front());
    const char* expectedShown = row.firstShown == Shown::nothing ? "nothing"
                                : row.firstShown == Shown::cache ? "cache"
                                                                 : "network";
    EXPECT_STREQ(shownName(first), expectedShown);
    EXPECT_EQ(fx.f.requests(test::kVersionDetail) - rest, row.asked == Asked::rest ? 1 : 0);
    EXPECT_EQ(fx.f.requests(test::kVersionDetailWs) - push, row.asked == Asked::push ? 1 : 0);
    if (*row.logLine) {
      // Most of the expected parts directly follow the version's name in the line; the second
      // search is for lines worded otherwise, such as the parse failure.
      EXPECT_TRUE(fx.logged(std::string("cv-3202") + row.logLine) || fx.logged(row.logLine)) << row.logLine;
    }
    EXPECT_EQ(!fx.checks->empty(), row.checkStarted);
    // Asks for emptiness again because the EXPECT above does not stop the test, and front() needs
    // an element.
    if (row.checkStarted && !fx.checks->empty()) {
      EXPECT_EQ(ComposableVersionState(fx.checks->front().second).data()->id, kVersion);
    }
    if (row.cache == Cache::corrupt) {
      EXPECT_FALSE(fx.cachedVersion(kVersion)) << "a corrupt copy is deleted";
    }
  }
}

// Two rules in one test: an id that is already being fetched is not fetched twice, and a holder in
// a busy state leaves loads alone.
TEST(VersionLoadDecisionTest, TwoLoadsOfOneIdQueueOneFetchAndBusyStatesIgnoreLoads) {
  test::VersionHolderFixture fx;
  auto& h = fx.holder(kVersion);
  const int rest = fx.f.requests(test::kVersionDetail);
  // The reply comes after both loads have decided.
  fx.f.cloud->holdNext(test::kVersionDetail, 1);
  h.load(LoadBehaviour::cacheFirstNetworkFallback());
  h.load(LoadBehaviour::cacheFirstNetworkFallback());
  // Both signs are needed: one request has arrived, and the second load has found the id in the
  // queue. Releasing the reply earlier could let the first fetch end before the second load
  // decides.
  ASSERT_TRUE(fx.f.pumpUntil([&] {
    return fx.f.requests(test::kVersionDetail) - rest == 1 && fx.logged("cv-3202 already in fetch queue ws=false");
  }));
  EXPECT_EQ(fx.f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(fx.settle());
  // Counted again once the queues are idle, which would reveal a second fetch that had merely been
  // waiting.
  EXPECT_EQ(fx.f.requests(test::kVersionDetail) - rest, 1);

  // A copy, because publishing the busy states replaces the one it is read from.
  const ComposableVersion data = *fx.state(kVersion).data();
  for (const ComposableVersionState& busy :
       {ComposableVersionState::extracting(data), ComposableVersionState::retrying(data),
        ComposableVersionState::buildingDelta(0.5, "m", "d", data)}) {
    h.publish(busy);
    fx.logs.clear();
    // An hour on, and with "always refresh" below, neither age nor behaviour can explain a skipped
    // load, so the busy state must be the reason.
    fx.f.time->advance(1h);
    h.load(ws(true));
    ASSERT_TRUE(fx.settle());
    EXPECT_EQ(fx.state(kVersion), busy);
    // No decision line was logged, so the load stopped before it looked at its behaviour.
    EXPECT_FALSE(fx.logged("loadBehaviour=")) << busy.toString().substr(0, 60);
  }
}

}  // namespace
}  // namespace vorlane
