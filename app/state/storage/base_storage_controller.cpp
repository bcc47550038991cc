/*
 * Drives a storage area through its states: uninitialized, loading, then loaded or error, with
 * clearing in between when it is emptied. Measuring and clearing share one WorkTurns, so starting
 * either makes a running measurement stale.
 */
#include "app/state/storage/base_storage_controller.h"

#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace base_storage {
namespace {
Logger& log() { return Logger::get("storage"); }
}  // namespace
}  // namespace base_storage

StorageState BaseStorageController::build() {
  // Measuring publishes states, which must wait until the holder itself is published.
  later("storage measure", [this] { launch(measure(), "storage measure"); });
  return StorageStateUninitialized{};
}

QCoro::Task<> BaseStorageController::measure() {
  const state::WorkGuard guard = beginTurn(measures_);
  setState(StorageStateLoading{});
  // Starts as the error, so both catch branches need only log; a successful measurement replaces
  // it.
  StorageState next = StorageStateError{};
  try {
    const double size = co_await computeSize();
    next = StorageStateLoaded{size};
  } catch (const std::exception& e) {
    base_storage::log().warning(std::string("measuring storage failed: ") + e.what());
  } catch (...) {
    base_storage::log().warning("measuring storage failed");
  }
  if (guard.stale()) co_return;
  setState(std::move(next));
}

void BaseStorageController::beginClear() {
  measures_.supersede();
  setState(StorageStateClearing{});
}

// Takes an exception_ptr because C++ forbids co_await inside a catch block: the caller stores the
// exception there and awaits this afterwards.
QCoro::Task<> BaseStorageController::failClear(std::exception_ptr error, const char* where) {
  reportUncaught(error, where);
  setState(StorageStateError{});
  co_await measure();
}

}  // namespace vorlane
