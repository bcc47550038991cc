// The shared handle of the local cache database.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/platform/preferences_store.h"
#include "app/state/await_async.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/storage/cache_database_provider.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/run_task.h"

using namespace vorlane;

namespace {

// Checks that all readers of the cache database in one container share a single handle, and what
// they get when the file is damaged or its folder cannot be used. Each test works in its own
// temporary folder, with the preferences beside the database folder, because opening also records
// the schema version there. The outcome of the first open, a handle or a failure, holds for later
// readers of that container.
struct CacheDatabaseHandle : ::testing::Test {
  QTemporaryDir dir;
  std::shared_ptr<PreferencesStore> prefs = std::make_shared<QtPreferencesStore>(dir.filePath("p.ini"));
  // Declared after dir and prefs because its overrides are built from them. Members are destroyed
  // in reverse, so the container goes before the folder is removed.
  std::unique_ptr<state::Container> c = std::make_unique<state::Container>(
      std::vector<state::Override>{state::overrideWithValue(localDatabaseDirectoryProvider, dir.filePath("database")),
                                   state::overrideWithValue(preferencesProvider, prefs)});
};

TEST_F(CacheDatabaseHandle, OpensOnceForEveryWaiterAndRecordsTheSchemaVersion) {
  // No recorded version, an older one and a newer one: all three must end up as 4.
  for (std::optional<std::int64_t> stored :
       {std::optional<std::int64_t>(), std::optional<std::int64_t>(3), std::optional<std::int64_t>(9)}) {
    SCOPED_TRACE(stored ? std::to_string(*stored) : "none");
    QDir().mkpath(dir.filePath("database"));
    if (stored) prefs->setInt(kCacheDatabaseVersionKey, *stored);
    c = std::make_unique<state::Container>(
        std::vector<state::Override>{state::overrideWithValue(localDatabaseDirectoryProvider, dir.filePath("database")),
                                     state::overrideWithValue(preferencesProvider, prefs)});
    std::shared_ptr<LocalCacheDatabase> first, second;
    // Container and result are passed as parameters because those are copied into the coroutine's
    // frame, which a lambda's captures are not.
    auto wait = [](state::Container* container, std::shared_ptr<LocalCacheDatabase>* out) -> QCoro::Task<> {
      *out = co_await state::awaitData(*container, cacheDatabaseProvider);
    };
    // A QCoro task starts running when it is called, so both waiters have asked before either is
    // run to its end.
    auto a = wait(c.get(), &first);
    auto b = wait(c.get(), &second);
    fakes::runTask(std::move(a));
    fakes::runTask(std::move(b));
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(prefs->getInt(kCacheDatabaseVersionKey), 4);
    EXPECT_EQ(kCacheDatabaseVersionKey, "vorlane_cache_db_version");
  }
}

TEST_F(CacheDatabaseHandle, ADamagedFileGivesEveryReaderAFreshDatabase) {
  QDir().mkpath(dir.filePath("database"));
  QFile damaged(dir.filePath("database/db"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(QByteArray(4096, '\x07'));
  damaged.close();
  std::shared_ptr<LocalCacheDatabase> first = fakes::runTask(state::awaitData(*c, cacheDatabaseProvider));
  std::shared_ptr<LocalCacheDatabase> second = fakes::runTask(state::awaitData(*c, cacheDatabaseProvider));
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  ASSERT_TRUE(first->movedAsidePath());
  EXPECT_EQ(QFileInfo(*first->movedAsidePath()).size(), 4096);  // kept aside as it was
  EXPECT_EQ(prefs->getInt(kCacheDatabaseVersionKey), 4);
  // Written through one handle and read through the other, to show that the replacement is a
  // working database.
  first->writeTxn([&] { first->workspaceWrappers().put(WorkspaceWrapper{.id = 1, .uid = "ws_1", .data = "{}"}); });
  EXPECT_TRUE(second->workspaceWrappers().get(1));
}

TEST_F(CacheDatabaseHandle, AnUnreachableFolderFailsEveryReaderWithoutARetry) {
  // A plain file takes the folder's name, so the folder cannot be created and no database can be
  // opened in it.
  QFile notAFolder(dir.filePath("database"));
  ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
  notAFolder.write("x");
  notAFolder.close();
  EXPECT_ANY_THROW(fakes::runTask(state::awaitData(*c, cacheDatabaseProvider)));
  // Reachable now, but the failure of this run stands.
  ASSERT_TRUE(QFile::remove(dir.filePath("database")));
  QDir().mkpath(dir.filePath("database"));
  EXPECT_ANY_THROW(fakes::runTask(state::awaitData(*c, cacheDatabaseProvider)));
  EXPECT_FALSE(prefs->getInt(kCacheDatabaseVersionKey));
  EXPECT_FALSE(QFile::exists(dir.filePath("database/db")));
}

}  // namespace
