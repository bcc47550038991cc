#pragma once

// The handles of the GraphQL repositories: each made once, each reading clientProvider afresh
// for every call.

#include <memory>

#include "app/api/repositories/composable_repository.h"
#include "app/api/repositories/jobs_repository.h"
#include "app/api/repositories/remote_config_repository.h"
#include "app/api/repositories/render_repository.h"
#include "app/api/repositories/take_repository.h"
#include "app/api/repositories/upload_slot_repository.h"
#include "app/state/container.h"

namespace vorlane {

// The client of the moment, awaited through the container.
api::ClientSource clientSourceOf(state::Container& container);

extern const state::Provider<std::shared_ptr<api::ComposableRepository>> composableRepositoryProvider;
extern const state::Provider<std::shared_ptr<api::RenderRepository>> renderRepositoryProvider;
extern const state::Provider<std::shared_ptr<api::TakeRepository>> takeRepositoryProvider;
extern const state::Provider<std::shared_ptr<api::UploadSlotRepository>> uploadSlotRepositoryProvider;
extern const state::Provider<std::shared_ptr<api::JobsRepository>> jobsRepositoryProvider;
extern const state::Provider<std::shared_ptr<api::RemoteConfgRepository>> remoteConfigRepositoryProvider;

}  // namespace vorlane
