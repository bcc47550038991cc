#pragma once

// Where the data a per-record holder publishes came from.

#include <optional>
#include <string>
#include <tuple>

#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

struct LoadSourceNetwork {
  static constexpr const char* kName = "network";
  bool operator==(const LoadSourceNetwork&) const = default;
};

struct LoadSourceCache {
  static constexpr const char* kName = "cache";
  // When the cached copy was written; absent when the cache entry has no store time.
  std::optional<Instant> cacheStoredAt{};
  auto fields() const { return std::tuple{unionField("cacheStoredAt", cacheStoredAt)}; }
  bool operator==(const LoadSourceCache&) const = default;
};

// The cached copy with a live partial update merged into it: never taken as a complete copy.
struct LoadSourceWebsocketDeltaUpdate {
  static constexpr const char* kName = "websocketDeltaUpdate";
  bool operator==(const LoadSourceWebsocketDeltaUpdate&) const = default;
};

struct LoadSourceWebsocketFullUpdate {
  static constexpr const char* kName = "websocketFullUpdate";
  bool operator==(const LoadSourceWebsocketFullUpdate&) const = default;
};

class LoadSource : public FieldUnion<LoadSource, LoadSourceNetwork, LoadSourceCache, LoadSourceWebsocketDeltaUpdate,
                                     LoadSourceWebsocketFullUpdate> {
 public:
  static constexpr const char* kName = "LoadSource";
  using FieldUnion::FieldUnion;

  static LoadSource network() { return LoadSourceNetwork{}; }
  static LoadSource cache(std::optional<Instant> cacheStoredAt) { return LoadSourceCache{cacheStoredAt}; }
  static LoadSource websocketDeltaUpdate() { return LoadSourceWebsocketDeltaUpdate{}; }
  static LoadSource websocketFullUpdate() { return LoadSourceWebsocketFullUpdate{}; }
};

}  // namespace vorlane
