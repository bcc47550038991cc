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

// Many takes found in the cache, each as the reader gives it, in two steps so that a caller can
// parse in the worker job that does the rest of its work: readHeldTakes reads each take that has
// a holder through the reader and leaves every other one empty (no take, no failure);
// parseUnheldTakes then parses the cached copies of those left empty. In the order given; the
// caller's list outlives the wait (it awaits at once).
QCoro::Task<std::vector<CachedTakeRead>> readHeldTakes(state::Container& container,
                                                       const std::vector<TakeWrapper>& cached);
// A plain function, for a worker: `reads` and `cached` are the caller's own.
void parseUnheldTakes(std::vector<CachedTakeRead>& reads, const std::vector<TakeWrapper>& cached);

}  // namespace vorlane
