#pragma once

// Where the data a per-record holder publishes came from.

#include <optional>
#include <string>

#include "app/utils/instant.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

struct LoadSourceNetwork {
  bool operator==(const LoadSourceNetwork&) const = default;
  std::string toString() const { return "LoadSource.network()"; }
};

struct LoadSourceCache {
  // When the cached copy was written; absent when the cache entry has no store time.
  std::optional<Instant> cacheStoredAt{};

  bool operator==(const LoadSourceCache&) const = default;
  std::string toString() const;
};

// The cached copy with a live partial update merged into it: never taken as a complete copy.
struct LoadSourceWebsocketDeltaUpdate {
  bool operator==(const LoadSourceWebsocketDeltaUpdate&) const = default;
  std::string toString() const { return "LoadSource.websocketDeltaUpdate()"; }
};

struct LoadSourceWebsocketFullUpdate {
  bool operator==(const LoadSourceWebsocketFullUpdate&) const = default;
  std::string toString() const { return "LoadSource.websocketFullUpdate()"; }
};

class LoadSource : public TaggedUnion<LoadSourceNetwork, LoadSourceCache, LoadSourceWebsocketDeltaUpdate,
                                      LoadSourceWebsocketFullUpdate> {
 public:
  using TaggedUnion::TaggedUnion;

  static LoadSource network() { return LoadSourceNetwork{}; }
  static LoadSource cache(std::optional<Instant> cacheStoredAt) { return LoadSourceCache{cacheStoredAt}; }
  static LoadSource websocketDeltaUpdate() { return LoadSourceWebsocketDeltaUpdate{}; }
  static LoadSource websocketFullUpdate() { return LoadSourceWebsocketFullUpdate{}; }

  std::string toString() const {
    return match([](const auto& s) { return s.toString(); });
  }
};

}  // namespace vorlane
