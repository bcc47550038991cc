/*
 * Builds the box store on the folder given by boxStorePathProvider and hands it out through the
 * StorageRepository interface. Clearing goes through the same provider.
 */
#include "app/state/storage/storage_repository_provider.h"

#include "app/state/await_async.h"
#include "app/state/directories/directory_providers.h"
#include "app/utils/logging.h"

namespace vorlane {

const state::AsyncProvider<std::shared_ptr<StorageRepository>> storageRepositoryProvider(
    "storageRepositoryProvider",
    [](state::Ref& ref) -> QCoro::Task<std::shared_ptr<StorageRepository>> {
      const QString folder = ref.read(boxStorePathProvider);
      co_return std::shared_ptr<StorageRepository>(std::make_shared<BoxStorageRepository>(folder));
    },
    state::Lifetime::KeepAlive);

// The warning is written before the store is awaited, so a failed opening or clearing still leaves
// its line.
QCoro::Task<> clearGraphqlCache(state::Container& container) {
  Logger::get("version_controller").warning("clearning cache");
  auto storage = co_await state::awaitData(container, storageRepositoryProvider);
  co_await storage->clearAllBoxes();
}

}  // namespace vorlane
