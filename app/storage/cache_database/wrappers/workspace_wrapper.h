/*
 * Lays out a workspace record for the cache layer: `columns()` ties each stored name to the member
 * that holds it, and the key `id` is left out.
 */
#pragma once

// A cached workspace, keyed by its numeric id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/storage/cache_database/cache_collection.h"

namespace vorlane {

struct WorkspaceWrapper {
  std::int64_t id = 0;
  std::string uid{};
  std::string name{};
  std::int64_t ownerId = 0;
  Instant createdAt{};
  Instant updatedAt{};
  std::string data{};
  std::optional<Instant> fullUpdatedAt{};
  std::optional<Instant> fullCacheStoredAt{};

  bool operator==(const WorkspaceWrapper&) const = default;

  static constexpr std::string_view kCollection = "WorkspaceWrapper";
  static constexpr auto columns() {
    using W = WorkspaceWrapper;
    using cache::column;
    using cache::Index;
    // Only `uid` is unique. `name` and `ownerId` have plain indexes, so one owner may have several
    // workspaces and names may repeat.
    return std::tuple{column("createdAt", &W::createdAt),
                      column("data", &W::data),
                      column("fullCacheStoredAt", &W::fullCacheStoredAt),
                      column("fullUpdatedAt", &W::fullUpdatedAt),
                      column("name", &W::name, Index::hash),
                      column("ownerId", &W::ownerId, Index::value),
                      column("uid", &W::uid, Index::uniqueHash),
                      column("updatedAt", &W::updatedAt)};
  }
};

}  // namespace vorlane
