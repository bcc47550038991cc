/*
 * Provides a function that waits for the local cache database, looks up a take's stored JSON by
 * its id and parses it.
 */
#include "app/state/take/take_reader.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/state/await_async.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/utils/json.h"

namespace vorlane {

namespace {

// Until the take holders answer: the cached copy only.
QCoro::Task<Take> readCachedTake(state::Container& container, std::int64_t takeId) {
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(container, cacheDatabaseProvider);
  std::optional<TakeWrapper> cached = db->takeWrappers().get(takeId);
  // A take missing from the cache is an exception for the caller, not an empty result.
  if (!cached) throw std::runtime_error("take t-" + std::to_string(takeId) + " not cached");
  co_return Take::fromJson(json::parse(cached->data));
}

}  // namespace

const state::Provider<TakeReader> takeReaderProvider(
    "takeReaderProvider", [](state::Ref&) -> TakeReader { return readCachedTake; }, state::Lifetime::KeepAlive);

}  // namespace vorlane
