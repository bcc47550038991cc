/*
 * Wires the REST clients from their parts. Each client handle passes its own endpoint handle to
 * makeRestClient, which reads the address, token source, delay and timeouts but watches the
 * correlation id. A new id therefore makes new clients, while the endpoints, the token source and
 * the timeouts stay as they are.
 */
#include "app/state/rest/rest_client_providers.h"

namespace vorlane {

// The identity service is read, not watched. A new sign-in needs no new source, since idToken()
// asks for the current user on every call.
const state::Provider<std::shared_ptr<IdTokenSource>> restIdTokenSourceProvider(
    "restIdTokenSourceProvider",
    [](state::Ref& ref) -> std::shared_ptr<IdTokenSource> {
      return std::make_shared<IdentityIdTokenSource>(ref.read(identityServiceProvider));
    },
    state::Lifetime::KeepAlive);

// Default-constructed timeouts. An override reaches a client when makeRestClient next builds it.
const state::Provider<RestTimeouts> restTimeoutsProvider(
    "restTimeoutsProvider", [](state::Ref&) { return RestTimeouts{}; }, state::Lifetime::KeepAlive);

// The endpoints share one function but are separate handles, so that one service can be pointed at
// another address without moving the others.
const state::Provider<QUrl> creatorApiEndpointProvider("creatorApiEndpointProvider", rest_providers::restServiceBaseUrl,
                                                       state::Lifetime::KeepAlive);

const state::Provider<QUrl> workspaceApiEndpointProvider("workspaceApiEndpointProvider",
                                                         rest_providers::restServiceBaseUrl,
                                                         state::Lifetime::KeepAlive);

const state::Provider<QUrl> composableApiEndpointProvider("composableApiEndpointProvider",
                                                          rest_providers::restServiceBaseUrl,
                                                          state::Lifetime::KeepAlive);

const state::Provider<QUrl> renderApiEndpointProvider("renderApiEndpointProvider", rest_providers::restServiceBaseUrl,
                                                      state::Lifetime::KeepAlive);

const state::Provider<QUrl> iapApiEndpointProvider("iapApiEndpointProvider", rest_providers::restServiceBaseUrl,
                                                   state::Lifetime::KeepAlive);

// The endpoint is read once per build: a changed address alone does not rebuild this client, but
// the next correlation id does, and the address is then read again.
const state::Provider<std::shared_ptr<CreatorApiClient>> creatorApiClientProvider(
    "creatorApiClientProvider",
    [](state::Ref& ref) { return rest_providers::makeRestClient<CreatorApiClient>(ref, creatorApiEndpointProvider); },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<WorkspaceApiClient>> workspaceApiClientProvider(
    "workspaceApiClientProvider",
    [](state::Ref& ref) {
      return rest_providers::makeRestClient<WorkspaceApiClient>(ref, workspaceApiEndpointProvider);
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<ComposableApiClient>> composableApiClientProvider(
    "composableApiClientProvider",
    [](state::Ref& ref) {
      return rest_providers::makeRestClient<ComposableApiClient>(ref, composableApiEndpointProvider);
    },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<RenderApiClient>> renderApiClientProvider(
    "renderApiClientProvider",
    [](state::Ref& ref) { return rest_providers::makeRestClient<RenderApiClient>(ref, renderApiEndpointProvider); },
    state::Lifetime::KeepAlive);

const state::Provider<std::shared_ptr<IapApiClient>> iapApiClientProvider(
    "iapApiClientProvider",
    [](state::Ref& ref) { return rest_providers::makeRestClient<IapApiClient>(ref, iapApiEndpointProvider); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
