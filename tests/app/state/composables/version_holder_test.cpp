// Version holders end to end: the fake cloud over real HTTP and its event stream, a real SQLite
// cache, the busy steps and live updates, and what reaches the add-on endpoint.

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>
#include <QUrlQuery>

#include <cstring>
#include <new>

#include "app/data_models/composables/dep_helpers.h"
#include "app/platform/sse_client.h"
#include "app/rest/api_exception.h"
#include "tests/app/state/composables/version_holder_fixture.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kHall = 302;
// A version of composable 302, so reports about it are expected under kHall.
constexpr std::int64_t kHallVersion = 3202;

// Hands the stream's version updates to the holders, as the application's dispatcher does.
class VersionStream {
 public:
  // The callbacks keep references to the fixture and to this object, so a stream is declared after
  // its fixture and goes first.
  VersionStream(test::VersionHolderFixture& fx) : client_(std::make_shared<TimerDelay>()) {
    const Json subscriptions =
        Json::array({{{"eventType", "composable-version-full-update"}, {"oneOf", Json::array()}},
                     {{"eventType", "composable-version-delta-update"}, {"oneOf", Json::array()}}});
    QUrl url(fx.f.cloud->baseUrl().toString() + "/_rig/v1/connection/sse");
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subscriptions"), QString::fromStdString(subscriptions.dump()));
    url.setQuery(query);
    client_.subscribe(
        url, {{"Accept", "text/event-stream"}},
        {[&fx, this](const SseBlock& block) {
           // Parsed without exceptions: a block that is not a JSON object with a type is skipped
           // and the stream goes on.
           const Json e = Json::parse(block.data, nullptr, false);
           if (!e.is_object() || !e.contains("type")) return;
           const Json& data = e["data"];
           if (e["type"] == "composable-version-full-update") {
             const auto v = ComposableVersion::fromJson(data["composable_version"]);
             // holder() creates and subscribes the holder if the test has not asked for it yet, so
             // an update for a new id is recorded as well.
             fx.holder(v.id).fullUpdate(v);
             ++received;
           } else if (e["type"] == "composable-version-delta-update") {
             fx.holder(data["composable_version_id"].get<std::int64_t>()).deltaUpdate(data["result_diff"]);
             ++received;
           }
         },
         [](const SseError&) {}});
    // The service must know the subscription before a test triggers a push, or the event would go
    // out with nobody listening. Both event types travel in the one request, so checking one is
    // enough. EXPECT is used because a fatal assertion cannot return from a constructor.
    EXPECT_TRUE(fx.f.pumpUntil([&] { return fx.f.cloud->subscriberCount("composable-version-full-update") > 0; }));
  }
  int received = 0;

 private:
  QtSseClient client_;
};

// One version passes through four sources in turn: full update, partial update, REST, cache. Each
// step starts from what the previous one left, so the report count grows from 1 to 2 and the order
// cannot be changed.
TEST(VersionHolderTest, LoadsFetchesAndFollowsTheStreamThenAnotherRunShowsTheCache) {
  test::VersionHolderFixture fx;
  fx.putComposable(kHall);
  // Opened before the load, because the answer to a push request comes back over the stream and
  // not in the reply.
  VersionStream stream(fx);

  // No copy: a push request, then the service's full update over the stream.
  fx.holder(kHallVersion).load(LoadBehaviour::websockets({}));
  // The state is awaited before settle(): the queues may already be idle after the push request
  // while its event is still under way. settle() then covers the cache write and the report.
  ASSERT_TRUE(fx.f.pumpUntil([&] { return fx.state(kHallVersion).syncedOrNull() != nullptr; }));
  ASSERT_TRUE(fx.settle());
  // A copy, since the later updates replace the holder's state and the merged one is compared with
  // this.
  const cv_state::Synced full = *fx.state(kHallVersion).syncedOrNull();
  EXPECT_EQ(full.loadSource, LoadSource::websocketFullUpdate());
  EXPECT_EQ(full.data.id, kHallVersion);
  EXPECT_FALSE(full.downloaded);
  // No REST request was made, so the record can only have come over the stream.
  EXPECT_EQ(fx.f.requests(test::kVersionDetail), 0);
  ASSERT_EQ(fx.reports->size(), 1u);
  EXPECT_EQ(fx.reports->back().composableId, kHall);
  EXPECT_EQ(fx.reports->back().state.syncedOrNull()->loadSource, LoadSource::websocketFullUpdate());
  ASSERT_TRUE(fx.cachedVersion(kHallVersion));
  EXPECT_TRUE(fx.cachedVersion(kHallVersion)->fullCacheStoredAt);
  EXPECT_FALSE(fx.checks->empty()) << "a full update starts the auto-download check";

  // A partial update keeps the source and time, takes the merged record and clears the full-copy times.
  const Json answer = fx.control("composable-versions/update",
                                 {{"composable_version_id", kHallVersion}, {"diff", {{"name", "Hall, lit"}}}});
  // Checked before waiting, so a push that reached no stream fails here with the service's answer
  // and not as a timeout below.
  ASSERT_EQ(answer.value("reached", 0), 1) << answer.dump();
  ASSERT_TRUE(fx.f.pumpUntil([&] { return fx.state(kHallVersion).data()->name == "Hall, lit"; }));
  ASSERT_TRUE(fx.settle());
  const cv_state::Synced merged = *fx.state(kHallVersion).syncedOrNull();
  EXPECT_EQ(merged.loadSource, full.loadSource);
  EXPECT_EQ(merged.loadTime, full.loadTime);
  EXPECT_EQ(Json::parse(fx.cachedVersion(kHallVersion)->data)["name"], "Hall, lit");
  EXPECT_FALSE(fx.cachedVersion(kHallVersion)->fullCacheStoredAt);
  ASSERT_EQ(fx.reports->size(), 2u);
  EXPECT_EQ(fx.reports->back().state.data()->name, "Hall, lit");

  // A REST fetch replaces it whatever it was, and caches the whole copy again.
  const ComposableVersion fetched = fakes::runTask(fx.holder(kHallVersion).fetchLatestData(false));
  // The control call changed the service's own record, so the REST answer has the new name too.
  EXPECT_EQ(fetched.name, "Hall, lit");
  EXPECT_EQ(fx.state(kHallVersion).syncedOrNull()->loadSource, LoadSource::network());
  EXPECT_TRUE(fx.cachedVersion(kHallVersion)->fullCacheStoredAt);

  // Another run on the same database shows the copy without asking (the service's time is ahead
  // of the test's clock: the copy counts as fresh).
  fx.renew();
  // The service keeps counting across containers, so the counts are taken after renew() and
  // compared for equality below.
  const int rest = fx.f.requests(test::kVersionDetail);
  const int push = fx.f.requests(test::kVersionDetailWs);
  fx.holder(kHallVersion).load(LoadBehaviour::websockets({}));
  ASSERT_TRUE(fx.settle());
  ASSERT_TRUE(fx.state(kHallVersion).syncedOrNull());
  EXPECT_EQ(fx.state(kHallVersion).data()->name, "Hall, lit");
  // Only the kind is compared: a cache source also carries the time at which the copy was stored.
  EXPECT_TRUE(fx.state(kHallVersion).syncedOrNull()->loadSource.is<LoadSourceCache>());
  EXPECT_EQ(fx.f.requests(test::kVersionDetail), rest);
  EXPECT_EQ(fx.f.requests(test::kVersionDetailWs), push);

  // Signed addresses went through the logs and reached no breadcrumb.
  for (const auto& crumb : fx.f.crashes->breadcrumbs)
    EXPECT_EQ(crumb.message.find("Signature="), std::string::npos) << crumb.message;
}

// The cached copy is ten seconds old and agrees with the list page, so the file address that ran
// out a second ago is the one reason left to ask the service.
TEST(VersionHolderTest, AnExpiredAddressOfAMissingFileBringsFreshAddresses) {
  test::VersionHolderFixture fx;
  fx.putComposable(kHall);
  VersionStream stream(fx);
  Json copy = fx.seeded(kHallVersion);
  test::setDownloadExpiries(copy, (fx.now() - 1s).toIso());
  const Instant stored = fx.now() - 10s;
  fx.putVersion(copy, stored);
  // The service signs its addresses for an hour, so the pushed record has expiries ahead of the
  // test's clock, as the loop below demands.
  fx.control("composable-versions/sign-files", {{"composable_version_id", kHallVersion}, {"valid_seconds", 3600}});

  LoadBehaviourWebsockets b;
  // Equal to the cached update time, which rules out a refresh for a newer page.
  b.peekUpdatedAt = ComposableVersion::fromJson(copy).updatedAt;
  fx.holder(kHallVersion).load(LoadBehaviour::websockets(b));
  // Waiting for a synced state alone would stop at the cached copy, so the condition also asks for
  // the source.
  const bool arrived = fx.f.pumpUntil([&] {
    return fx.state(kHallVersion).syncedOrNull() &&
           fx.state(kHallVersion).syncedOrNull()->loadSource.is<LoadSourceWebsocketFullUpdate>();
  });
  ASSERT_TRUE(arrived);
  // The holder's log line names the dependency as the cause of the refresh.
  EXPECT_TRUE(fx.logged("cv-3202 dep="));
  const auto deps = DepHelpers::getComposableDeps(*fx.state(kHallVersion).data());
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(deps.empty());
  for (const FileDownloadRequest& dep : deps) {
    // rfind with position 0 tests for a prefix: each address must point at the fake cloud.
    EXPECT_EQ(dep.url.rfind(fx.f.cloud->baseUrl().toString().toStdString(), 0), 0u) << dep.url;
    EXPECT_GT(dep.urlExpiresAt, fx.now());
  }
  // The list holds all published states; the front must be the copy with its own stored time,
  // shown ahead of the pushed record.
  EXPECT_EQ(fx.seen[kHallVersion].front().syncedOrNull()->loadSource, LoadSource::cache(stored))
      << "the cached copy is shown while the refresh runs";
}

// While a step such as an upload runs, an incoming record is cached and reported but held back
// from the state, and endOfStep() merges it in when the step finishes.
TEST(VersionHolderTest, BusyStepsKeepTheirStateAndEndOnTheNewestRecord) {
  test::VersionHolderFixture fx;
  fx.putComposable(kHall);
  auto& h = fx.holder(kHallVersion);
  // A REST fetch supplies the cached row that the partial updates below are merged into.
  fakes::runTask(h.fetchLatestData(false));
  const cv_state::Synced before = *fx.state(kHallVersion).syncedOrNull();
  const CVFailure earlier = CVFailure::updateFailure("Upload failed with status code: 500", fx.now());
  // Gives the state a marker and a failure, so that the result of endOfStep() shows which fields
  // come from the step and which from the update.
  h.publish(before.copyWith({.wasLocalBuilding = true, .failure = earlier}));
  // What a step remembers from before it began, and later hands to endOfStep().
  const cv_state::Synced remembered = *fx.state(kHallVersion).syncedOrNull();

  // A partial update during an upload: cached and reported, the upload's state stays.
  h.publish(ComposableVersionState::updating(0.3, remembered.data));
  // One second newer than the cached record, as an older update would be dropped.
  Json diff = {{"name", "Hall, saved"}, {"updated_at", (before.data.updatedAt + 1s).toIso()}};
  h.deltaUpdate(diff);
  ASSERT_TRUE(fx.settle());
  // The kind of state is unchanged although the cache and the report already have the new name.
  EXPECT_TRUE(fx.state(kHallVersion).is<cv_state::Updating>());
  EXPECT_EQ(Json::parse(fx.cachedVersion(kHallVersion)->data)["name"], "Hall, saved");
  ASSERT_FALSE(fx.reports->empty());
  EXPECT_EQ(fx.reports->back().state.data()->name, "Hall, saved");

  // The upload ends on the record that came meanwhile, with its own source and flags, keeping the
  // step's own marker and failure.
  const cv_state::Synced ended = h.endOfStep(remembered.copyWith({.failure = std::nullopt}));
  EXPECT_EQ(ended.data.name, "Hall, saved");
  EXPECT_EQ(ended.loadSource, LoadSource::websocketDeltaUpdate());
  EXPECT_TRUE(ended.wasLocalBuilding);
  EXPECT_EQ(ended.failure, std::nullopt);
  h.publish(ended);
  // The held record was used up by the first call, so the second returns the argument's own data
  // with the old name.
  EXPECT_EQ(h.endOfStep(remembered).data, remembered.data) << "what came during a step is used once";

  // Retrying ends on a partial update, and on a full update too; other busy states stay.
  struct Case {
    ComposableVersionState busy;
    bool full;
    // Whether the update takes the holder out of its busy state.
    bool ends;
  };
  const ComposableVersion data = ended.data;
  // Retrying gives way to both kinds of update. Cancelling is tried with a full update and
  // extracting with a partial one, and neither gives way.
  const std::vector<Case> cases = {{ComposableVersionState::retrying(data), false, true},
                                   {ComposableVersionState::retrying(data), true, true},
                                   {ComposableVersionState::cancelling(data), true, false},
                                   {ComposableVersionState::extracting(data), false, false}};
  // Grows by a second per case, from +1 s to +4 s, so each update is newer than the row the
  // previous case left and is not dropped for its age.
  Instant stamp = data.updatedAt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.busy.toString().substr(0, 40) + (c.full ? " full" : " partial"));
    h.publish(c.busy);
    stamp = stamp + 1s;
    if (c.full) {
      ComposableVersion v = data;
      v.updatedAt = stamp;
      h.fullUpdate(v);
    } else {
      h.deltaUpdate({{"updated_at", stamp.toIso()}});
    }
    ASSERT_TRUE(fx.settle());
    if (c.ends) {
      ASSERT_TRUE(fx.state(kHallVersion).syncedOrNull());
      EXPECT_EQ(fx.state(kHallVersion).syncedOrNull()->loadSource,
                c.full ? LoadSource::websocketFullUpdate() : LoadSource::websocketDeltaUpdate());
    } else {
      // The whole state is compared, so the record inside the busy state must be untouched too.
      EXPECT_EQ(fx.state(kHallVersion), c.busy);
    }
    // Holds for each case, including those whose state stays: the cache is written whatever the
    // holder shows.
    EXPECT_EQ(fx.cachedVersion(kHallVersion)->updatedAt, stamp);
  }
}

// An update with the same time as the cached copy is applied, and one a single microsecond older
// is dropped. Cache, report and state must agree on that in each case.
TEST(VersionHolderTest, LiveUpdatesApplyUnlessOlderThanTheCache) {
  struct Case {
    const char* name;
    bool full;
    // The update's time minus the cached copy's, in microseconds: -1 is an update one microsecond
    // older.
    Duration offset;
    bool applied;
    // Both times as the service writes them: the cached copy 1 us after the update's whole millisecond.
    bool fromJson = false;
  };
  const std::vector<Case> cases = {{"full, same time", true, Duration(0), true},
                                   {"full, a microsecond older", true, Duration(-1), false},
                                   {"partial, same time", false, Duration(0), true},
                                   {"partial, a microsecond older", false, Duration(-1), false},
                                   {"full, from JSON a microsecond older", true, Duration(-1), false, true},
                                   {"partial, from JSON a microsecond older", false, Duration(-1), false, true}};
  test::VersionHolderFixture fx;
  fx.putComposable(kHall);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json copy = fx.seeded(kHallVersion);
    const std::string seededAt = copy["updated_at"];
    // The update keeps the seeded time here and the cached copy moves instead: taking away an
    // offset of -1 puts the copy one microsecond later.
    if (c.fromJson) copy["updated_at"] = (Instant::parseIso(seededAt) - c.offset).toIso();
    // Written straight to the table, so each case starts from the seeded name whatever the
    // previous case stored.
    fx.putVersion(copy, fx.now());
    // Read back from the row, so the offset below is measured from the time the cache really
    // holds.
    const Instant cached = fx.cachedVersion(kHallVersion)->updatedAt;
    const std::size_t reports = fx.reports->size();
    Json update = fx.seeded(kHallVersion);
    // The case's own name serves as a mark: finding it in the cache or the state proves that this
    // very update got through.
    update["name"] = c.name;
    if (!c.fromJson) update["updated_at"] = (cached + c.offset).toIso();
    if (c.full) {
      fx.holder(kHallVersion).fullUpdate(ComposableVersion::fromJson(update));
    } else {
      fx.holder(kHallVersion).deltaUpdate({{"name", c.name}, {"updated_at", update["updated_at"]}});
    }
    ASSERT_TRUE(fx.settle());
    EXPECT_EQ(Json::parse(fx.cachedVersion(kHallVersion)->data)["name"] == c.name, c.applied);
    EXPECT_EQ(fx.reports->size() - reports, c.applied ? 1u : 0u);
    // The data may be missing before anything was applied, hence the null test. After a dropped
    // update the state still has an earlier case's name, which does not match.
    EXPECT_EQ(fx.state(kHallVersion).data() && fx.state(kHallVersion).data()->name == c.name, c.applied);
  }

  // A partial update without a cached copy is dropped, a full one is stored.
  fx.db().writeTxn([&] { fx.db().composableVersionWrappers().deleteById(3203); });
  // A partial update has nothing to be merged into without a row, so it must leave neither a row
  // nor an error, just the log line.
  fx.holder(3203).deltaUpdate({{"name", "x"}});
  ASSERT_TRUE(fx.settle());
  EXPECT_FALSE(fx.cachedVersion(3203));
  EXPECT_TRUE(fx.logged("composable version wrapper not found cv-3203"));
}

// The check runs after the version was fetched and cached, so its failure is attached to the
// synced state and does not undo the fetch or reach the caller.
TEST(VersionHolderTest, AFailedAutoDownloadCheckKeepsTheFetchedVersion) {
  test::VersionHolderFixture fx;
  *fx.failCheck = true;
  auto& h = fx.holder(kHallVersion);
  const ComposableVersion fetched = fakes::runTask(h.fetchLatestData(true));
  EXPECT_EQ(fetched.id, kHallVersion);
  // The recorder notes a check before it fails, so one entry proves that the check was started.
  ASSERT_EQ(fx.checks->size(), 1u);
  const cv_state::Synced* s = fx.state(kHallVersion).syncedOrNull();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->loadSource, LoadSource::network());
  ASSERT_TRUE(s->failure);
  EXPECT_TRUE(s->failure->is<cv_failure::ExtractingFailure>());
  // The shown text is the exception's own, with "Exception: " in front.
  EXPECT_EQ(s->failure->message(), "Exception: no space left on device");
  ASSERT_TRUE(fx.cachedVersion(kHallVersion));
  EXPECT_TRUE(fx.cachedVersion(kHallVersion)->fullCacheStoredAt);
  // An id left in this set would keep settle() from succeeding, so it has to be taken out after a
  // failed check as well.
  EXPECT_TRUE(fx.work().fetching.empty());
}

// Shows the order of a full update: store, publish, report, then check. A failure in the report
// cuts off what follows and keeps what came before.
TEST(VersionHolderTest, AFullUpdateOfAnUncachedComposableIsStoredThenFails) {
  test::VersionHolderFixture fx;
  // Without the composable's row the recording receiver throws, which is the failure wanted here.
  fx.db().writeTxn([&] { fx.db().composableWrappers().deleteById(kHall); });
  const ComposableVersion v = ComposableVersion::fromJson(fx.seeded(kHallVersion));
  fx.holder(kHallVersion).fullUpdate(v);
  ASSERT_TRUE(fx.settle());
  EXPECT_TRUE(fx.cachedVersion(kHallVersion));
  ASSERT_TRUE(fx.state(kHallVersion).syncedOrNull());
  EXPECT_TRUE(fx.checks->empty()) << "no auto-download check after the failed report";
  EXPECT_TRUE(fx.reports->empty());
  // fullUpdate() returned normally, so the error is looked for among the captured crashes.
  const auto& captured = fx.f.crashes->captured;
  EXPECT_TRUE(
      std::any_of(captured.begin(), captured.end(), [](const auto& e) { return e.message == "composable not found"; }));
}

// The service has no version 9999. The REST fetch both throws to its caller and leaves the error
// in the state, so a screen can show it.
TEST(VersionHolderTest, FailedFetchesShowTheServiceText) {
  test::VersionHolderFixture fx;
  auto& h = fx.holder(9999);
  EXPECT_THROW(fakes::runTask(h.fetchLatestData(false)), ApiException);
  const auto* n = fx.state(9999).as<cv_state::NotSynced>();
  ASSERT_TRUE(n && n->error);
  // The service's text followed by its error code in brackets.
  EXPECT_EQ(n->error->message, "Composable version not found (40405)");
  EXPECT_TRUE(fx.work().fetching.empty());
  // A push request that fails is not raised.
  fakes::runTask(h.fetchLatestDataWs());
  // The push request above ended without an exception, and the holder is still not synced.
  EXPECT_TRUE(fx.state(9999).is<cv_state::NotSynced>());
}

// A live update may reach the cache while a REST request is under way; the older answer must then
// not overwrite it.
TEST(VersionHolderTest, ARestAnswerOlderThanTheCacheChangesNothing) {
  test::VersionHolderFixture fx;
  Json newer = fx.seeded(kHallVersion);
  const ComposableVersion served = ComposableVersion::fromJson(newer);
  newer["name"] = "Hall, from a live update";
  // The version record reads its times to the millisecond.
  newer["updated_at"] = (served.updatedAt + std::chrono::milliseconds(1)).toIso();
  // Stored without a full-copy time, as after a partial update: the newer time wins even over a
  // complete answer.
  fx.putVersion(newer, std::nullopt);

  // The caller gets the cached record and not the one the service sent, so the returned value, the
  // cache and the state agree.
  const ComposableVersion answer = fakes::runTask(fx.holder(kHallVersion).fetchLatestData(false));
  EXPECT_EQ(answer.name, "Hall, from a live update");
  EXPECT_EQ(Json::parse(fx.cachedVersion(kHallVersion)->data)["name"], "Hall, from a live update");
  ASSERT_TRUE(fx.state(kHallVersion).syncedOrNull());
  EXPECT_EQ(fx.state(kHallVersion).data()->name, "Hall, from a live update");
  // The source names where the shown record came from, so it is the cache even though a REST
  // request was made.
  EXPECT_TRUE(fx.state(kHallVersion).syncedOrNull()->loadSource.is<LoadSourceCache>());
}

// The container goes while a load's file checks wait for a worker thread: when the checks end,
// nothing of it is read. Its memory is wiped once it is destroyed, so a late read faults at once
// instead of finding what the freed memory still happens to hold.
TEST(VersionHolderTest, AContainerGoneWhileTheFilesAreCheckedIsNotReadWhenTheyEnd) {
  test::VersionHolderFixture fx;
  const Json seeded = fx.seeded(kHallVersion);
  ASSERT_FALSE(DepHelpers::getComposableDeps(ComposableVersion::fromJson(seeded)).empty())
      << "the check must go to a worker";
  fx.putVersion(seeded, fx.now());
  (void)fx.db();

  // Every worker busy, so the check waits in the pool's queue.
  QThreadPool& pool = *QThreadPool::globalInstance();
  QSemaphore workersFree;
  const int workers = pool.maxThreadCount();
  // The semaphore starts at zero, so each job blocks at once. With maxThreadCount() of them the
  // pool is full and a later job has to queue.
  for (int i = 0; i < workers; ++i) pool.start([&workersFree] { workersFree.acquire(); });
  fx.holder(kHallVersion).load(LoadBehaviour::websockets({}));
  // The log line shows that the load got as far as parsing the copy. The result is tested at the
  // very end: an early return here would destroy the semaphore with the workers still blocked on
  // it.
  const bool checking = fx.f.pumpUntil([&] { return fx.logged("cache_parse_deserialize cv-3202"); });

  // The subscriptions refer to the container, so they end before it is destroyed.
  fx.subs.clear();
  // Taken out of the unique_ptr, so the fixture's destructor finds null and does not destroy it
  // again.
  state::Container* gone = fx.c.release();
  // Called by hand to end the object but keep its memory allocated, so that the memory can be
  // wiped and stay ours until the late work has run.
  gone->~Container();
  std::memset(static_cast<void*>(gone), 0, sizeof(state::Container));
  // One permit for each blocked job; the queued file check can run after that.
  workersFree.release(workers);
  // The order counts: first the checks finish on the workers, then the pending events resume
  // whatever waited for them on this thread. The memory is freed after both, so a late read would
  // still meet the zeroes.
  pool.waitForDone();
  fakes::processReadyEvents();
  ::operator delete(gone, sizeof(state::Container));
  EXPECT_TRUE(checking);
}

}  // namespace
}  // namespace vorlane
