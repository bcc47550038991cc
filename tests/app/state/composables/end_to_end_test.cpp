// Composable holders over real HTTP and the event stream: they load, fetch and follow the
// service's updates, and a later run shows them from the cache without asking the service.

#include "tests/app/state/composables/composable_fixture.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

using EndToEnd = test::ComposableHolders;

TEST_F(EndToEnd, HoldersLoadFetchAndFollowUpdatesAndANewRunShowsThemWithoutARequest) {
  restartAt(seededUpdatedAt(302) + 1h);
  auto relay = std::make_unique<test::ComposableStreamRelay>(f, *c);
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->eventStreamCount() == 1; }));

  // A card asks for a push; a detail view fetches over REST.
  holder(301).load(LoadBehaviour::websockets({.feedDataSource = DataSource::Link}));
  holder(302).load(
      LoadBehaviour::networkFirstWebsocketEager({.feedDataSource = DataSource::Link, .minTimeSinceLoad = 15s}));
  ASSERT_TRUE(f.pumpUntil([&] { return state(301).dataOrNull() && state(302).dataOrNull() && idle(); }));
  EXPECT_EQ(state(301).as<composable_state::Synced>()->loadSource, LoadSource::websocketFullUpdate());
  EXPECT_EQ(state(302).as<composable_state::Synced>()->loadSource, LoadSource::network());
  EXPECT_EQ(f.requests(QString(test::kComposableDetailWs) + "301"), 1);
  EXPECT_EQ(f.requests(QString(test::kComposableDetail) + "302"), 1);

  // The service changes both: one as a partial update, one as a full one.
  const auto update = [&](std::int64_t id, const char* name, const char* as) {
    const Json answer =
        f.cloud->control(QStringLiteral("composables/update"),
                         Json{{"composable_id", id}, {"changes", {{"name", name}, {"take_count", 9}}}, {"as", as}});
    EXPECT_EQ(answer.value("reached", 0), 1) << answer.dump();
  };
  update(301, "Courtyard, Renamed", "delta");
  update(302, "Stone Hall, Renamed", "full");
  ASSERT_TRUE(f.pumpUntil([&] {
    return idle() && state(301).dataOrNull()->name == "Courtyard, Renamed" &&
           state(302).dataOrNull()->name == "Stone Hall, Renamed";
  }));
  EXPECT_EQ(state(301).dataOrNull()->takeCount, 9);
  // A partial update keeps where the copy came from.
  EXPECT_EQ(state(301).as<composable_state::Synced>()->loadSource, LoadSource::websocketFullUpdate());
  EXPECT_EQ(state(302).as<composable_state::Synced>()->loadSource, LoadSource::websocketFullUpdate());
  // What the service holds now is what the cache holds.
  const Json held = f.cloud->control(QStringLiteral("state"), Json::object(), "GET");
  for (const Json& h : held.at("composables")) {
    const std::int64_t id = h["id"].get<std::int64_t>();
    if (id != 301 && id != 302) continue;
    const Json stored = Json::parse(cached(id)->data);
    EXPECT_EQ(stored["name"], h["name"]);
    EXPECT_EQ(Instant::parseIso(stored["updated_at"].get<std::string>()),
              Instant::parseIso(h["updated_at"].get<std::string>()));
  }

  // A later run on the same database: the cards show the cached copies and ask for nothing.
  const int requestsBefore = f.cloud->requestCount(QStringLiteral("/composable-api/"));
  EXPECT_GE(relay->relayed, 3);
  relay.reset();
  subs.clear();
  seen.clear();
  c = f.makeContainer();
  for (std::int64_t id : {301, 302}) {
    const Instant listed = Composable::fromJson(Json::parse(cached(id)->data)).updatedAt;
    holder(id).load(LoadBehaviour::websockets({.feedDataSource = DataSource::Link, .peekUpdatedAt = listed}));
  }
  ASSERT_TRUE(settle());
  EXPECT_EQ(state(301).dataOrNull()->name, "Courtyard, Renamed");
  EXPECT_EQ(state(302).dataOrNull()->name, "Stone Hall, Renamed");
  EXPECT_TRUE(state(301).as<composable_state::Synced>()->loadSource.is<LoadSourceCache>());
  EXPECT_EQ(f.cloud->requestCount(QStringLiteral("/composable-api/")), requestsBefore);
}

}  // namespace
