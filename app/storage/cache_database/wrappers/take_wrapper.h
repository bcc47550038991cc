#pragma once

// A cached take, keyed by its numeric id. `statusType` is the kind text of the status in `data`,
// derived again at every put; a put whose status does not parse fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/data_models/takes/take.h"
#include "app/storage/cache_database/cache_collection.h"

namespace vorlane {

struct TakeWrapper {
  std::int64_t id = 0;
  std::string uid{};
  std::int64_t sequenceNumber = 0;
  std::int64_t contentVersion = 0;
  std::int64_t composableId = 0;
  std::int64_t composableVersionId = 0;
  std::optional<std::int64_t> thumbnailRenderId{};
  std::optional<std::int64_t> defaultRenderId{};
  Instant createdAt{};
  Instant updatedAt{};
  std::string data{};
  std::optional<Instant> fullUpdatedAt{};
  std::optional<Instant> fullCacheStoredAt{};
  // Derived from `data`; whatever a writer sets here is replaced.
  std::string statusType{};

  bool operator==(const TakeWrapper&) const = default;

  // The record of a take whose JSON is `data`; the full-update fields stay empty.
  static TakeWrapper of(const Take& take, std::string data) {
    TakeWrapper w;
    w.id = take.id;
    w.uid = take.uid;
    w.sequenceNumber = take.sequenceNumber;
    w.contentVersion = take.contentVersion;
    w.composableId = take.composableId;
    w.composableVersionId = take.composableVersionId;
    w.thumbnailRenderId = take.thumbnailRenderId;
    w.defaultRenderId = take.defaultRenderId;
    w.createdAt = take.createdAt;
    w.updatedAt = take.updatedAt;
    w.data = std::move(data);
    return w;
  }

  // Raises when `data` is no JSON object with a status that parses.
  static void derive(TakeWrapper& record);
  // What `derive` finds for a record whose status is `status`.
  static std::string statusTypeOf(const TakeStatus& status);

  static constexpr std::string_view kCollection = "TakeWrapper";
  static constexpr auto columns() {
    using W = TakeWrapper;
    using cache::column;
    using cache::Index;
    return std::tuple{column("composableId", &W::composableId, Index::value),
                      column("composableVersionId", &W::composableVersionId, Index::value),
                      column("contentVersion", &W::contentVersion),
                      column("createdAt", &W::createdAt),
                      column("data", &W::data),
                      column("defaultRenderId", &W::defaultRenderId),
                      column("fullCacheStoredAt", &W::fullCacheStoredAt),
                      column("fullUpdatedAt", &W::fullUpdatedAt),
                      column("sequenceNumber", &W::sequenceNumber),
                      column("statusType", &W::statusType, Index::hash),
                      column("thumbnailRenderId", &W::thumbnailRenderId),
                      column("uid", &W::uid, Index::uniqueHash),
                      column("updatedAt", &W::updatedAt)};
  }
  // The take query's: without it SQLite walks every take of the scene through the composableId
  // index and reads each row to test its status.
  static constexpr auto indexes() { return std::tuple{cache::compositeIndex("composableId", "statusType")}; }
};

// The takes of one composable whose status kind is exactly `statusTypeEqualTo`, by ascending id.
inline std::vector<TakeWrapper> findTakes(const cache::CacheCollection<TakeWrapper>& takes,
                                          std::int64_t composableIdEqualTo, const std::string& statusTypeEqualTo) {
  return takes.findAll(cache::equalTo(&TakeWrapper::composableId, composableIdEqualTo),
                       cache::equalTo(&TakeWrapper::statusType, statusTypeEqualTo));
}
// The first `limit` of them whose id is above `afterId`.
inline std::vector<TakeWrapper> findTakes(const cache::CacheCollection<TakeWrapper>& takes,
                                          std::int64_t composableIdEqualTo, const std::string& statusTypeEqualTo,
                                          std::int64_t afterId, std::int64_t limit) {
  return takes.findPage(afterId, limit, cache::equalTo(&TakeWrapper::composableId, composableIdEqualTo),
                        cache::equalTo(&TakeWrapper::statusType, statusTypeEqualTo));
}

}  // namespace vorlane
