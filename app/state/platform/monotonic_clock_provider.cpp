/*
 * Binds the monotonic clock to a SteadyClock, apart from clockProvider, so either can be replaced
 * alone.
 */
#include "app/state/platform/monotonic_clock_provider.h"

namespace vorlane {

const state::Provider<std::shared_ptr<MonotonicClock>> monotonicClockProvider(
    "monotonicClockProvider",
    [](state::Ref&) -> std::shared_ptr<MonotonicClock> { return std::make_shared<SteadyClock>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
