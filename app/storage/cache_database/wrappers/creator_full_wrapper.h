/*
 * Lays out the account record for the cache layer, with `columns()` tying each stored name to its
 * member; `id`, the key, is left out of that list.
 */
#pragma once

// The cached record of the signed-in account, keyed by its numeric id; `firebaseUid` is the
// sign-in service's user id, given by the writer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/storage/cache_database/cache_collection.h"

namespace vorlane {

struct CreatorFullWrapper {
  std::int64_t id = 0;
  std::string uid{};
  std::optional<std::string> name{};
  std::string username{};
  Instant createdAt{};
  Instant updatedAt{};
  std::string data{};
  std::string firebaseUid{};
  std::optional<Instant> fullUpdatedAt{};
  std::optional<Instant> fullCacheStoredAt{};

  // Compares every field, so two records that differ only in a timestamp are unequal.
  bool operator==(const CreatorFullWrapper&) const = default;

  static constexpr std::string_view kCollection = "CreatorFullWrapper";
  static constexpr auto columns() {
    using W = CreatorFullWrapper;
    using cache::column;
    using cache::Index;
    // Both `uid` and `firebaseUid` are unique, so a second record with either value conflicts with
    // the first; `username` has no index here.
    return std::tuple{column("createdAt", &W::createdAt),
                      column("data", &W::data),
                      column("firebaseUid", &W::firebaseUid, Index::uniqueHash),
                      column("fullCacheStoredAt", &W::fullCacheStoredAt),
                      column("fullUpdatedAt", &W::fullUpdatedAt),
                      column("name", &W::name, Index::hash),
                      column("uid", &W::uid, Index::uniqueHash),
                      column("updatedAt", &W::updatedAt),
                      column("username", &W::username)};
  }
};

}  // namespace vorlane
