/*
 * Binds the clock and the delay to real time; they are separate providers, so one can be replaced
 * without the other.
 */
#include "app/state/platform/clock_providers.h"

namespace vorlane {

const state::Provider<std::shared_ptr<Clock>> clockProvider(
    "clockProvider", [](state::Ref&) -> std::shared_ptr<Clock> { return std::make_shared<SystemClock>(); },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<Delay>> delayProvider(
    "delayProvider", [](state::Ref&) -> std::shared_ptr<Delay> { return std::make_shared<TimerDelay>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
