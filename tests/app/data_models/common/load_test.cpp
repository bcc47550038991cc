/*
 * Checks the values that tell where loaded data came from and how a load should proceed, covering
 * equality, exact text forms and choosing a branch by alternative. Both types are built through
 * named factories and compared whole, so a difference in a single option must make two values
 * unequal. The text checks also pin defaults, because options not given to a factory still appear
 * in its printed form.
 */
#include <gtest/gtest.h>

#include "app/data_models/common/load_behaviour.h"
#include "app/data_models/common/load_source.h"

using namespace vorlane;
using namespace std::chrono_literals;

TEST(LoadSource, EqualityAndTextForms) {
  const Instant at = Instant::fromCivil(2024, 5, 1, 10, 20, 30, 123000);
  EXPECT_EQ(LoadSource::network(), LoadSource::network());
  // A cache source with no known time stays distinct from one with a time; the empty optional
  // prints as null below.
  EXPECT_NE(LoadSource::cache(at), LoadSource::cache(std::nullopt));
  EXPECT_EQ(LoadSource::cache(at), LoadSource::cache(at));
  EXPECT_NE(LoadSource::websocketDeltaUpdate(), LoadSource::websocketFullUpdate());
  EXPECT_EQ(LoadSource::websocketDeltaUpdate().toString(), "LoadSource.websocketDeltaUpdate()");
  EXPECT_EQ(LoadSource::network().toString(), "LoadSource.network()");
  EXPECT_EQ(LoadSource::cache(at).toString(), "LoadSource.cache(cacheStoredAt: 2024-05-01 10:20:30.123Z)");
  EXPECT_EQ(LoadSource::cache(std::nullopt).toString(), "LoadSource.cache(cacheStoredAt: null)");

  // Only the cache alternative carries a time, so the other three handlers return an empty
  // optional of the same type.
  const auto storedAt =
      LoadSource::cache(at).match([](const LoadSourceNetwork&) { return std::optional<Instant>(); },
                                  [](const LoadSourceCache& c) { return c.cacheStoredAt; },
                                  [](const LoadSourceWebsocketDeltaUpdate&) { return std::optional<Instant>(); },
                                  [](const LoadSourceWebsocketFullUpdate&) { return std::optional<Instant>(); });
  EXPECT_EQ(storedAt, at);
  // The fallback returns false, so a true result shows that the handler for this alternative ran
  // instead.
  EXPECT_TRUE(LoadSource::websocketDeltaUpdate().matchOr([] { return false; },
                                                         [](const LoadSourceWebsocketDeltaUpdate&) { return true; }));
}

TEST(LoadBehaviour, EqualityAndTextForms) {
  const auto eager = [](Duration minTimeSinceLoad) {
    return LoadBehaviour::networkFirstWebsocketEager({.minTimeSinceLoad = minTimeSinceLoad});
  };
  // These two differ in minTimeSinceLoad alone, so that option must take part in equality.
  EXPECT_NE(eager(15s), eager(60s));
  EXPECT_EQ(eager(60s), eager(60s));
  EXPECT_NE(LoadBehaviour::websockets({}), LoadBehaviour::websockets({.skipCacheSet = true}));
  EXPECT_EQ(LoadBehaviour::cacheFirstNetworkFallback(), LoadBehaviour::cacheFirstNetworkFallback());

  EXPECT_EQ(LoadBehaviour::websockets(
                {.feedDataSource = DataSource::Cache, .peekUpdatedAt = Instant::fromCivil(2024, 5, 1, 10, 20, 30)})
                .toString(),
            "LoadBehaviour.websockets(alwaysRefresh: false, feedDataSource: DataSource.Cache, peekUpdatedAt: "
            "2024-05-01 10:20:30.000Z, skipCacheSet: false, minUpdatedAtDifference: 0:00:05.000000)");
  // The 900 seconds print as 0:15:00.000000, and the other values are defaults.
  EXPECT_EQ(eager(900s).toString(),
            "LoadBehaviour.networkFirstWebsocketEager(feedDataSource: DataSource.Link, peekUpdatedAt: null, "
            "skipCacheSet: false, minUpdatedAtDifference: 0:00:05.000000, minTimeSinceLoad: 0:15:00.000000, "
            "maxCacheAge: 0:02:00.000000)");
  const auto fallback = LoadBehaviour::cacheFirstNetworkFallback();
  EXPECT_EQ(fallback.toString(),
            "LoadBehaviour.cacheFirstNetworkFallback(feedDataSource: DataSource.Link, peekUpdatedAt: null, "
            "minUpdatedAtDifference: 0:00:05.000000, maxCacheAge: 0:02:00.000000, skipCacheSet: true)");
  // This factory starts with skipCacheSet true, whereas the two forms printed above start with
  // false.
  EXPECT_TRUE(fallback.skipCacheSet());
  EXPECT_EQ(fallback.feedDataSource(), DataSource::Link);
}
