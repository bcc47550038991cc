#pragma once

// The one shared handle of the local cache database: opened on the first await, in the local
// database folder, and kept for the run. Every reader gets the same database or the same failure.

#include <memory>
#include <string>

#include "app/state/container.h"
#include "app/storage/cache_database/local_cache_database.h"

namespace vorlane {

// The preference that records the schema version of the database "db".
inline const std::string kCacheDatabaseVersionKey =
    std::string("vorlane_cache_") + LocalCacheDatabase::kName + "_version";
inline constexpr std::int64_t kCacheDatabaseSchemaVersion = 4;

extern const state::AsyncProvider<std::shared_ptr<LocalCacheDatabase>> cacheDatabaseProvider;

}  // namespace vorlane
