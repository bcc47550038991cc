// A take holder's REST fetch, direct reads, rename and reset: failures become the holder's state
// and reach the caller, a fetched copy never undoes a newer cached one, getData answers without
// touching a queued fetch, and a clear of the dependency folder starts every holder again.

#include <QTimer>

#include "app/data_models/common/backend_error_message.h"
#include "app/state/storage/deps_folder_generation.h"
#include "app/state/takes/take_reader.h"
#include "tests/app/state/takes/take_fixture.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

using TakeFetch = test::TakeHolders;

TEST_F(TakeFetch, AFailedFetchPublishesItsTextAndRaises) {
  const std::int64_t id = test::kCourtyardTake;
  const QString detail = test::kTakeDetail + QString::number(id);
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::string message;
  };
  const Json backendError = {{"message", "Take is being processed"}, {"code", 40906}};
  const Case cases[] = {
      {"a backend error record",
       [&] { f.cloud->failNext(detail, 1, 409, QByteArray::fromStdString(backendError.dump())); },
       getErrorMessage2(backendError)},
      // Reads are tried again after a lost connection: every try is lost.
      {"no reply at all", [&] { f.cloud->dropNext(detail, 20); }, getErrorMessage2(std::nullopt)},
      {"a reply that is no take", [&] { f.cloud->failNext(detail, 1, 200, "{\"id\": 7101}"); },
       "An unknown error occurred"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.fault();
    const Instant at = f.time->now();
    // The waits between tries pass on the manual clock.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { f.time->advance(1s); });
    ticker.start(5);
    EXPECT_ANY_THROW(fakes::runTask(holder(id).fetchLatestData()));
    ticker.stop();
    const auto* n = state(id).as<take_state::NotSynced>();
    ASSERT_TRUE(n);
    ASSERT_TRUE(n->error);
    EXPECT_EQ(n->error->message, k.message);
    EXPECT_GE(n->error->time, at);
    EXPECT_FALSE(cached(id));
    f.cloud->clearFaults();
  }
  EXPECT_EQ(getErrorMessage2(std::nullopt), "An unknown error occured.");
  // The next fetch recovers.
  EXPECT_EQ(fakes::runTask(holder(id).fetchLatestData()).id, id);
  EXPECT_EQ(test::takeSource(state(id)), "network");
}

TEST_F(TakeFetch, AFetchedCopyOlderThanTheCachedOneIsNeitherShownNorCached) {
  const std::int64_t id = test::kCourtyardTake;
  restartAt(test::kTakeUpdatedAt + 1h);
  // A live update newer than what the service answers arrived first.
  putCache(test::takeJson(id, test::kTakeUpdatedAt + 30s, 5), std::nullopt);
  const Take got = fakes::runTask(holder(id).fetchLatestData());
  EXPECT_EQ(got.sequenceNumber, 5);
  EXPECT_EQ(cached(id)->sequenceNumber, 5);
  EXPECT_EQ(cached(id)->updatedAt, test::kTakeUpdatedAt + 30s);
  const auto* s = state(id).as<take_state::Synced>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->data.sequenceNumber, 5);
  EXPECT_TRUE(logged("t-7101 fetched copy is older than cache"));
}

TEST_F(TakeFetch, GetDataAnswersFromTheStateTheCacheOrTheServiceAndLeavesAQueuedFetchAlone) {
  const std::int64_t id = test::kCourtyardTake;
  const QString detail = test::kTakeDetail + QString::number(id);
  restartAt(test::kTakeUpdatedAt + 30 * 24h);
  // A month-old cached copy is answered as it is, and not shown.
  putCache(test::takeJson(id, test::kTakeUpdatedAt, 3), f.time->now() - 29 * 24h);
  EXPECT_EQ(fakes::runTask(holder(id).getData()).sequenceNumber, 3);
  EXPECT_EQ(f.requests(detail), 0);
  EXPECT_TRUE(seen[id].empty());

  // Without a copy: the service, directly, while a queued fetch of the same take is under way.
  db().clearAll();
  f.cloud->holdNext(detail, 1);
  holder(id).load(
      LoadBehaviour::networkFirstWebsocketEager({.feedDataSource = DataSource::Link, .minTimeSinceLoad = 60s}));
  ASSERT_TRUE(f.pumpUntil([&] { return work().fetch.running() == 1 && f.cloud->heldCount() == 1; }));
  EXPECT_EQ(fakes::runTask(holder(id).getData()).sequenceNumber, 1);
  EXPECT_EQ(work().fetching.count(id), 1u);
  holder(id).load(
      LoadBehaviour::networkFirstWebsocketEager({.feedDataSource = DataSource::Link, .minTimeSinceLoad = 60s}));
  ASSERT_TRUE(f.pumpUntil([&] { return logged("t-7101 already in fetch queue ws=false"); }));
  EXPECT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(f.requests(detail), 2);
  EXPECT_TRUE(logged("t-7101 already in fetch queue ws=false"));
  EXPECT_TRUE(work().fetching.empty());

  // Shown: answered at once, through the reader that outside readers use too.
  const int before = f.requests(detail);
  EXPECT_EQ(fakes::runTask(c->read(takeReaderProvider)(*c, id)).id, id);
  EXPECT_EQ(f.requests(detail), before);
}

TEST_F(TakeFetch, RenameShowsAndCachesTheReturnedTakeAndAFailureLeavesTheStateAlone) {
  const std::int64_t id = test::kCourtyardTake;
  restartAt(test::kTakeUpdatedAt + 1h);
  Json renamed = test::takeJson(id, test::kTakeUpdatedAt + 10min, 4);
  serve({renamed});
  fakes::runTask(holder(id).renameTake("Dusk pass"));
  const QString update = QStringLiteral("/render-api/v2/takes/7101/update");
  const auto sent = f.cloud->requests(update);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(Json::parse(sent.back().body.toStdString()), (Json{{"name", "Dusk pass"}}));
  const auto* s = state(id).as<take_state::Synced>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->data.name, "Dusk pass");
  EXPECT_EQ(test::takeSource(state(id)), "network");
  // What the service answered is what a later load from the cache shows.
  ASSERT_TRUE(cached(id));
  EXPECT_EQ(Take::fromJson(Json::parse(cached(id)->data)), s->data);
  EXPECT_EQ(cached(id)->updatedAt, s->data.updatedAt);
  EXPECT_TRUE(logged("FINER take_state_controller: done renaming t-7101"));

  const TakeState shown = state(id);
  EXPECT_ANY_THROW(fakes::runTask(holder(7999).renameTake("Nobody's")));
  EXPECT_EQ(state(id), shown);
  EXPECT_TRUE(state(7999).is<take_state::NotSynced>());
}

TEST_F(TakeFetch, ClearingTheDependencyFolderStartsEveryTakeHolderAgain) {
  const std::int64_t id = test::kCourtyardTake;
  fakes::runTask(holder(id).fetchLatestData());
  fakes::runTask(holder(id + 1).fetchLatestData());
  ASSERT_TRUE(state(id).is<take_state::Synced>());
  c->notifier(depsFolderGenerationProvider).bump();
  f.pump(2);
  EXPECT_EQ(state(id), TakeState::notSynced());
  EXPECT_EQ(state(id + 1), TakeState::notSynced());
  // The cached copies stay; the next load shows them.
  holder(id).load(LoadBehaviourCacheFirstNetworkFallback{.feedDataSource = DataSource::Link});
  ASSERT_TRUE(settle());
  EXPECT_EQ(test::takeSource(state(id)), "cache");
}

}  // namespace
