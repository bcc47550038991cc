#pragma once

// A cached render, keyed by its numeric id. `statusType` is the kind text of the status in `data`,
// derived again at every put; a put whose status does not parse fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/renders/render_status.h"
#include "app/storage/cache_database/cache_collection.h"

namespace vorlane {

struct RenderWrapper {
  std::int64_t id = 0;
  std::string uid{};
  std::int64_t contentVersion = 0;
  std::int64_t takeId = 0;
  std::int64_t composableVersionId = 0;
  std::optional<std::int64_t> thumbnailId{};
  Instant createdAt{};
  Instant updatedAt{};
  std::string data{};
  std::optional<Instant> fullUpdatedAt{};
  std::optional<Instant> fullCacheStoredAt{};
  // Derived from `data`; whatever a writer sets here is replaced.
  std::string statusType{};

  bool operator==(const RenderWrapper&) const = default;

  // Raises when `data` is no JSON object with a status that parses.
  static void derive(RenderWrapper& record);
  // What `derive` finds for a record whose status is `status`.
  static std::string statusTypeOf(const RenderStatus& status);

  static constexpr std::string_view kCollection = "RenderWrapper";
  static constexpr auto columns() {
    using W = RenderWrapper;
    using cache::column;
    using cache::Index;
    return std::tuple{column("composableVersionId", &W::composableVersionId, Index::value),
                      column("contentVersion", &W::contentVersion, Index::value),
                      column("createdAt", &W::createdAt),
                      column("data", &W::data),
                      column("fullCacheStoredAt", &W::fullCacheStoredAt),
                      column("fullUpdatedAt", &W::fullUpdatedAt),
                      column("statusType", &W::statusType),
                      column("takeId", &W::takeId, Index::value),
                      column("thumbnailId", &W::thumbnailId, Index::value),
                      column("uid", &W::uid, Index::uniqueHash),
                      column("updatedAt", &W::updatedAt)};
  }
};

}  // namespace vorlane
