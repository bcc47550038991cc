#pragma once

// The handles of the application's clock and delay: real time, unless a test gives its own.

#include <memory>

#include "app/state/container.h"
#include "app/utils/clock.h"

namespace vorlane {

inline const state::Provider<std::shared_ptr<Clock>> clockProvider(
    "clockProvider", [](state::Ref&) -> std::shared_ptr<Clock> { return std::make_shared<SystemClock>(); },
    state::Lifetime::KeepAlive);

inline const state::Provider<std::shared_ptr<Delay>> delayProvider(
    "delayProvider", [](state::Ref&) -> std::shared_ptr<Delay> { return std::make_shared<TimerDelay>(); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
