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
inline const state::Provider<std::shared_ptr<IdTokenSource>> restIdTokenSourceProvider(
    "restIdTokenSourceProvider",
    [](state::Ref& ref) -> std::shared_ptr<IdTokenSource> {
      return std::make_shared<IdentityIdTokenSource>(ref.read(identityServiceProvider));
    },
    state::Lifetime::KeepAlive);

inline const state::Provider<RestTimeouts> restTimeoutsProvider(
    "restTimeoutsProvider", [](state::Ref&) { return RestTimeouts{}; }, state::Lifetime::KeepAlive);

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
inline const state::Provider<QUrl> creatorApiEndpointProvider("creatorApiEndpointProvider", rest_providers::restServiceBaseUrl,
                                                              state::Lifetime::KeepAlive);
inline const state::Provider<QUrl> workspaceApiEndpointProvider("workspaceApiEndpointProvider",
                                                                rest_providers::restServiceBaseUrl, state::Lifetime::KeepAlive);
inline const state::Provider<QUrl> composableApiEndpointProvider("composableApiEndpointProvider",
                                                                 rest_providers::restServiceBaseUrl, state::Lifetime::KeepAlive);
inline const state::Provider<QUrl> renderApiEndpointProvider("renderApiEndpointProvider", rest_providers::restServiceBaseUrl,
                                                             state::Lifetime::KeepAlive);
inline const state::Provider<QUrl> iapApiEndpointProvider("iapApiEndpointProvider", rest_providers::restServiceBaseUrl,
                                                          state::Lifetime::KeepAlive);

inline const state::Provider<std::shared_ptr<CreatorApiClient>> creatorApiClientProvider(
    "creatorApiClientProvider",
    [](state::Ref& ref) { return rest_providers::makeRestClient<CreatorApiClient>(ref, creatorApiEndpointProvider); },
    state::Lifetime::KeepAlive);
inline const state::Provider<std::shared_ptr<WorkspaceApiClient>> workspaceApiClientProvider(
    "workspaceApiClientProvider",
    [](state::Ref& ref) { return rest_providers::makeRestClient<WorkspaceApiClient>(ref, workspaceApiEndpointProvider); },
    state::Lifetime::KeepAlive);
inline const state::Provider<std::shared_ptr<ComposableApiClient>> composableApiClientProvider(
    "composableApiClientProvider",
    [](state::Ref& ref) { return rest_providers::makeRestClient<ComposableApiClient>(ref, composableApiEndpointProvider); },
    state::Lifetime::KeepAlive);
inline const state::Provider<std::shared_ptr<RenderApiClient>> renderApiClientProvider(
    "renderApiClientProvider",
    [](state::Ref& ref) { return rest_providers::makeRestClient<RenderApiClient>(ref, renderApiEndpointProvider); },
    state::Lifetime::KeepAlive);
inline const state::Provider<std::shared_ptr<IapApiClient>> iapApiClientProvider(
    "iapApiClientProvider", [](state::Ref& ref) { return rest_providers::makeRestClient<IapApiClient>(ref, iapApiEndpointProvider); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
