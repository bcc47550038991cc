// Live updates and REST answers against the cached copy: the date rules, and work that outlives
// its holder.

#include "tests/app/state/composables/composable_fixture.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

using Updates = test::ComposableHolders;

enum class Via { delta, full, fetch };

struct DateRow {
  const char* name;
  Via via;
  std::optional<Duration> cachedOffset;  // the cached copy's updatedAt after the seeded one; none: no copy
  Duration updateOffset;                 // the update's updatedAt after the seeded one
  bool applied;
  std::string logLine;
};

const DateRow kDateRows[] = {
    {"partial, same time: applied", Via::delta, 0us, 0us, true, "deltaUpdate c-301 "},
    {"partial, 1 us older: dropped", Via::delta, 0us, -1us, false,
     "WARNING composable_state_controller: c-301 update (2025-11-05 18:29:59.999999Z) is older than cache (2025-11-05 "
     "18:30:00.000Z)"},
    {"partial without a cached copy: dropped", Via::delta, std::nullopt, 0us, false,
     "WARNING composable_state_controller: composable wrapper not found c-301"},
    {"full, same time: applied", Via::full, 0us, 0us, true, "fullUpdate c-301"},
    {"full, 1 us older: dropped", Via::full, 0us, -1us, false,
     "WARNING composable_state_controller: c-301 full update is older than cache 2025-11-05 18:30:00.000Z > 2025-11-05 "
     "18:29:59.999999Z"},
    {"full without a cached copy: stored", Via::full, std::nullopt, 0us, true, "cache-write c-301"},
    {"REST, same time: applied", Via::fetch, 0us, 0us, true, "fetching latest data c-301"},
    {"REST answer older than the cached copy: kept out", Via::fetch, 1us, 0us, false,
     "WARNING composable_state_controller: c-301 fetched copy is older than cache 2025-11-05 18:30:00.000001Z > "
     "2025-11-05 18:30:00.000Z"},
};

TEST_F(Updates, AnUpdateAppliesUnlessStrictlyOlderThanTheCachedCopy) {
  const std::int64_t id = test::kCourtyard;
  const Instant seededAt = seededUpdatedAt(id);
  for (const DateRow& row : kDateRows) {
    SCOPED_TRACE(row.name);
    restartAt(seededAt + 1h);
    logs.clear();
    db().clearAll();
    if (row.cachedOffset) {
      Json copy = seeded(id);
      copy["name"] = "Cached";
      copy["updated_at"] = (seededAt + *row.cachedOffset).toIso();
      putCache(copy, f.time->now());
    }
    const Instant updateAt = seededAt + row.updateOffset;
    holder(id);
    switch (row.via) {
      case Via::delta:
        holder(id).deltaUpdate(Json{{"name", "Live"}, {"updated_at", updateAt.toIso()}});
        break;
      case Via::full: {
        Json full = seeded(id);
        full["name"] = "Live";
        full["updated_at"] = updateAt.toIso();
        holder(id).fullUpdate(Composable::fromJson(full));
        break;
      }
      case Via::fetch:
        fakes::runTask(holder(id).fetchLatestData());
        break;
    }
    ASSERT_TRUE(settle());
    const std::string liveName = row.via == Via::fetch ? seeded(id)["name"].get<std::string>() : "Live";
    const auto stored = cached(id);
    EXPECT_TRUE(logged(row.logLine)) << row.logLine;
    if (row.applied) {
      ASSERT_TRUE(stored);
      EXPECT_EQ(Json::parse(stored->data)["name"], liveName);
      EXPECT_EQ(stored->updatedAt, updateAt);
      ASSERT_TRUE(state(id).dataOrNull());
      EXPECT_EQ(state(id).dataOrNull()->name, liveName);
      // Only a complete copy carries its times; a merged one is partial.
      EXPECT_EQ(stored->fullCacheStoredAt.has_value(), row.via != Via::delta);
      EXPECT_EQ(stored->fullUpdatedAt, row.via != Via::delta ? std::optional(updateAt) : std::nullopt);
    } else {
      EXPECT_EQ(stored.has_value(), row.cachedOffset.has_value());
      if (stored) {
        EXPECT_EQ(Json::parse(stored->data)["name"], "Cached");
      }
      // A holder that was waiting for the fetch shows the newer cached copy; otherwise nothing.
      if (row.via == Via::fetch) {
        ASSERT_TRUE(state(id).dataOrNull());
        EXPECT_EQ(state(id).dataOrNull()->name, "Cached");
      } else {
        EXPECT_TRUE(seen[id].empty());
      }
    }
  }
}

TEST_F(Updates, APartialUpdateMergesIntoTheCachedCopyAndKeepsASyncedHoldersSource) {
  const std::int64_t id = test::kCourtyard;
  restartAt(seededUpdatedAt(id) + 1h);
  fakes::runTask(holder(id).fetchLatestData());
  const auto before = *state(id).as<composable_state::Synced>();
  f.time->advance(3s);
  // The local partial update the version commands send after creating a version.
  holder(id).deltaUpdate(Json{{"updating_composable_version_id", 3199}, {"extras", {{"reality_bridge", false}}}});
  ASSERT_TRUE(settle());
  const auto* after = state(id).as<composable_state::Synced>();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->data.updatingComposableVersionId, 3199);
  EXPECT_FALSE(after->data.extras.realityBridge);
  EXPECT_EQ(after->loadSource, before.loadSource);
  EXPECT_EQ(after->loadTime, before.loadTime);
  const Json stored = Json::parse(cached(id)->data);
  EXPECT_EQ(stored["updating_composable_version_id"], 3199);
  // Nested objects merge key by key; the rest of the copy stays as it was, in its order.
  Json expected = seeded(id);
  expected["updating_composable_version_id"] = 3199;
  expected["extras"]["reality_bridge"] = false;
  EXPECT_EQ(stored.dump(), Composable::fromJson(expected).toJson().dump());
}

TEST_F(Updates, WorkQueuedBeforeADiscardStillWritesTheCache) {
  const std::int64_t id = test::kCourtyard;
  restartAt(seededUpdatedAt(id) + 1h);
  putCache(seeded(id), f.time->now());
  Json full = seeded(id);
  full["name"] = "Pushed";
  // The partial update waits its 10 ms; the full one waits for it.
  holder(id).deltaUpdate(Json{{"name", "Merged"}});
  holder(id).fullUpdate(Composable::fromJson(full));
  // Nobody observes either holder any more; 302 was never observed.
  subs.clear();
  c->notifier(composableStateControllerProvider(302)).fullUpdate(Composable::fromJson(seeded(302)));
  c->collectUnobserved();
  EXPECT_FALSE(c->exists(composableStateControllerProvider(id)));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(logged("FINER composable_state_controller: deltaUpdate c-301 {\"name\":\"Merged\"}"));
  EXPECT_EQ(Json::parse(cached(id)->data)["name"], "Pushed");
  EXPECT_TRUE(cached(302).has_value());
  EXPECT_TRUE(seen[id].empty());
  // A fetch that ends after the discard is stored, not shown.
  c->notifier(composableStateControllerProvider(303))
      .load(LoadBehaviour::networkFirstWebsocketEager({.feedDataSource = DataSource::Link}));
  f.cloud->holdNext(QString(test::kComposableDetail) + "303", 1);
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->heldCount() == 1; }));
  c->collectUnobserved();
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(cached(303).has_value());
  EXPECT_TRUE(logged("wasted fetch for 303"));
}

TEST_F(Updates, AFailedFetchShowsTheServiceTextAndAlwaysLeavesTheFetchingSet) {
  const std::int64_t id = test::kCourtyard;
  restartAt(seededUpdatedAt(id) + 1h);
  fakes::runTask(holder(id).fetchLatestData());
  struct Case {
    const char* name;
    bool push;
    int status;
    QByteArray body;
    std::string text;
    bool notFound;
    bool reported;  // reaches the crash reporter as an uncaught error
  };
  const QByteArray missing = R"({"message":"Composable not found","code":40404})";
  // A 404 is the service's answer that there is no such scene: shown apart, never a crash report.
  const Case cases[] = {
      {"REST, not found", false, 404, missing, "Composable not found (40404)", true, false},
      {"REST, a backend error", false, 400, R"({"message":"Composable is locked","code":40009})",
       "Composable is locked (40009)", false, true},
      {"REST, a server failure", false, 500, "Internal Server Error", "An internal server error occured.", false, true},
      {"push request, not found", true, 404, missing, "Composable not found (40404)", true, false},
      {"push request, a server failure", true, 500, "Internal Server Error", "An internal server error occured.", false,
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    f.cloud->failNext(k.push ? test::kComposableDetailWs : test::kComposableDetail, 1, k.status, k.body);
    const Instant at = f.time->now();
    const std::size_t reportsBefore = f.crashes->captured.size();
    holder(id).load(k.push ? LoadBehaviour::websockets({.feedDataSource = DataSource::Link})
                           : LoadBehaviour::networkFirstWebsocketEager({.feedDataSource = DataSource::Link}));
    ASSERT_TRUE(settle());
    const auto* failed = state(id).as<composable_state::NotSynced>();
    ASSERT_TRUE(failed && failed->error);
    EXPECT_EQ(failed->error->message, k.text);
    EXPECT_EQ(failed->error->notFound, k.notFound);
    EXPECT_GE(failed->error->time, at);
    EXPECT_TRUE(work().fetching.empty());
    EXPECT_EQ(f.crashes->captured.size() > reportsBefore, k.reported);
    fakes::runTask(holder(id).fetchLatestData());
  }
}

}  // namespace

namespace {

TEST_F(Updates, AFetchThatEndsAfterItsContainerIsGoneTouchesNothing) {
  restartAt(seededUpdatedAt(test::kCourtyard) + 1h);
  f.cloud->holdNext(test::kComposableDetail, 1);
  holder(test::kCourtyard).load(LoadBehaviour::networkFirstWebsocketEager({.feedDataSource = DataSource::Link}));
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->heldCount() == 1; }));
  subs.clear();
  c.reset();
  // The reply lands with no container left to publish or store into (answered, unless the
  // container's end closed the connection already). A store that should not happen has no moment
  // to wait for: a slow machine can only miss it here, never fail.
  f.cloud->releaseHeld();
  f.pump(60);
  c = f.makeContainer();
  EXPECT_FALSE(cached(test::kCourtyard).has_value());
}

}  // namespace
