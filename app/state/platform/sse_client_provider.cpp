/*
 * Provides a maker rather than a client: each call gives a new QtSseClient, and they share the
 * delay read when the provider is built.
 */
#include "app/state/platform/sse_client_provider.h"

namespace vorlane {

const state::Provider<SseClientFactory> sseClientFactoryProvider(
    "sseClientFactoryProvider",
    [](state::Ref& ref) -> SseClientFactory {
      std::shared_ptr<Delay> delay = ref.read(delayProvider);
      return [delay]() -> std::unique_ptr<SseClient> { return std::make_unique<QtSseClient>(delay); };
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
