/*
 * Waits for the shared database handle, which may mean opening it first, then clears it with a
 * plain call.
 */
#include "app/state/storage/clear_local_cache.h"

#include "app/state/await_async.h"
#include "app/state/storage/cache_database_provider.h"

namespace vorlane {

QCoro::Task<> clearLocalCache(state::Container& container) {
  std::shared_ptr<LocalCacheDatabase> database = co_await state::awaitData(container, cacheDatabaseProvider);
  database->clearAll();
}

}  // namespace vorlane
