/*
 * Gives the collection its record type and column list, in which `columns()` ties each stored name
 * to a member and leaves out the key `id`.
 */
#pragma once

// A creator other than the signed-in account. The collection exists in every database and stays
// empty; nothing reads or writes it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/storage/cache_database/cache_collection.h"

namespace vorlane {

struct CreatorWrapper {
  std::int64_t id = 0;
  std::string uid{};
  std::optional<std::string> name{};
  std::string username{};
  Instant createdAt{};
  Instant updatedAt{};
  std::string data{};
  std::optional<Instant> fullUpdatedAt{};
  std::optional<Instant> fullCacheStoredAt{};

  bool operator==(const CreatorWrapper&) const = default;

  static constexpr std::string_view kCollection = "CreatorWrapper";
  static constexpr auto columns() {
    using W = CreatorWrapper;
    using cache::column;
    using cache::Index;
    // `uid` and `username` are each unique, while `name` has a plain index and may repeat. The
    // list differs from that of `CreatorFullWrapper`, where `username` has no index and
    // `firebaseUid` is stored too.
    return std::tuple{column("createdAt", &W::createdAt),
                      column("data", &W::data),
                      column("fullCacheStoredAt", &W::fullCacheStoredAt),
                      column("fullUpdatedAt", &W::fullUpdatedAt),
                      column("name", &W::name, Index::hash),
                      column("uid", &W::uid, Index::uniqueHash),
                      column("updatedAt", &W::updatedAt),
                      column("username", &W::username, Index::uniqueHash)};
  }
};

}  // namespace vorlane
