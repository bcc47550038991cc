#pragma once

// The handle of the box store that backs the GraphQL cache, and its emptying.

#include <memory>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/storage/storage_repository.h"

namespace vorlane {

extern const state::AsyncProvider<std::shared_ptr<StorageRepository>> storageRepositoryProvider;

// Empties the "graphql" box of the query cache.
QCoro::Task<> clearGraphqlCache(state::Container& container);

}  // namespace vorlane
