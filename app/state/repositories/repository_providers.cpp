/*
 * Defines the GraphQL repository providers through one shared template. A repository is given a
 * source to call instead of a finished client, so a repository that stays alive awaits the client
 * provider again whenever it calls its source and does not hold on to one client from its
 * construction.
 */
#include "app/state/repositories/repository_providers.h"

#include "app/state/auth/auth_controller.h"
#include "app/state/await_async.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/platform/clock_providers.h"

namespace vorlane {

namespace repository_providers {
namespace {
QCoro::Task<api::GraphqlClientPtr> currentGraphqlClient(state::Container* container) {
  api::GraphqlClientPtr client = co_await state::awaitData(*container, clientProvider);
  co_return client;
}
}  // namespace
}  // namespace repository_providers

// The source captures the container by reference and the coroutine receives its address, so the
// container has to outlive both the source and any call still waiting for a client.
api::ClientSource clientSourceOf(state::Container& container) {
  return [&container] { return repository_providers::currentGraphqlClient(&container); };
}

namespace repository_providers {
namespace {
// Impl has to be constructible from a client source and the delay, and its shared_ptr convertible
// to one of Interface. Readers see just the Interface type.
template <typename Impl, typename Interface>
state::Provider<std::shared_ptr<Interface>> provider(std::string name) {
  return state::Provider<std::shared_ptr<Interface>>(
      std::move(name),
      [](state::Ref& ref) -> std::shared_ptr<Interface> {
        return std::make_shared<Impl>(clientSourceOf(ref.container()), ref.read(delayProvider));
      },
      state::Lifetime::KeepAlive);
}
}  // namespace
}  // namespace repository_providers

const state::Provider<std::shared_ptr<api::ComposableRepository>> composableRepositoryProvider =
    repository_providers::provider<api::ComposableRepositoryImpl, api::ComposableRepository>(
        "composableRepositoryProvider");
const state::Provider<std::shared_ptr<api::RenderRepository>> renderRepositoryProvider =
    repository_providers::provider<api::RenderRepositoryIml, api::RenderRepository>("renderRepositoryProvider");
const state::Provider<std::shared_ptr<api::TakeRepository>> takeRepositoryProvider =
    repository_providers::provider<api::TakeRepositoryImpl, api::TakeRepository>("takeRepositoryProvider");
const state::Provider<std::shared_ptr<api::UploadSlotRepository>> uploadSlotRepositoryProvider =
    repository_providers::provider<api::UploadSlotRepositoryImpl, api::UploadSlotRepository>(
        "uploadSlotRepositoryProvider");
// JobsRepository has no separate interface here, so the same class serves as both template
// arguments.
const state::Provider<std::shared_ptr<api::JobsRepository>> jobsRepositoryProvider =
    repository_providers::provider<api::JobsRepository, api::JobsRepository>("jobsRepositoryProvider");
const state::Provider<std::shared_ptr<api::RemoteConfgRepository>> remoteConfigRepositoryProvider =
    repository_providers::provider<api::RemoteConfgRepositoryImpl, api::RemoteConfgRepository>(
        "remoteConfigRepositoryProvider");
const state::Provider<std::shared_ptr<api::LoginTokenRepository>> loginTokenRepositoryProvider =
    repository_providers::provider<api::LoginTokenRepositoryImpl, api::LoginTokenRepository>(
        "loginTokenRepositoryProvider");

}  // namespace vorlane
