#pragma once

// The local cache database: the last known server copy of the records the application shows,
// one collection per record kind, in one SQLite file "db" (WAL) of at most 128 MiB. Records are
// rebuilt by parsing their `data` JSON; the other fields are typed copies for lookups.
//
// Live updates come in bursts: their writes may share one transaction, committed on the next turn
// of the loop (or once a burst holds kMaxBurstWrites writes), so that a burst costs one commit.
// Reads on this database see those writes at once; other connections see them once committed,
// and a process killed first loses that burst whole, never part of it.
//
// One thread at a time uses a database: its kept statements and transaction state are unlocked,
// and so is its connection (opened without SQLite's per-call lock).
//
// A new collection is a wrapper (see cache_collection.h), a member here and its accessor, and one
// line in the constructor's registration.

#include <QString>
#include <QTimer>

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
  // A burst commits once it holds this many writes, so that it holds the write lock briefly.
  static constexpr int kMaxBurstWrites = 256;
  // How long a write waits for another connection's transaction (another container on the file).
  static constexpr int kBusyTimeoutMs = 2000;

  enum class Commit {
    now,        // before writeTxn returns, with any open burst before it
    endOfTurn,  // with the other burst writes of this turn of the loop
  };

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
  // run once more. With Commit::endOfTurn the transaction joins the open burst (as a savepoint:
  // a failure undoes its own writes only) and is committed with it.
  void writeTxn(const std::function<void()>& action, Commit commit = Commit::now);
  // Commits the open burst now, if there is one; a failure is raised and the burst undone.
  void flush();
  // Writes of the open burst, not yet committed.
  int burstWrites() const { return burstWrites_; }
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
  void runInBurst(const std::function<void()>& action);
  void endTxn(bool commit);
  // Drops the oldest stored rows until about a quarter of the cap is free; false when none could go.
  bool evictLeastRecentlyStored();
  // Whether a full write met the disk's end before the size cap: then no record is dropped.
  bool diskIsTheLimit() const;

  QString path_;
  std::int64_t maxSizeBytes_;
  std::optional<QString> movedAside_;
  std::unique_ptr<SQLite::Database> db_;
  std::unique_ptr<SQLite::Statement> begin_, commit_, rollback_;
  std::unique_ptr<SQLite::Statement> savepoint_, release_, rollbackTo_;
  bool writing_ = false;
  bool diskFullSaid_ = false;  // said once until a write goes through again
  int burstWrites_ = 0;        // > 0: a burst transaction is open
  QTimer burstTimer_;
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
