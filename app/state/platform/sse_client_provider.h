#pragma once

// The handle of the event-stream client maker: clients over Qt's network access on the
// application's delay, unless a test gives others.

#include "app/platform/sse_client.h"
#include "app/state/container.h"
#include "app/state/platform/clock_providers.h"

namespace vorlane {

inline const state::Provider<SseClientFactory> sseClientFactoryProvider(
    "sseClientFactoryProvider",
    [](state::Ref& ref) -> SseClientFactory {
      std::shared_ptr<Delay> delay = ref.read(delayProvider);
      return [delay]() -> std::unique_ptr<SseClient> { return std::make_unique<QtSseClient>(delay); };
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
