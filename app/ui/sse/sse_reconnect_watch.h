#pragma once

// Each final failure of an event stream, as it happens. The listener is told of changes only (a
// failure found when it begins is not one), and it stays with the handle when the holder is
// replaced (a new workspace, a new sign-in, the reconnect itself).

#include <functional>
#include <utility>

#include "app/state/common/sse_state.h"
#include "app/state/container.h"

namespace vorlane {

inline bool isFinalSseFailure(const SSEState& state) {
  const auto* error = state.as<sse_state::Error>();
  return error && error->maxAttemptsReached;
}

template <class P>
[[nodiscard]] state::Subscription watchFinalSseFailures(state::Container& container, const P& handle,
                                                        std::function<void()> onFinalFailure) {
  return container.listen(handle, [onFinalFailure = std::move(onFinalFailure)](const SSEState&, const SSEState& next) {
    if (isFinalSseFailure(next)) onFinalFailure();
  });
}

}  // namespace vorlane
