/*
 * Reads the database handle as it stands, without waiting for one, and awaits the clearing it
 * starts.
 */
#include "app/state/storage/clear_local_cache_database.h"

#include "app/state/placeholders/local_cache_database.h"

namespace vorlane {

QCoro::Task<> clearLocalCacheDatabase(state::Container& container) {
  const auto database = container.read(localCacheDatabaseProvider);
  if (!database) co_return;
  co_await database->clearAll();
}

}  // namespace vorlane
