#pragma once

// A cached composable version, keyed by its numeric id. Its uid is not unique: two version
// records may carry the same one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/storage/cache_database/cache_collection.h"

namespace vorlane {

struct ComposableVersionWrapper {
  std::int64_t id = 0;
  std::string uid{};
  std::int64_t contentVersion = 0;
  std::string data{};
  Instant createdAt{};
  Instant updatedAt{};
  std::optional<Instant> fullUpdatedAt{};
  std::optional<Instant> fullCacheStoredAt{};

  bool operator==(const ComposableVersionWrapper&) const = default;

  static constexpr std::string_view kCollection = "ComposableVersionWrapper";
  static constexpr auto columns() {
    using W = ComposableVersionWrapper;
    using cache::column;
    using cache::Index;
    return std::tuple{column("contentVersion", &W::contentVersion),
                      column("createdAt", &W::createdAt),
                      column("data", &W::data),
                      column("fullCacheStoredAt", &W::fullCacheStoredAt),
                      column("fullUpdatedAt", &W::fullUpdatedAt),
                      column("uid", &W::uid, Index::hash),
                      column("updatedAt", &W::updatedAt)};
  }
};

}  // namespace vorlane
