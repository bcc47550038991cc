#include "app/state/takes/take_reader.h"

#include "app/state/takes/take_state_controller.h"

namespace vorlane {

namespace {

// The take holder's answer: its shown record, else the cached copy, else the service's.
QCoro::Task<Take> readTakeThroughHolder(state::Container& container, std::int64_t takeId) {
  Take take = co_await container.notifier(takeStateControllerProvider(takeId)).getData();
  co_return take;
}

}  // namespace

const state::Provider<TakeReader> takeReaderProvider(
    "takeReaderProvider", [](state::Ref&) -> TakeReader { return readTakeThroughHolder; }, state::Lifetime::KeepAlive);

}  // namespace vorlane
