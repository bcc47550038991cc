#pragma once

// The handle of the monotonic clock: the steady clock, unless a test gives its own.

#include <memory>

#include "app/state/container.h"
#include "app/utils/monotonic_clock.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<MonotonicClock>> monotonicClockProvider;

}  // namespace vorlane
