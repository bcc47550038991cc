#pragma once

// How readers outside the take holders (the add-on endpoint's take feed among them) get one
// take's record: the holder's synced record, else the cached copy, else the service's answer.
// Fails when none can be had.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/data_models/takes/take.h"
#include "app/state/container.h"
#include "app/storage/cache_database/wrappers/take_wrapper.h"

namespace vorlane {

using TakeReader = std::function<QCoro::Task<Take>(state::Container&, std::int64_t takeId)>;

extern const state::Provider<TakeReader> takeReaderProvider;

// One take of readCachedTakes: its record, or why it could not be had.
struct CachedTakeRead {
  std::shared_ptr<const Take> take;
  std::exception_ptr failure;
};

// Many takes found in the cache, each as the reader gives it: a take with a holder through the
// reader, every other one from the cached copy given, all of those parsed in one job on a worker.
// In the order given.
QCoro::Task<std::vector<CachedTakeRead>> readCachedTakes(state::Container& container, std::vector<TakeWrapper> cached);

}  // namespace vorlane
