// Workspace holders against the fake cloud over real HTTP, cached in a real SQLite file, with
// the queues' pauses on a manual clock.

#include <functional>

#include <gtest/gtest.h>

#include "app/state/await_async.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/state/workspace/workspace_state_controller.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/logging.h"
#include "tests/support/account_fixture.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_account.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// Path prefix by which the tests count, hold, fail and drop detail requests. It ends with the
// slash, so what follows it in a request path is the workspace id.
constexpr const char* kDetail = "/workspace-api/v1/workspaces/detail/";

// The account fixture comes first because the container is made from it. States are recorded per
// workspace id in `seen`, as long as a subscription for that id stands in `subs`.
struct Workspaces : ::testing::Test {
  fakes::AccountFixture f;
  std::unique_ptr<state::Container> c = f.makeContainer();
  std::map<std::int64_t, std::vector<WorkspaceState>> seen;
  std::map<std::int64_t, state::Subscription> subs;
  // The full form puts level and logger name before the message, which lets a test look for a line
  // such as `SEVERE workspace_state_controller: ...`.
  test::LogCapture logs{{.form = test::LogCapture::Form::full}};
  Workspaces() { f.signIn(fakes::kAdaFirebaseUid); }
  ~Workspaces() override {
    subs.clear();
    c.reset();
  }

  // The first call for an id subscribes, which keeps the holder alive and records its states;
  // later calls reuse that subscription. Tests that need an unwatched holder clear `subs` and ask
  // the container directly.
  WorkspaceStateController& holder(std::int64_t id) {
    if (!subs.count(id)) {
      subs.emplace(id, c->listen(workspaceStateControllerProvider(id),
                                 [this, id](const auto&, const WorkspaceState& s) { seen[id].push_back(s); }));
    }
    return c->notifier(workspaceStateControllerProvider(id));
  }
  const WorkspaceState& state(std::int64_t id) { return c->read(workspaceStateControllerProvider(id)); }
  LocalCacheDatabase& db() { return *fakes::runTask(state::awaitData(*c, cacheDatabaseProvider)); }
  int detailRequests() const { return f.requests(kDetail); }
  // Data alone is not enough, because a cached copy shows before its fetch has ended. The empty
  // fetching set tells that the reply has been dealt with as well.
  bool synced(std::int64_t id) {
    return f.pumpUntil(
        [&] { return state(id).dataOrNull() != nullptr && c->read(workspaceWorkProvider)->fetching.empty(); });
  }
  bool logged(const std::string& part) const { return logs.holds(part); }
  // A cached copy of workspace 501 with the given JSON and update time.
  void putCache(const std::string& data, Instant updatedAt = Instant::parseIso("2024-05-20T10:00:00.000Z")) {
    auto& d = db();
    d.writeTxn([&] {
      // Both full-copy fields stay empty, so the row does not pass for a complete copy fetched
      // from the service.
      d.workspaceWrappers().put({.id = 501,
                                 .uid = "ws_studio_north",
                                 .name = "cached",
                                 .ownerId = 1001,
                                 .createdAt = {},
                                 .updatedAt = updatedAt,
                                 .data = data,
                                 .fullUpdatedAt = {},
                                 .fullCacheStoredAt = {}});
    });
  }
  // Leaves the record in the cache and returns a copy of it, which tests alter to build updates or
  // stale rows. One detail request has been counted by then.
  Workspace fetchedStudioNorth() {
    holder(501).loadFetch();
    EXPECT_TRUE(synced(501));
    return *state(501).dataOrNull();
  }
};

TEST_F(Workspaces, AnEmptyCacheFetchesOnceAndStoresAFullCopy) {
  holder(501).loadFetch();
  ASSERT_TRUE(synced(501));
  EXPECT_EQ(detailRequests(), 1);
  // Exactly one state: the empty cache publishes nothing of its own before the fetched data.
  ASSERT_EQ(seen[501].size(), 1u);
  EXPECT_EQ(seen[501][0].dataOrNull()->name, "Studio North");
  const auto cached = db().workspaceWrappers().get(501);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->uid, "ws_studio_north");
  EXPECT_EQ(cached->ownerId, 1001);
  // Equal times mark the row as a full copy at that version; a merged partial update clears
  // `fullUpdatedAt` again.
  EXPECT_EQ(cached->fullUpdatedAt, cached->updatedAt);
  EXPECT_TRUE(cached->fullCacheStoredAt);
  EXPECT_TRUE(logged("not found data in cache ws-501"));
}

TEST_F(Workspaces, ACachedCopyShowsAtOnceAndIsFollowedByOneFetch) {
  // Starting from the fetched record gives JSON that is sure to parse, with only the name made
  // stale.
  Workspace stale = fetchedStudioNorth();
  stale.name = "Old Name";
  putCache(stale.toJson().dump());
  // Dropping the subscription and pumping lets the loaded holder go, so that the next one has to
  // begin with the cache.
  subs.clear();
  seen.clear();
  f.pump();
  // The preparation has already made a request, so the check below is relative to this count.
  const int before = detailRequests();
  holder(501).loadFetch();
  ASSERT_TRUE(f.pumpUntil([&] { return !seen[501].empty(); }));
  EXPECT_EQ(seen[501][0].dataOrNull()->name, "Old Name");
  // Two states in this order: the cached name first, then the fetched one.
  ASSERT_TRUE(f.pumpUntil([&] { return seen[501].size() == 2; }));
  EXPECT_EQ(seen[501][1].dataOrNull()->name, "Studio North");
  EXPECT_EQ(detailRequests(), before + 1);
}

TEST_F(Workspaces, AnUnreadableCachedCopyIsDeletedAndFetched) {
  putCache("{not json");
  holder(501).loadFetch();
  ASSERT_TRUE(synced(501));
  EXPECT_EQ(detailRequests(), 1);
  EXPECT_TRUE(logged("SEVERE workspace_state_controller: Failed to parse cached workspace data: "));
  // The broken row is gone and a readable one from the fetch stands in its place.
  EXPECT_NE(db().workspaceWrappers().get(501)->data, "{not json");
}

TEST_F(Workspaces, TwoLoadsOfOneIdFetchOnce) {
  holder(501).loadFetch();
  holder(501).loadFetch();
  ASSERT_TRUE(synced(501));
  // Gives a second request the chance to go out before the count is read.
  f.pump();
  EXPECT_EQ(detailRequests(), 1);
}

TEST_F(Workspaces, LoadsArePacedAndTheNewestQueuedFetchGoesFirst) {
  // The first fetch is slow, so both later ones wait for it. 503 belongs to another account: its
  // fetch fails, and still leaves the fetching set.
  f.cloud->holdNext(kDetail, 1);
  for (std::int64_t id : {501, 502, 503}) holder(id).loadFetch();
  // The second load waits out the first one's pause.
  f.pump(2);
  // 501 has left the load queue, while 502 and 503 are still in it.
  EXPECT_EQ(c->read(workspaceWorkProvider)->load.waiting(), 2u);
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->heldCount() == 1; }));
  EXPECT_EQ(c->read(workspaceWorkProvider)->load.waiting(), 2u);
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(f.pumpUntil([&] { return detailRequests() == 3 && c->read(workspaceWorkProvider)->fetching.empty(); }));
  std::vector<QString> order;
  // Cutting the prefix off `/workspace-api/v1/workspaces/detail/503` leaves `503`, so the list
  // shows the order in which the cloud received the ids.
  for (const auto& r : f.cloud->requests(kDetail)) order.push_back(r.path.mid(QString(kDetail).size()));
  // 501 went out first because nothing was ahead of it. Of the two that had to wait, 503 was
  // queued last and overtakes 502.
  EXPECT_EQ(order, (std::vector<QString>{"501", "503", "502"}));
  const auto* failed = state(503).as<workspace_state::NotSynced>();
  ASSERT_TRUE(failed && failed->error);
  EXPECT_EQ(failed->error->message, "Workspace not found (40403)");
}

// A failed fetch keeps the service's own text, or, with no reply at all, the sentence every REST
// call says offline.
TEST_F(Workspaces, AFailedFetchKeepsTheServiceTextOrSaysItIsOffline) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a backend error",
       [&] { f.cloud->failNext(kDetail, 1, 400, R"({"message":"Already a member","code":130000})"); },
       "You are already a member of this workspace."},
      // The network stack sends a dropped request again by itself: drop every attempt.
      {"no reply", [&] { f.cloud->dropNext(kDetail, 20); }, "No internet connection. Please check your network."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case gets a new container, so no error of the case before is left in a holder.
    // Subscriptions go before the container they belong to.
    subs.clear();
    c = f.makeContainer();
    // The drop case arms 20 faults and may not use them all; what is left over must not reach
    // another case.
    f.cloud->clearFaults();
    k.fault();
    const Instant before = f.time->now();
    holder(501).loadFetch();
    ASSERT_TRUE(f.pumpUntil([&] {
      const auto* s = state(501).as<workspace_state::NotSynced>();
      return s && s->error.has_value();
    }));
    const auto& error = *state(501).as<workspace_state::NotSynced>()->error;
    // The first reply reads "Already a member" with code 130000, while the holder must show the
    // longer sentence of the table.
    EXPECT_EQ(error.message, k.text);
    // The error carries a time from the test's clock, no earlier than the start of the load.
    EXPECT_GE(error.time, before);
    EXPECT_TRUE(c->read(workspaceWorkProvider)->fetching.empty());
  }
}

TEST_F(Workspaces, FullUpdatesApplyUnlessStrictlyOlderThanTheCache) {
  const Workspace fetched = fetchedStudioNorth();
  struct Case {
    const char* name;
    // Distance from the update time that the cache holds when the case begins.
    Duration shift;
    bool applied;
  };
  const Case cases[] = {{"older", -1us, false}, {"equal", 0us, true}, {"newer", 1s, true}};
  Instant cachedAt = fetched.updatedAt;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Workspace update = fetched;
    update.name = std::string("Renamed ") + k.name;
    update.updatedAt = cachedAt + k.shift;
    holder(501).fullUpdate(update);
    f.pump();
    // Compares the outcome with `applied` both ways: an accepted name must show and a refused one
    // must not, in the state and in the cached row alike.
    EXPECT_EQ(state(501).dataOrNull()->name == update.name, k.applied);
    EXPECT_EQ(db().workspaceWrappers().get(501)->name == update.name, k.applied);
    // The reference moves only with an accepted update. "older" leaves it alone, "equal" sets the
    // same time again, and "newer" raises it by 1 s.
    if (k.applied) cachedAt = update.updatedAt;
  }
  EXPECT_TRUE(logged("ws-501 full update is older than cache"));
}

TEST_F(Workspaces, PartialUpdatesMergeIntoTheCachedJson) {
  const Workspace fetched = fetchedStudioNorth();
  struct Case {
    const char* name;
    const char* diff;
    bool applied;
  };
  // The cached copy is from 10:00:00.000. An update without a time or with the same time is
  // merged, one from 09:59:59.999999 is dropped, and a null owner makes a record that can't be
  // read, so the cache keeps its old text.
  const Case cases[] = {
      {"rename only", R"({"name": "North Studio"})", true},
      {"equal time", R"({"name": "Equal", "updated_at": "2024-05-20T10:00:00.000Z"})", true},
      {"a microsecond older", R"({"name": "Older", "updated_at": "2024-05-20T09:59:59.999999Z"})", false},
      {"breaks the record", R"({"owner_id": null})", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Taken anew for each case, since an accepted merge changes the text that the next case starts
    // from.
    const std::string before = db().workspaceWrappers().get(501)->data;
    holder(501).deltaUpdate(Json::parse(k.diff));
    f.pump();
    const auto cached = db().workspaceWrappers().get(501);
    EXPECT_EQ(cached->data != before, k.applied);
    if (k.applied) {
      const Json data = Json::parse(cached->data);
      EXPECT_EQ(data["scene_count"], fetched.sceneCount);  // every other key kept
      EXPECT_EQ(data["name"], Json::parse(k.diff)["name"]);
      EXPECT_EQ(state(501).dataOrNull()->name, data["name"].get<std::string>());
      // After a merge the row no longer counts as a full copy from the service.
      EXPECT_FALSE(cached->fullUpdatedAt);
    }
  }
  // Nothing cached: dropped.
  holder(502).deltaUpdate(Json::parse(R"({"name": "x"})"));
  f.pump();
  EXPECT_FALSE(db().workspaceWrappers().get(502));
  EXPECT_TRUE(logged("workspace wrapper not found ws-502"));
}

TEST_F(Workspaces, WorkQueuedForAHolderNobodyWatchesStillUpdatesTheCache) {
  f.cloud->holdNext(kDetail, 1);
  holder(501).loadFetch();
  // Waits until the request is at the cloud, so that the holder is dropped while its fetch is
  // truly under way.
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->heldCount() == 1; }));
  subs.clear();
  // Collects the unwatched holder at once. The reply released below finds no holder and must still
  // be written to the cache.
  c->collectUnobserved();
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(f.pumpUntil([&] { return db().workspaceWrappers().get(501).has_value(); }));
  EXPECT_TRUE(logged("wasted fetch for ws-501"));
  // A live update for a workspace no screen shows.
  c->notifier(workspaceStateControllerProvider(501)).deltaUpdate(Json::parse(R"({"name": "Unseen"})"));
  ASSERT_TRUE(f.pumpUntil([&] { return db().workspaceWrappers().get(501)->name == "Unseen"; }));
}

TEST(PrivilegedFlag, FollowsTheAccountUnlessTheSwitchHidesIt) {
  state::Container c({fakes::scriptedMe()});
  auto creator = [](bool privileged) {
    CreatorFull x;
    x.uid = "cr";
    x.isSupercreator = privileged;
    return x;
  };
  struct Case {
    MeState me;
    bool simulateNonSuper;
    bool expected;
  };
  // The flag follows the creator record, also after signing out as long as that record is kept.
  // The third row differs from the second only in the switch, which turns true into false.
  const Case cases[] = {
      {MeState::uninitialized(), false, false},
      {MeState::authenticated("cr", test::fakeUser(), creator(true), false, false), false, true},
      {MeState::authenticated("cr", test::fakeUser(), creator(true), false, false), true, false},
      {MeState::authenticated("cr", test::fakeUser(), creator(false), false, false), false, false},
      {MeState::loggedOut(creator(true), "cr"), false, true},
      {MeState::unauthenticated(), false, false},
  };
  // Keeps the provider observed throughout, so that each read follows a change of the account or
  // the switch within one living container.
  auto sub = c.listen(superCreatorProvider, [](auto&, auto&) {});
  for (const auto& k : cases) {
    SCOPED_TRACE(k.me.toString());
    fakes::scriptedMeOf(c).set(k.me);
    c.notifier(nonSuperCreatorSimulatorProvider).set(k.simulateNonSuper);
    EXPECT_EQ(c.read(superCreatorProvider), k.expected);
  }
}

TEST(WorkspaceSelection, OutlivesSignOutAndSignIn) {
  state::Container c({fakes::scriptedMe()});
  EXPECT_FALSE(c.read(workspaceSelectorProvider));
  WorkspaceBase picked;
  picked.id = 501;
  picked.name = "Studio North";
  c.notifier(workspaceSelectorProvider).select(picked);
  // Walks through signed out and fetching, the states of a new sign-in. The whole selection must
  // compare equal afterwards, not just its id.
  fakes::scriptedMeOf(c).set(MeState::loggedOut(CreatorFull{}, "cr"));
  fakes::scriptedMeOf(c).set(MeState::fetching());
  EXPECT_EQ(c.read(workspaceSelectorProvider), picked);
  c.notifier(workspaceSelectorProvider).select(std::nullopt);
  EXPECT_FALSE(c.read(workspaceSelectorProvider));
}

}  // namespace

// After a gap in the event stream a shown workspace is fetched again, and a holder built while
// its predecessor's fetch ran is not left waiting on that wasted answer.
TEST_F(Workspaces, ARefetchShowsAChangeAndAReplacedHolderGetsAFetchOfItsOwn) {
  fetchedStudioNorth();
  f.cloud->updateRecord("workspace", 501, {{"name", "Renamed"}});
  const int before = detailRequests();
  // The workspace is already loaded, yet a refetch must send one more request.
  holder(501).refetch();
  ASSERT_TRUE(f.pumpUntil([&] { return state(501).dataOrNull() && state(501).dataOrNull()->name == "Renamed"; }));
  EXPECT_EQ(detailRequests(), before + 1);

  // The first holder's fetch is under way when it is dropped and a new one asks for the record.
  f.cloud->updateRecord("workspace", 501, {{"name", "Renamed again"}});
  // Uses the existing holder, whose fetch is under way when the next lines drop its subscription
  // and invalidate it.
  c->notifier(workspaceStateControllerProvider(501)).refetch();
  subs.clear();
  c->invalidate(workspaceStateControllerProvider(501));
  // Subscribes to a new holder for the same id while 501 may still be in the shared fetching set.
  // If that set alone decided, this load would be skipped and the new holder would stay without
  // data.
  holder(501).loadFetch();
  ASSERT_TRUE(f.pumpUntil([&] {
    return state(501).dataOrNull() && state(501).dataOrNull()->name == "Renamed again" &&
           c->read(workspaceWorkProvider)->fetching.empty();
  }));
}
