/*
 * Bundles a loading strategy with its tuning values, as one of three plain structs held in a
 * FieldUnion. Each struct sets its own defaults and lists its members by name in fields(). Four
 * members occur in all three structs and can be read from the union without knowing the
 * alternative; alwaysRefresh, minTimeSinceLoad and maxCacheAge have to be read from the struct
 * that has them.
 */
#pragma once

// How a view asks a per-record holder to load its record: how eagerly to fetch and what the feed
// knew about the record.

#include <chrono>
#include <optional>
#include <string>
#include <tuple>

#include "app/data_models/common/data_source.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

struct LoadBehaviourWebsockets {
  static constexpr const char* kName = "websockets";
  bool alwaysRefresh = false;
  DataSource feedDataSource = DataSource::Link;
  std::optional<Instant> peekUpdatedAt{};
  bool skipCacheSet = false;
  Duration minUpdatedAtDifference = std::chrono::seconds(5);
  // Pairs each member with its name for the union. The defaulted == does not go through this list:
  // a member added to the struct is compared at once, but appears here only when it is listed by
  // hand.
  auto fields() const {
    return std::tuple{unionField("alwaysRefresh", alwaysRefresh),
                      unionField("feedDataSource", feedDataSource, dataSourceText),
                      unionField("peekUpdatedAt", peekUpdatedAt), unionField("skipCacheSet", skipCacheSet),
                      unionField("minUpdatedAtDifference", minUpdatedAtDifference)};
  }

  bool operator==(const LoadBehaviourWebsockets&) const = default;
};

struct LoadBehaviourNetworkFirstWebsocketEager {
  static constexpr const char* kName = "networkFirstWebsocketEager";
  DataSource feedDataSource = DataSource::Link;
  std::optional<Instant> peekUpdatedAt{};
  bool skipCacheSet = false;
  // Five seconds is the default in all three structs; each states it separately, so a change here
  // does not reach the others.
  Duration minUpdatedAtDifference = std::chrono::seconds(5);
  Duration minTimeSinceLoad = std::chrono::seconds(15);
  Duration maxCacheAge = std::chrono::seconds(120);
  auto fields() const {
    return std::tuple{unionField("feedDataSource", feedDataSource, dataSourceText),
                      unionField("peekUpdatedAt", peekUpdatedAt),
                      unionField("skipCacheSet", skipCacheSet),
                      unionField("minUpdatedAtDifference", minUpdatedAtDifference),
                      unionField("minTimeSinceLoad", minTimeSinceLoad),
                      unionField("maxCacheAge", maxCacheAge)};
  }

  bool operator==(const LoadBehaviourNetworkFirstWebsocketEager&) const = default;
};

// Used as one constant: the defaults are its only values.
struct LoadBehaviourCacheFirstNetworkFallback {
  static constexpr const char* kName = "cacheFirstNetworkFallback";
  DataSource feedDataSource = DataSource::Link;
  std::optional<Instant> peekUpdatedAt{};
  Duration minUpdatedAtDifference = std::chrono::seconds(5);
  Duration maxCacheAge = std::chrono::seconds(120);
  // True here but false by default in the other two structs, so skipCacheSet() gives true for a
  // value built by cacheFirstNetworkFallback().
  bool skipCacheSet = true;
  // Follows the declaration order, which puts skipCacheSet last, unlike in the other two structs.
  auto fields() const {
    return std::tuple{unionField("feedDataSource", feedDataSource, dataSourceText),
                      unionField("peekUpdatedAt", peekUpdatedAt),
                      unionField("minUpdatedAtDifference", minUpdatedAtDifference),
                      unionField("maxCacheAge", maxCacheAge), unionField("skipCacheSet", skipCacheSet)};
  }

  bool operator==(const LoadBehaviourCacheFirstNetworkFallback&) const = default;
};

class LoadBehaviour : public FieldUnion<LoadBehaviour, LoadBehaviourWebsockets, LoadBehaviourNetworkFirstWebsocketEager,
                                        LoadBehaviourCacheFirstNetworkFallback> {
 public:
  static constexpr const char* kName = "LoadBehaviour";
  using FieldUnion::FieldUnion;

  // Members the caller leaves out keep their defaults: websockets({.alwaysRefresh = true}) still
  // has DataSource::Link, no peekUpdatedAt and a five second minUpdatedAtDifference.
  static LoadBehaviour websockets(LoadBehaviourWebsockets fields) { return fields; }
  static LoadBehaviour networkFirstWebsocketEager(LoadBehaviourNetworkFirstWebsocketEager fields) { return fields; }
  static LoadBehaviour cacheFirstNetworkFallback() { return LoadBehaviourCacheFirstNetworkFallback{}; }

  // The fields every variant carries.
  DataSource feedDataSource() const;
  std::optional<Instant> peekUpdatedAt() const;
  bool skipCacheSet() const;
  Duration minUpdatedAtDifference() const;
};

}  // namespace vorlane
