#pragma once

// How a view asks a per-record holder to load its record: how eagerly to fetch and what the feed
// knew about the record.

#include <chrono>
#include <optional>
#include <string>

#include "app/data_models/common/data_source.h"
#include "app/utils/instant.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

struct LoadBehaviourWebsockets {
  bool alwaysRefresh = false;
  DataSource feedDataSource = DataSource::Link;
  std::optional<Instant> peekUpdatedAt{};
  bool skipCacheSet = false;
  Duration minUpdatedAtDifference = std::chrono::seconds(5);

  bool operator==(const LoadBehaviourWebsockets&) const = default;
  std::string toString() const;
};

struct LoadBehaviourNetworkFirstWebsocketEager {
  DataSource feedDataSource = DataSource::Link;
  std::optional<Instant> peekUpdatedAt{};
  bool skipCacheSet = false;
  Duration minUpdatedAtDifference = std::chrono::seconds(5);
  Duration minTimeSinceLoad = std::chrono::seconds(15);
  Duration maxCacheAge = std::chrono::seconds(120);

  bool operator==(const LoadBehaviourNetworkFirstWebsocketEager&) const = default;
  std::string toString() const;
};

// Used as one constant: the defaults are its only values.
struct LoadBehaviourCacheFirstNetworkFallback {
  DataSource feedDataSource = DataSource::Link;
  std::optional<Instant> peekUpdatedAt{};
  Duration minUpdatedAtDifference = std::chrono::seconds(5);
  Duration maxCacheAge = std::chrono::seconds(120);
  bool skipCacheSet = true;

  bool operator==(const LoadBehaviourCacheFirstNetworkFallback&) const = default;
  std::string toString() const;
};

class LoadBehaviour : public TaggedUnion<LoadBehaviourWebsockets, LoadBehaviourNetworkFirstWebsocketEager,
                                         LoadBehaviourCacheFirstNetworkFallback> {
 public:
  using TaggedUnion::TaggedUnion;

  static LoadBehaviour websockets(LoadBehaviourWebsockets fields) { return fields; }
  static LoadBehaviour networkFirstWebsocketEager(LoadBehaviourNetworkFirstWebsocketEager fields) { return fields; }
  static LoadBehaviour cacheFirstNetworkFallback() { return LoadBehaviourCacheFirstNetworkFallback{}; }

  // The fields every variant carries.
  DataSource feedDataSource() const;
  std::optional<Instant> peekUpdatedAt() const;
  bool skipCacheSet() const;
  Duration minUpdatedAtDifference() const;

  std::string toString() const;
};

}  // namespace vorlane
