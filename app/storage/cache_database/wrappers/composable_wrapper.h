/*
 * Describes one stored composable record to the cache layer: the struct holds the values, and
 * `columns()` pairs each stored name with the member behind it, leaving out the key `id`.
 */
#pragma once

// A cached composable (scene or asset), keyed by its numeric id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/storage/cache_database/cache_collection.h"

namespace vorlane {

struct ComposableWrapper {
  std::int64_t id = 0;
  std::string uid{};
  std::string name{};
  std::optional<std::string> description{};
  Instant createdAt{};
  Instant updatedAt{};
  std::string data{};
  std::optional<Instant> fullUpdatedAt{};
  std::optional<Instant> fullCacheStoredAt{};

  bool operator==(const ComposableWrapper&) const = default;

  static constexpr std::string_view kCollection = "ComposableWrapper";
  static constexpr auto columns() {
    using W = ComposableWrapper;
    using cache::column;
    using cache::Index;
    // `uid` gets a unique index and `name` a plain one, so two composables may share a name but
    // never a uid.
    return std::tuple{column("createdAt", &W::createdAt),         column("data", &W::data),
                      column("description", &W::description),     column("fullCacheStoredAt", &W::fullCacheStoredAt),
                      column("fullUpdatedAt", &W::fullUpdatedAt), column("name", &W::name, Index::hash),
                      column("uid", &W::uid, Index::uniqueHash),  column("updatedAt", &W::updatedAt)};
  }
};

}  // namespace vorlane
