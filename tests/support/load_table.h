#pragma once

// The row of the load-decision tables of the cached-record holders: where the holder starts, what
// the cache holds, what the list page says, the behaviour passed, and what should follow.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/data_models/common/load_behaviour.h"
#include "app/utils/instant.h"

namespace vorlane::test::load_table {

using namespace std::chrono_literals;

enum class Start { notSynced, network, partialCache, delta };
enum class Cache { none, full, partial, corrupt };
enum class Peek { none, same, newer };
enum class Request { none, push, rest };

struct LoadRow {
  const char* name;
  Start start;
  Duration sinceLoad;  // for a synced start: how long ago it was set
  Cache cache;
  Duration age;  // now minus the record's updatedAt when the load runs
  DataSource list;
  Peek peek;
  bool skipCacheSet;
  LoadBehaviour (*behaviour)(DataSource, std::optional<Instant>, bool);
  std::vector<std::string> published;  // load sources of the states published, in order
  Request request;
  std::string logLine;
};

inline LoadBehaviour websockets(DataSource list, std::optional<Instant> peek, bool skip) {
  return LoadBehaviour::websockets(
      {.alwaysRefresh = false, .feedDataSource = list, .peekUpdatedAt = peek, .skipCacheSet = skip});
}
inline LoadBehaviour websocketsAlways(DataSource list, std::optional<Instant> peek, bool skip) {
  return LoadBehaviour::websockets(
      {.alwaysRefresh = true, .feedDataSource = list, .peekUpdatedAt = peek, .skipCacheSet = skip});
}
inline LoadBehaviour eager60(DataSource list, std::optional<Instant> peek, bool skip) {
  return LoadBehaviour::networkFirstWebsocketEager(
      {.feedDataSource = list, .peekUpdatedAt = peek, .skipCacheSet = skip, .minTimeSinceLoad = 60s});
}
inline LoadBehaviour cacheFirst(DataSource list, std::optional<Instant> peek, bool skip) {
  return LoadBehaviourCacheFirstNetworkFallback{.feedDataSource = list, .peekUpdatedAt = peek, .skipCacheSet = skip};
}

inline constexpr auto L = DataSource::Link;
inline constexpr auto C = DataSource::Cache;

}  // namespace vorlane::test::load_table
