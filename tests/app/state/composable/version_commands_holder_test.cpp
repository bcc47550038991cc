// The commands on the real version holder, cached in SQLite, against the fake cloud: a cancel that
// a live update overtakes ends on the update's record and leaves it in the cache.
#include <gtest/gtest.h>

#include "app/state/composable/composable_version_commands.h"
#include "app/utils/async.h"
#include "tests/app/state/composable/version_holder_fixture.h"

using namespace vorlane;

namespace {

constexpr std::int64_t kCommandsHall = 302;
constexpr std::int64_t kCommandsHallVersion = 3202;

QCoro::Task<> commandsHolderCancel(VersionCommandHost host, ComposableVersion shown, bool* finished) {
  try {
    co_await version_commands::cancelComposableVersion(std::move(host), std::move(shown));
  } catch (const std::exception&) {
  }
  *finished = true;
}

}  // namespace

TEST(VersionCommandsOnTheHolder, ACancelOvertakenByAFullUpdateEndsOnItAndKeepsItCached) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing cancel" : "cancel");
    test::VersionHolderFixture fx;
    fx.putComposable(kCommandsHall);
    auto& h = fx.holder(kCommandsHallVersion);
    fakes::runTask(h.fetchLatestData(false));
    const cv_state::Synced start = *fx.state(kCommandsHallVersion).syncedOrNull();
    const QString path = QStringLiteral("/composable-api/v2/composable-versions/3202/cancel");
    if (fails) fx.f.cloud->failNext(path, 1, 409, R"({"message":"No","code":40912})");

    std::vector<std::int64_t> composableDeltas;
    bool done = false;
    launch(commandsHolderCancel(
        version_commands::versionCommandHostOf(*fx.c, kCommandsHallVersion,
                                               [&](std::int64_t id, Json) { composableDeltas.push_back(id); }),
        start.data, &done));
    ASSERT_EQ(fx.state(kCommandsHallVersion), ComposableVersionState::cancelling(start.data));
    // The update is applied before the cancel's answer, which needs the loop, is read.
    ComposableVersion newer = start.data;
    newer.name = "Hall, renamed meanwhile";
    newer.updatedAt = Instant::parseIso("2099-01-01T00:00:00.000001Z");
    h.fullUpdate(newer);
    ASSERT_TRUE(fx.f.pumpUntil([&] { return done; }));
    ASSERT_TRUE(fx.settle());

    const cv_state::Synced* after = fx.state(kCommandsHallVersion).syncedOrNull();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->data, newer);
    EXPECT_EQ(after->loadSource, LoadSource::websocketFullUpdate());
    EXPECT_EQ(after->failure.has_value(), fails);
    if (fails) {
      EXPECT_EQ(after->failure->message(), std::string(version_commands::kCancelFailurePrefix) + "No (40912)");
    }
    // The cancel's own answer is older than the update: the cache keeps the update.
    EXPECT_EQ(Json::parse(fx.cachedVersion(kCommandsHallVersion)->data)["name"], "Hall, renamed meanwhile");
    EXPECT_TRUE(composableDeltas.empty());
  }
}
