#include "app/state/repositories/repository_providers.h"

#include "app/state/await_async.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/platform/clock_providers.h"

namespace vorlane {

namespace {
QCoro::Task<api::GraphqlClientPtr> currentGraphqlClient(state::Container* container) {
  api::GraphqlClientPtr client = co_await state::awaitData(*container, clientProvider);
  co_return client;
}
}  // namespace

api::ClientSource clientSourceOf(state::Container& container) {
  return [&container] { return currentGraphqlClient(&container); };
}

namespace {
template <typename Impl, typename Interface>
state::Provider<std::shared_ptr<Interface>> repositoryProvider(std::string name) {
  return state::Provider<std::shared_ptr<Interface>>(
      std::move(name),
      [](state::Ref& ref) -> std::shared_ptr<Interface> {
        return std::make_shared<Impl>(clientSourceOf(ref.container()), ref.read(delayProvider));
      },
      state::Lifetime::KeepAlive);
}
}  // namespace

const state::Provider<std::shared_ptr<api::ComposableRepository>> composableRepositoryProvider =
    repositoryProvider<api::ComposableRepositoryImpl, api::ComposableRepository>("composableRepositoryProvider");
const state::Provider<std::shared_ptr<api::RenderRepository>> renderRepositoryProvider =
    repositoryProvider<api::RenderRepositoryIml, api::RenderRepository>("renderRepositoryProvider");
const state::Provider<std::shared_ptr<api::TakeRepository>> takeRepositoryProvider =
    repositoryProvider<api::TakeRepositoryImpl, api::TakeRepository>("takeRepositoryProvider");
const state::Provider<std::shared_ptr<api::UploadSlotRepository>> uploadSlotRepositoryProvider =
    repositoryProvider<api::UploadSlotRepositoryImpl, api::UploadSlotRepository>("uploadSlotRepositoryProvider");
const state::Provider<std::shared_ptr<api::JobsRepository>> jobsRepositoryProvider =
    repositoryProvider<api::JobsRepository, api::JobsRepository>("jobsRepositoryProvider");
const state::Provider<std::shared_ptr<api::RemoteConfgRepository>> remoteConfigRepositoryProvider =
    repositoryProvider<api::RemoteConfgRepositoryImpl, api::RemoteConfgRepository>("remoteConfigRepositoryProvider");

}  // namespace vorlane
