/*
 * Builds the GraphQL client from the sign-in state, the endpoint and a cache kept in the storage
 * repository. clientProvider watches the sign-in, wraps the HTTP link in one that asks for tokens,
 * and awaits cacheProvider. cacheProvider only listens to the sign-in: it empties the stored boxes
 * when a session ends but is not rebuilt for it.
 */
#include "app/state/graphql/graphql_providers.h"

#include "app/state/auth/auth_controller.h"
#include "app/state/await_async.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/storage/storage_repository_provider.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace graphql_providers {
namespace {

Logger& logger() { return Logger::get("graphql_providers"); }

QCoro::Task<std::optional<QString>> idTokenOf(IdentityUserPtr user, bool forceRefresh) {
  // Without an authorizing user the answer is an empty optional, not an empty token.
  if (!user) co_return std::nullopt;
  QString token = co_await user->idToken(forceRefresh);
  co_return std::optional<QString>(token);
}

// The state captured now: the token goes out only in the states whose user authorizes requests.
api::TokenSource tokenSourceOf(const AuthState& auth) {
  IdentityUserPtr user = auth.authorizingUser();
  // The lambda holds the user, so a token asked for later still belongs to the sign-in state the
  // client was built for.
  return [user](bool forceRefresh) { return idTokenOf(user, forceRefresh); };
}

QCoro::Task<> clearGraphqlBoxOnSignOut(state::Container* container) {
  logger().info("signed out: clearing the graphql cache");
  // The container must outlive this task, which is launched and not awaited.
  auto storage = co_await state::awaitData(*container, storageRepositoryProvider);
  co_await storage->clearAllBoxes();
}

}  // namespace
}  // namespace graphql_providers

// Starts the clearing and returns; the boxes may still hold records at that moment.
void StorageCacheStore::clear() { launch(storage_->clearAllBoxes(), "graphql cache clear"); }

const state::Provider<QUrl> graphqlEndpointProvider(
    "graphqlEndpointProvider", [](state::Ref& ref) { return ref.watch(serviceConfigProvider).graphqlUrl; },
    state::Lifetime::KeepAlive);

const state::AsyncProvider<std::shared_ptr<api::NormalizedCache>> cacheProvider(
    "cacheProvider",
    [](state::Ref& ref) -> QCoro::Task<std::shared_ptr<api::NormalizedCache>> {
      state::Container& container = ref.container();
      // Signing out empties the cache, so that the next account is never shown the last one's pages.
      ref.listen(authProvider, [&container](const AuthState& previous, const AuthState& next) {
        // Only the end of a session counts: logged in to logged out clears, while Uninitialized to
        // logged out, as on a start without an account, leaves the boxes as they are.
        if (!next.isLoggedOut() || previous.isLoggedOut() || previous.is<auth_state::Uninitialized>()) return;
        launch(graphql_providers::clearGraphqlBoxOnSignOut(&container), "graphql cache clear at sign-out");
      });
      auto storage = co_await state::awaitData(container, storageRepositoryProvider);
      co_return std::make_shared<api::NormalizedCache>(std::make_shared<StorageCacheStore>(storage));
    },
    state::Lifetime::KeepAlive);

const state::AsyncProvider<std::shared_ptr<api::GraphqlClient>> clientProvider(
    "clientProvider",
    [](state::Ref& ref) -> QCoro::Task<std::shared_ptr<api::GraphqlClient>> {
      Logger& log = graphql_providers::logger();
      log.fine("building gql client");
      const AuthState auth = ref.watch(authProvider);
      // The value is dropped here: the watch makes the client depend on the cache, whose finished
      // object is awaited below.
      ref.watch(cacheProvider);
      log.finer("generating link " + auth.variantName());
      auto http = std::make_shared<api::HttpLink>(ref.read(graphqlEndpointProvider));
      auto link = std::make_shared<api::AuthLink>(graphql_providers::tokenSourceOf(auth), std::move(http));
      log.finer("link generated");
      state::Container& container = ref.container();
      auto cache = co_await state::awaitData(container, cacheProvider);
      co_return std::make_shared<api::GraphqlClient>(std::move(link), std::move(cache));
    },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
