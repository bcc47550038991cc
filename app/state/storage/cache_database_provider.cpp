/*
 * Opens the local cache database in the configured folder and shares the one instance, kept alive
 * by the provider, with its readers. Opening also records the schema version in the preferences.
 */
#include "app/state/storage/cache_database_provider.h"

#include "app/state/directories/directory_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace cache_database_provider {
namespace {

Logger& log() { return Logger::get("cache_database_provider"); }

QCoro::Task<std::shared_ptr<LocalCacheDatabase>> openCacheDatabase(state::Container* container) {
  const QString folder = container->read(localDatabaseDirectoryProvider);
  log().info("opening cache database in " + folder.toStdString());
  auto db = std::make_shared<LocalCacheDatabase>(folder);
  // No stored record needs converting between the versions so far.
  container->read(preferencesProvider)->setInt(kCacheDatabaseVersionKey, kCacheDatabaseSchemaVersion);
  log().info("cache database open in " + folder.toStdString());
  co_return db;
}

}  // namespace
}  // namespace cache_database_provider

const state::AsyncProvider<std::shared_ptr<LocalCacheDatabase>> cacheDatabaseProvider(
    "cacheDatabaseProvider",
    [](state::Ref& ref) { return cache_database_provider::openCacheDatabase(&ref.container()); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
