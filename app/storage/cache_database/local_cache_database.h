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
#include <vector>

#include "app/storage/cache_database/cache_collection.h"
#include "app/storage/cache_database/wrappers/composable_version_wrapper.h"
#include "app/storage/cache_database/wrappers/composable_wrapper.h"
#include "app/storage/cache_database/wrappers/creator_full_wrapper.h"
#include "app/storage/cache_database/wrappers/workspace_wrapper.h"

namespace vorlane {

class LocalCacheDatabase final : private cache::WriteGate {
 public:
  static constexpr std::int64_t kMaxSizeBytes = 134'217'728;
  static constexpr const char* kName = "db";

  // Opens (or creates) "db" in the folder, adding what the stored schema lacks. Raises on a
  // file that cannot be opened or is not a database.
  explicit LocalCacheDatabase(const QString& folder);
  ~LocalCacheDatabase() override;
  LocalCacheDatabase(const LocalCacheDatabase&) = delete;
  LocalCacheDatabase& operator=(const LocalCacheDatabase&) = delete;

  cache::CacheCollection<ComposableVersionWrapper>& composableVersionWrappers() { return composableVersions_; }
  cache::CacheCollection<ComposableWrapper>& composableWrappers() { return composables_; }
  cache::CacheCollection<CreatorFullWrapper>& creatorFullWrappers() { return creatorFull_; }
  cache::CacheCollection<WorkspaceWrapper>& workspaceWrappers() { return workspaces_; }

  // Runs the action's puts and deletes as one transaction: all take effect when it returns, none
  // when it throws (the failure is raised). Transactions never nest.
  void writeTxn(const std::function<void()>& action);
  // Empties every collection in one write transaction; the database stays open.
  void clearAll();

  const QString& filePath() const { return path_; }

 private:
  bool inWriteTransaction() const override { return writing_; }

  QString path_;
  std::unique_ptr<SQLite::Database> db_;
  bool writing_ = false;
  cache::CacheCollection<CreatorFullWrapper> creatorFull_;
  cache::CacheCollection<WorkspaceWrapper> workspaces_;
  cache::CacheCollection<ComposableVersionWrapper> composableVersions_;
  cache::CacheCollection<ComposableWrapper> composables_;
  std::vector<cache::CollectionBase*> collections_;
};

}  // namespace vorlane
