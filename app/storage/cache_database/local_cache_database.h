#pragma once

// The local cache database: the last known server copy of the records the application shows,
// one collection per record kind, in one SQLite file "db" (WAL) of at most 128 MiB. Records are
// rebuilt by parsing their `data` JSON; the other fields are typed copies for lookups.
//
// A new collection is a wrapper (see cache_collection.h), a member here and its accessor, and one
// line in the constructor's registration.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/storage/cache_database/cache_collection.h"
#include "app/storage/cache_database/wrappers/composable_version_wrapper.h"
#include "app/storage/cache_database/wrappers/composable_wrapper.h"
#include "app/storage/cache_database/wrappers/creator_full_wrapper.h"
#include "app/storage/cache_database/wrappers/creator_wrapper.h"
#include "app/storage/cache_database/wrappers/render_wrapper.h"
#include "app/storage/cache_database/wrappers/take_wrapper.h"
#include "app/storage/cache_database/wrappers/workspace_wrapper.h"

namespace vorlane {

class LocalCacheDatabase final : private cache::WriteGate {
 public:
  static constexpr std::int64_t kMaxSizeBytes = 134'217'728;
  static constexpr const char* kName = "db";
  // The version of the SQL tables, kept in the file itself; a stored table lacking columns gains
  // them with their defaults whatever the stored version says.
  static constexpr int kSqlSchemaVersion = 2;

  // Opens (or creates) "db" in the folder, adding what the stored schema lacks. A file that is
  // damaged (not a database, or a damaged schema) is moved aside and a fresh one made; any other
  // failure (locked, unwritable) is raised. `maxSizeBytes` is for tests.
  explicit LocalCacheDatabase(const QString& folder, std::int64_t maxSizeBytes = kMaxSizeBytes);
  ~LocalCacheDatabase() override;
  LocalCacheDatabase(const LocalCacheDatabase&) = delete;
  LocalCacheDatabase& operator=(const LocalCacheDatabase&) = delete;

  cache::CacheCollection<ComposableVersionWrapper>& composableVersionWrappers() { return composableVersions_; }
  cache::CacheCollection<ComposableWrapper>& composableWrappers() { return composables_; }
  cache::CacheCollection<RenderWrapper>& renderWrappers() { return renders_; }
  cache::CacheCollection<TakeWrapper>& takeWrappers() { return takes_; }
  cache::CacheCollection<WorkspaceWrapper>& workspaceWrappers() { return workspaces_; }
  cache::CacheCollection<CreatorFullWrapper>& creatorFullWrappers() { return creatorFull_; }

  // Runs the action's puts and deletes as one transaction: all take effect when it returns, none
  // when it throws (the failure is raised). Transactions never nest. When the size cap refuses a
  // write, the least recently stored records (never the account's) are dropped and the action is
  // run once more.
  void writeTxn(const std::function<void()>& action);
  // Empties every collection in one write transaction; the database stays open.
  void clearAll();

  const QString& filePath() const { return path_; }
  // Where a damaged file found at opening was moved, if one was.
  const std::optional<QString>& movedAsidePath() const { return movedAside_; }
  std::vector<std::string_view> collectionNames() const;

 private:
  bool inWriteTransaction() const override { return writing_; }
  std::int64_t nextStoreOrder() override { return ++storeOrder_; }
  void runTxn(const std::function<void()>& action);
  // Drops the oldest stored rows until about a quarter of the cap is free; false when none could go.
  bool evictLeastRecentlyStored();

  QString path_;
  std::int64_t maxSizeBytes_;
  std::optional<QString> movedAside_;
  std::unique_ptr<SQLite::Database> db_;
  std::unique_ptr<SQLite::Statement> begin_, commit_, rollback_;
  bool writing_ = false;
  std::int64_t storeOrder_ = 0;
  cache::CacheCollection<ComposableVersionWrapper> composableVersions_;
  cache::CacheCollection<ComposableWrapper> composables_;
  cache::CacheCollection<RenderWrapper> renders_;
  cache::CacheCollection<TakeWrapper> takes_;
  cache::CacheCollection<WorkspaceWrapper> workspaces_;
  cache::CacheCollection<CreatorWrapper> creators_;
  cache::CacheCollection<CreatorFullWrapper> creatorFull_;
  std::vector<cache::CollectionBase*> collections_;
};

}  // namespace vorlane
