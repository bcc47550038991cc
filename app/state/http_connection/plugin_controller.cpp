#include "app/state/http_connection/plugin_controller.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "app/state/await_async.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/logging.h"

namespace vorlane {

QCoro::Task<> PluginController::sendPluginConnectionUpdate(std::int64_t composableId, ComposableVersionState versionState) {
  Logger::get("plugin_controller").finer("sending plugin connection update for c-" + std::to_string(composableId));
  // Kept for the run: `this` outlives the await.
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(ref().container(), cacheDatabaseProvider);
  const std::optional<ComposableWrapper> cached = db->composableWrappers().get(composableId);
  if (!cached) throw std::runtime_error("composable not found");
  const Composable composable = Composable::fromJson(Json::parse(cached->data));
  if (state()) postComposableVersionUpdated(composable, versionState);
}

void PluginController::postComposableVersionUpdated(const Composable&, const ComposableVersionState&) {}

}  // namespace vorlane
