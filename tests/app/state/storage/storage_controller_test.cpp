/*
 * Checks the holders that publish how much space the dependency folder and the stored query
 * records take, the clears that empty them, and the clear of the local cache database. The Storage
 * fixture swaps in a temporary path and an in-memory repository, and collects the text of the
 * states a holder publishes, so most tests compare an exact sequence. A test subscribes first,
 * runs the event loop until the size is loaded, then clears and compares again. Where the order of
 * overlapping work matters, a gate holds a coroutine until the test resumes it by hand.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <coroutine>
#include <filesystem>
#include <stdexcept>

#include "app/platform/preferences_store.h"
#include "app/state/await_async.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/storage/clear_local_cache.h"
#include "app/state/storage/deps_folder_generation.h"
#include "app/state/storage/deps_storage_controller.h"
#include "app/state/storage/network_storage_controller.h"
#include "app/state/storage/storage_repository_provider.h"
#include "app/utils/async.h"
#include "app/utils/text_form.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/memory_storage_repository.h"
#include "tests/support/run_task.h"
#include "tests/support/test_files.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

// The parent folder must exist already, since opening a QFile creates no directories. A failed
// ASSERT leaves only this helper; the calling test goes on.
void write(const QString& path, qint64 bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(bytes, 'x'));
}

// A box whose clear fails as often as asked.
class FlakyRepository final : public StorageRepository {
 public:
  std::vector<std::string> graphqlKeys() const override { return inner.graphqlKeys(); }
  Json graphqlRecord(const std::string& key) const override { return inner.graphqlRecord(key); }
  const Json* findGraphqlRecord(const std::string& key) const override { return inner.findGraphqlRecord(key); }
  void putGraphqlRecord(const std::string& key, Json record) override {
    inner.putGraphqlRecord(key, std::move(record));
  }
  // Counts down before throwing, so failures = 1 refuses one clear and lets the next through. A
  // refused clear does not reach inner, which keeps its records.
  QCoro::Task<> clearAllBoxes() override {
    if (failures > 0) {
      --failures;
      throw std::runtime_error("box is locked");
    }
    co_await inner.clearAllBoxes();
  }
  MemoryStorageRepository inner;
  int failures = 0;
};

// A holder that relies on the dependency folder's contents.
int builds = 0;
struct CountingHolder final : state::StateHolder<int> {
  // The family argument is ignored; it only tells one holder of the family from another.
  explicit CountingHolder(const int&) {}
  int build() override {
    // Ties this holder to the folder. Without it a clear would give no reason to build again, and
    // the number would stay the same.
    watchDepsFolder(ref());
    return ++builds;
  }
};
const state::NotifierFamily<CountingHolder, int> versionHoldersFamily("versionHoldersFamily");

// Members are initialised in the order they are declared, so dir has to stay above deps, which is
// made from its path. Only the name is formed here: the deps folder does not exist until a test
// creates it.
struct Storage : ::testing::Test {
  QTemporaryDir dir;
  QString deps = dir.filePath("deps");
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<FlakyRepository> box = std::make_shared<FlakyRepository>();
  std::unique_ptr<state::Container> c;
  std::vector<std::string> seen;

  void SetUp() override {
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(depsPathProvider, deps),
        state::Override{&storageRepositoryProvider,
                        [this](const state::ArgBase*) -> std::unique_ptr<state::HolderBase> {
                          // The lambda keeps its own shared pointer to the fake, so a test can go
                          // on changing box->failures or its records and the holder sees the
                          // change.
                          return std::make_unique<state::AsyncValueHolder<std::shared_ptr<StorageRepository>>>(
                              [repo = box](state::Ref&) -> QCoro::Task<std::shared_ptr<StorageRepository>> {
                                co_return std::shared_ptr<StorageRepository>(repo);
                              });
                        }}});
  }

  // Records changes only: the uninitialized state a holder starts in does not appear in seen. The
  // caller must keep the returned subscription for as long as it wants states recorded.
  template <typename P>
  state::Subscription watchStates(const P& provider) {
    return c->listen(provider,
                     [this](const StorageState&, const StorageState& next) { seen.push_back(next.toString()); });
  }
  // Returns at once if the state is already loaded, so after a clear it says something only
  // because the clear has moved the state on. A timeout ends this helper, not the test.
  template <typename P>
  void waitLoaded(const P& provider) {
    ASSERT_TRUE(fakes::processEventsUntil([&] { return c->read(provider).template is<StorageStateLoaded>(); }));
  }
  // Dereferences the loaded alternative, so call it only after waitLoaded.
  template <typename P>
  double size(const P& provider) {
    return c->read(provider).template as<StorageStateLoaded>()->size;
  }
};

TEST(StorageStateText, Forms) {
  EXPECT_EQ(StorageState().toString(), "StorageState.uninitialized()");
  EXPECT_EQ(StorageState(StorageStateLoaded{3.0}).toString(), "StorageState.loaded(size: 3.0)");
  // A few bytes or a huge folder still print in decimals.
  const std::pair<double, const char*> sizes[] = {{1.0 / 1048576.0, "9.5367431640625e-7"},
                                                  {2.0 / 1048576.0, "0.0000019073486328125"},
                                                  {0.000001, "0.000001"},
                                                  {1e16, "10000000000000000.0"},
                                                  {1e21, "1e+21"}};
  // The sizes lie on both sides of the switch to exponent form. One byte is 1/1048576, about
  // 9.5e-7, and gets an exponent; two bytes, about 1.9e-6, are written out. At the top, 1e16 is
  // written out with ".0" while 1e21 is not.
  for (const auto& [size, text] : sizes) {
    EXPECT_EQ(StorageState(StorageStateLoaded{size}).toString(),
              std::string("StorageState.loaded(size: ") + text + ")");
  }
  EXPECT_EQ(StorageState(StorageStateError{}).toString(), "StorageState.error(error: Error getting storage sizes)");
  // Two states built separately must be equal, as this alternative is compared by kind and not by
  // identity.
  EXPECT_EQ(StorageState(StorageStateClearing{}), StorageState(StorageStateClearing{}));
}

TEST_F(Storage, DepsSizeInMbAndMissingFolderIsZero) {
  {
    auto sub = watchStates(depsStorageControllerProvider);
    // Subscribing does not measure on the spot; the state moves on once the event loop runs.
    EXPECT_TRUE(c->read(depsStorageControllerProvider).is<StorageStateUninitialized>());
    waitLoaded(depsStorageControllerProvider);
    EXPECT_EQ(size(depsStorageControllerProvider), 0.0);
    EXPECT_EQ(seen, (std::vector<std::string>{"StorageState.loading()", "StorageState.loaded(size: 0.0)"}));
  }
  // The subscription ended with the block above, so this drops the holder. The next listen then
  // builds a new one that measures from the start instead of showing the old 0.0.
  c->collectUnobserved();
  EXPECT_FALSE(c->exists(depsStorageControllerProvider));

  QDir().mkpath(deps + "/abc/frames");
  write(deps + "/abc/frames/1.exr", 2097152);
  write(deps + "/one.glb", 1048576);
  auto sub = watchStates(depsStorageControllerProvider);
  waitLoaded(depsStorageControllerProvider);
  // 2097152 bytes two folders down plus 1048576 at the top make 3145728, which is 3.0 MB, so
  // nested files are counted.
  EXPECT_DOUBLE_EQ(size(depsStorageControllerProvider), 3.0);
}

// A folder that cannot be read leaves the size unknown (an error, shown as "-"), never the sum of
// what could be read, nor 0. Once it is gone, the size is known again.
TEST_F(Storage, DepsSizeWithAFolderThatCannotBeReadIsUnknown) {
  QDir().mkpath(deps);
  write(deps + "/one.glb", 1048576);
  fakes::makeUnreadableFolder(deps + "/unpacked");
  {
    auto sub = watchStates(depsStorageControllerProvider);
    ASSERT_TRUE(
        fakes::processEventsUntil([&] { return c->read(depsStorageControllerProvider).is<StorageStateError>(); }));
    // The readable one.glb alone would give 1.0, so a partial sum would show up here as a loaded
    // state.
    EXPECT_EQ(seen, (std::vector<std::string>{"StorageState.loading()",
                                              "StorageState.error(error: Error getting storage sizes)"}));
  }
  c->collectUnobserved();
  fs::remove_all((deps + "/unpacked").toStdString());
  auto sub = watchStates(depsStorageControllerProvider);
  waitLoaded(depsStorageControllerProvider);
  EXPECT_DOUBLE_EQ(size(depsStorageControllerProvider), 1.0);
}

TEST_F(Storage, ClearingDepsRemovesLinksNotTargetsAndRestartsDependentHolders) {
  QDir().mkpath(deps + "/unpacked/sub");
  write(deps + "/unpacked/sub/f", 10);
  write(deps + "/a.glb", 1048576);
  const QString outside = dir.filePath("outside");
  QDir().mkpath(outside);
  write(outside + "/keep.blend", 5);
  // One link points to a folder and one, deeper down, to a file. A delete that followed either
  // would reach keep.blend.
  fs::create_directory_symlink(outside.toStdString(), (deps + "/link").toStdString());
  fs::create_symlink((outside + "/keep.blend").toStdString(), (deps + "/unpacked/filelink").toStdString());

  // The subscription keeps the holder observed through the clear.
  auto member = c->listen(versionHoldersFamily(7), [](const int&, const int&) {});
  const int before = c->read(versionHoldersFamily(7));

  auto sub = watchStates(depsStorageControllerProvider);
  waitLoaded(depsStorageControllerProvider);
  seen.clear();
  // No wait follows, so the task itself has to end with the new size already published.
  fakes::runTask(c->notifier(depsStorageControllerProvider).clearStorage());

  EXPECT_EQ(seen, (std::vector<std::string>{"StorageState.clearing()", "StorageState.loading()",
                                            "StorageState.loaded(size: 0.0)"}));
  EXPECT_TRUE(QDir(deps).exists());
  // Hidden and System widen the check to entries the default filter passes over, such as dot
  // files.
  EXPECT_TRUE(QDir(deps).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
  EXPECT_TRUE(QFile::exists(outside + "/keep.blend"));
  // The build counter is shared by the whole process, so the value is compared with the earlier
  // one and not with a fixed number.
  EXPECT_GT(c->read(versionHoldersFamily(7)), before);
  EXPECT_EQ(c->read(depsFolderGenerationProvider), 1u);
  EXPECT_TRUE(crashes->captured.empty());
}

TEST_F(Storage, QueryCacheEstimateAndClear) {
  EXPECT_EQ(queryCacheRecordText(Json::parse(R"({"a":"x","n":{"b":[1,"y",true,null]},"f":1.5})")),
            "{a: x, n: {b: [1, y, true, null]}, f: 1.5}");
  // Reals are counted in their text form, not in the JSON writer's.
  const std::pair<const char*, const char*> reals[] = {{R"({"r":0.000001})", "{r: 0.000001}"},
                                                       {R"({"r":1e16})", "{r: 10000000000000000.0}"},
                                                       {R"({"r":[2.0,1e-7]})", "{r: [2.0, 1e-7]}"},
                                                       {R"({"r":1e21})", "{r: 1e+21}"}};
  for (const auto& [json, text] : reals) EXPECT_EQ(queryCacheRecordText(Json::parse(json)), text) << json;
  box->putGraphqlRecord("k1", Json{{"t", std::string(1048571, 'z')}});  // {t: ...} adds 5 characters
  box->putGraphqlRecord("k2", Json{{"t", "é"}});                        // 6 characters: é is one
  auto sub = watchStates(networkStorageControllerProvider);
  waitLoaded(networkStorageControllerProvider);
  // The text is counted in characters: UTF-8 bytes would give 7 for the second record, as é takes
  // two. The keys k1 and k2 add nothing.
  EXPECT_DOUBLE_EQ(size(networkStorageControllerProvider), (1048576.0 + 6) / 1048576.0);

  seen.clear();
  fakes::runTask(c->notifier(networkStorageControllerProvider).clearStorage());
  waitLoaded(networkStorageControllerProvider);
  EXPECT_TRUE(box->graphqlKeys().empty());
  EXPECT_EQ(seen, (std::vector<std::string>{"StorageState.clearing()", "StorageState.loading()",
                                            "StorageState.loaded(size: 0.0)"}));
}

TEST_F(Storage, FailedClearShowsErrorThenMeasuresAgain) {
  box->putGraphqlRecord("k", Json{{"a", "b"}});
  box->failures = 1;
  auto sub = watchStates(networkStorageControllerProvider);
  waitLoaded(networkStorageControllerProvider);
  seen.clear();
  fakes::runTask(c->notifier(networkStorageControllerProvider).clearStorage());
  waitLoaded(networkStorageControllerProvider);
  // The record survives the refused clear, and {a: b} is 6 characters, so the second measurement
  // gives 6 / 1048576 and not 0.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "StorageState.clearing()", "StorageState.error(error: Error getting storage sizes)",
                      "StorageState.loading()", "StorageState.loaded(size: " + text::of(6 / 1048576.0) + ")"}));
  // The exception does not come out of runTask. Its own text goes to the crash reporter, once,
  // while the published state carries the general message.
  ASSERT_EQ(crashes->captured.size(), 1u);
  EXPECT_EQ(crashes->captured[0].message, "box is locked");
  EXPECT_EQ(box->graphqlKeys().size(), 1u);
}

// A size that arrives when the test opens it, standing in for a slow walk on a worker.
struct SizeGate {
  // Null unless a coroutine is suspended here. There is room for one: a second waiter would
  // overwrite the first, which could then not be resumed.
  std::coroutine_handle<> waiting;
  double size = 0;
  // The awaiter may be copied on its way into the coroutine: it points at the gate.
  struct Awaiter {
    SizeGate* gate;
    // Suspends every time, even if a size was set before, so each wait needs an open that comes
    // after it.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { gate->waiting = h; }
    double await_resume() const noexcept { return gate->size; }
  };
  Awaiter wait() { return Awaiter{this}; }
  // Call it only once a coroutine is waiting, since resuming a null handle is undefined. The size
  // is stored first because resume runs the coroutine inside this call, and it reads the size
  // straight away.
  void open(double s) {
    size = s;
    // The handle is taken out before resuming, so the gate holds no stale handle while the
    // coroutine runs on, possibly to its end.
    std::exchange(waiting, {}).resume();
  }
};

class GatedStorageController final : public BaseStorageController {
 public:
  // Nothing is deleted here: only the order matters, the clearing state first and then a new
  // measurement with its own gate.
  QCoro::Task<> clearStorage() override {
    beginClear();
    co_await measure();
  }
  // One gate for each measurement, in the order they started.
  std::vector<std::shared_ptr<SizeGate>> gates;

 protected:
  QCoro::Task<double> computeSize() override {
    // Shared between the list and the coroutine, so the gate's address stays valid when the list
    // grows while an earlier measurement is still waiting.
    auto gate = std::make_shared<SizeGate>();
    gates.push_back(gate);
    co_return co_await gate->wait();
  }
};
const state::NotifierProvider<GatedStorageController> gatedStorageProvider("gatedStorageProvider");

// A measurement still walking when a clear starts never publishes the size from before the clear,
// whether it ends before or after the new measurement.
TEST_F(Storage, MeasurementOvertakenByAClearIsDropped) {
  for (const bool oldEndsFirst : {true, false}) {
    SCOPED_TRACE(oldEndsFirst);
    seen.clear();
    // Drops the holder of the previous round, so that the new one starts with no gates and the
    // count below begins at 1.
    c->collectUnobserved();
    auto sub = watchStates(gatedStorageProvider);
    auto& holder = c->notifier(gatedStorageProvider);
    ASSERT_TRUE(fakes::processEventsUntil([&] { return holder.gates.size() == 1; }));
    launch(holder.clearStorage(), "clear");
    // Checked without running the event loop: launch has already carried the clear as far as its
    // own gate.
    ASSERT_EQ(holder.gates.size(), 2u);
    auto before = holder.gates[0], after = holder.gates[1];
    if (oldEndsFirst) before->open(5.0);
    after->open(0.0);
    if (!oldEndsFirst) before->open(5.0);
    // The same sequence is expected in both rounds. The 5.0 of the first measurement must not
    // appear, neither between loading and loaded nor after the final 0.0.
    EXPECT_EQ(seen, (std::vector<std::string>{"StorageState.loading()", "StorageState.clearing()",
                                              "StorageState.loading()", "StorageState.loaded(size: 0.0)"}));
  }
}

// The real query-cache holder: its first measurement waits for the box to open, a clear is asked
// for meanwhile, and both resume together.
TEST_F(Storage, QueryCacheMeasurementWaitingForTheBoxDoesNotOutliveAClear) {
  box->putGraphqlRecord("k", Json{{"a", "b"}});
  SizeGate boxOpens;
  // Replaces the container from SetUp with one whose repository stays pending, so the measurement
  // and the clear both have to wait for it.
  c = std::make_unique<state::Container>(std::vector<state::Override>{state::Override{
      &storageRepositoryProvider, [&](const state::ArgBase*) -> std::unique_ptr<state::HolderBase> {
        return std::make_unique<state::AsyncValueHolder<std::shared_ptr<StorageRepository>>>(
            [&](state::Ref&) -> QCoro::Task<std::shared_ptr<StorageRepository>> {
              co_await boxOpens.wait();
              co_return std::shared_ptr<StorageRepository>(box);  // a copy: co_return moves from lvalues
            });
      }}});
  auto sub = watchStates(networkStorageControllerProvider);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !seen.empty(); }));
  // The provider must have reached the gate before it is opened; otherwise there would be no
  // handle to resume.
  ASSERT_TRUE(boxOpens.waiting);
  launch(c->notifier(networkStorageControllerProvider).clearStorage(), "clear");
  // The value is ignored: the provider only waits for the gate and discards what it returns.
  boxOpens.open(0);
  waitLoaded(networkStorageControllerProvider);
  // A late first measurement would show here as the 6 characters of {a: b}, or as one more loaded
  // state.
  EXPECT_EQ(seen, (std::vector<std::string>{"StorageState.loading()", "StorageState.clearing()",
                                            "StorageState.loading()", "StorageState.loaded(size: 0.0)"}));
  EXPECT_TRUE(box->graphqlKeys().empty());
}

TEST(LocalCacheClear, EmptiesEveryCollectionOfTheOpenDatabaseWhichStaysUsable) {
  QTemporaryDir dir;
  state::Container c({state::overrideWithValue(localDatabaseDirectoryProvider, dir.path()),
                      state::overrideWithValue(preferencesProvider,
                                               std::shared_ptr<PreferencesStore>(
                                                   std::make_shared<QtPreferencesStore>(dir.filePath("p.ini"))))});
  auto db = fakes::runTask(state::awaitData(c, cacheDatabaseProvider));
  db->writeTxn([&] {
    db->creatorFullWrappers().put({.id = 1, .uid = "cr_1", .username = "one", .data = "{}", .firebaseUid = "fb-1"});
    db->workspaceWrappers().put({.id = 5, .uid = "ws_5", .name = "Five", .ownerId = 1, .data = "{}"});
    db->composableWrappers().put({.id = 2, .uid = "cp_2", .name = "Two", .data = "{}"});
    db->composableVersionWrappers().put({.id = 3, .uid = "cv_3", .data = "{}"});
    db->takeWrappers().put({.id = 4, .uid = "tk_4", .data = R"({"status":{"status_type":"DefaultTakeStatus"}})"});
    db->renderWrappers().put({.id = 6, .uid = "rd_6", .data = R"({"status":{"status_type":"QueuedRenderStatus"}})"});
  });
  // A second connection to the same file, so the counts come from what was really committed and
  // not from the object under test.
  SQLite::Database raw(db->filePath().toStdString(), SQLite::OPEN_READWRITE);
  raw.exec(R"(INSERT INTO CreatorWrapper (id, uid, username, data) VALUES (7, 'cr_7', 'seven', '{}'))");
  auto rowsLeft = [&] {
    std::int64_t rows = 0;
    // The table names come from the database itself, so a collection added later is counted too,
    // though it proves nothing until a row is put in it.
    for (auto name : db->collectionNames()) {
      rows += raw.execAndGet("SELECT COUNT(*) FROM \"" + std::string(name) + "\"").getInt64();
    }
    return rows;
  };
  // Six records written through the collections and one by raw SQL. This confirms that there is
  // something to delete before the clears are judged.
  ASSERT_EQ(rowsLeft(), 7);

  // One transaction: when the last collection refuses, the others keep their records too.
  raw.exec("CREATE TRIGGER refuse BEFORE DELETE ON CreatorFullWrapper BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The trigger is stored in the file's schema, so it also binds the connection that does the
  // clearing. It fires per deleted row, which is why CreatorFullWrapper needs its record.
  EXPECT_ANY_THROW(fakes::runTask(clearLocalCache(c)));
  EXPECT_EQ(rowsLeft(), 7);
  raw.exec("DROP TRIGGER refuse");

  fakes::runTask(clearLocalCache(c));
  EXPECT_EQ(rowsLeft(), 0);
  // Uses the handle opened before the clear and the same id 5, which shows that the tables are
  // still there and the connection is still open.
  db->writeTxn(
      [&] { db->workspaceWrappers().put({.id = 5, .uid = "ws_5", .name = "Five", .ownerId = 1, .data = "{}"}); });
  EXPECT_TRUE(db->workspaceWrappers().get(5));
}

}  // namespace
