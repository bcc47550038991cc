#pragma once

// The handle of the event-stream client maker: clients over Qt's network access on the
// application's delay, unless a test gives others.

#include "app/platform/sse_client.h"
#include "app/state/container.h"
#include "app/state/platform/clock_providers.h"

namespace vorlane {

extern const state::Provider<SseClientFactory> sseClientFactoryProvider;

}  // namespace vorlane
