#pragma once

// The handles of the application's clock and delay: real time, unless a test gives its own.

#include <memory>

#include "app/state/container.h"
#include "app/utils/clock.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<Clock>> clockProvider;

extern const state::Provider<std::shared_ptr<Delay>> delayProvider;

}  // namespace vorlane
