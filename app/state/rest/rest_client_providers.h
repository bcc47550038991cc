#pragma once

// The handles of the five REST service clients, each made once on first use and kept for the run,
// and of what they are made with (tests override these).

#include <QUrl>

#include <memory>

#include "app/rest/api_client.h"
#include "app/rest/composable_api_client.h"
#include "app/rest/creator_api_client.h"
#include "app/rest/iap_api_client.h"
#include "app/rest/id_token_source.h"
#include "app/rest/render_api_client.h"
#include "app/rest/workspace_api_client.h"
#include "app/state/container.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/identity_service_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/rest/correlation_id_provider.h"
#include "app/state/rest/identity_id_token_source.h"

namespace vorlane {

// The signed-in user's ID token for the REST clients, from the sign-in service.
extern const state::Provider<std::shared_ptr<IdTokenSource>> restIdTokenSourceProvider;

extern const state::Provider<RestTimeouts> restTimeoutsProvider;

namespace rest_providers {
inline QUrl restServiceBaseUrl(state::Ref& ref) { return ref.read(serviceConfigProvider).restUrl; }

template <typename Client>
std::shared_ptr<Client> makeRestClient(state::Ref& ref, const state::Provider<QUrl>& endpoint) {
  ApiClientOptions options;
  options.baseUrl = ref.read(endpoint);
  // Watched: a new sign-in renews the id, and the clients with it.
  options.correlationId = ref.watch(sseCorrelationIdProvider);
  options.tokenSource = ref.read(restIdTokenSourceProvider);
  options.delay = ref.read(delayProvider);
  options.timeouts = ref.read(restTimeoutsProvider);
  return std::make_shared<Client>(std::move(options));
}
}  // namespace rest_providers

// All five give the REST service's one base address; the paths tell the services apart.
extern const state::Provider<QUrl> creatorApiEndpointProvider;
extern const state::Provider<QUrl> workspaceApiEndpointProvider;
extern const state::Provider<QUrl> composableApiEndpointProvider;
extern const state::Provider<QUrl> renderApiEndpointProvider;
extern const state::Provider<QUrl> iapApiEndpointProvider;

extern const state::Provider<std::shared_ptr<CreatorApiClient>> creatorApiClientProvider;
extern const state::Provider<std::shared_ptr<WorkspaceApiClient>> workspaceApiClientProvider;
extern const state::Provider<std::shared_ptr<ComposableApiClient>> composableApiClientProvider;
extern const state::Provider<std::shared_ptr<RenderApiClient>> renderApiClientProvider;
extern const state::Provider<std::shared_ptr<IapApiClient>> iapApiClientProvider;

}  // namespace vorlane
