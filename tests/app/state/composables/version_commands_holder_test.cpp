// The commands on the real version holder, cached in SQLite, against the fake cloud: a cancel that
// a live update overtakes ends on the update's record and leaves it in the cache; a conversion
// marks the composable in its holder and its cache.
#include <gtest/gtest.h>

#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_commands.h"
#include "app/utils/async.h"
#include "tests/app/state/composables/version_holder_fixture.h"

using namespace vorlane;

namespace version_commands_holder_test {
namespace {

constexpr std::int64_t kHall = 302;
constexpr std::int64_t kHallVersion = 3202;

QCoro::Task<> runCancel(VersionCommandHost host, ComposableVersion shown, bool* finished) {
  try {
    co_await version_commands::cancelComposableVersion(std::move(host), std::move(shown));
  } catch (const std::exception&) {
  }
  *finished = true;
}

QCoro::Task<> runConvert(ComposableVersionStateController* holder, std::optional<ComposableVersion>* created) {
  *created = co_await holder->convertStandardScene();
}

}  // namespace

TEST(VersionCommandsOnTheHolder, ACancelOvertakenByAFullUpdateEndsOnItAndKeepsItCached) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing cancel" : "cancel");
    test::VersionHolderFixture fx;
    fx.putComposable(kHall);
    auto& h = fx.holder(kHallVersion);
    fakes::runTask(h.fetchLatestData(false));
    const cv_state::Synced start = *fx.state(kHallVersion).syncedOrNull();
    const QString path = QStringLiteral("/composable-api/v2/composable-versions/3202/cancel");
    if (fails) fx.f.cloud->failNext(path, 1, 409, R"({"message":"No","code":40912})");

    std::vector<std::int64_t> composableDeltas;
    bool done = false;
    launch(runCancel(version_commands::versionCommandHostOf(
                         *fx.c, kHallVersion, [&](std::int64_t id, Json) { composableDeltas.push_back(id); }),
                     start.data, &done));
    ASSERT_EQ(fx.state(kHallVersion), ComposableVersionState::cancelling(start.data));
    // The update is applied before the cancel's answer, which needs the loop, is read.
    ComposableVersion newer = start.data;
    newer.name = "Hall, renamed meanwhile";
    newer.updatedAt = Instant::parseIso("2099-01-01T00:00:00.000001Z");
    h.fullUpdate(newer);
    ASSERT_TRUE(fx.f.pumpUntil([&] { return done; }));
    ASSERT_TRUE(fx.settle());

    const cv_state::Synced* after = fx.state(kHallVersion).syncedOrNull();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->data, newer);
    EXPECT_EQ(after->loadSource, LoadSource::websocketFullUpdate());
    EXPECT_EQ(after->failure.has_value(), fails);
    if (fails) {
      EXPECT_EQ(after->failure->message(), std::string(version_commands::kCancelFailurePrefix) + "No (40912)");
    }
    // The cancel's own answer is older than the update: the cache keeps the update.
    EXPECT_EQ(Json::parse(fx.cachedVersion(kHallVersion)->data)["name"], "Hall, renamed meanwhile");
    EXPECT_TRUE(composableDeltas.empty());
  }
}

TEST(VersionCommandsOnTheHolder, AConversionMarksTheComposableInItsHolderAndCache) {
  constexpr std::int64_t kScene = 301;
  constexpr std::int64_t kStandard = 3101;
  test::VersionHolderFixture fx;
  fx.putComposable(kScene);
  auto& h = fx.holder(kStandard);
  fakes::runTask(h.fetchLatestData(false));
  auto sceneSub = fx.c->listen(composableStateControllerProvider(kScene), [](const auto&, const auto&) {});
  std::optional<ComposableVersion> created;
  launch(runConvert(&h, &created));
  ASSERT_TRUE(fx.f.pumpUntil([&] { return created.has_value(); }));
  EXPECT_EQ(created->composableId, kScene);
  auto marked = [&] {
    const auto w = fx.db().composableWrappers().get(kScene);
    return w && Json::parse(w->data).value("updating_composable_version_id", Json()) == Json(created->id);
  };
  ASSERT_TRUE(fx.f.pumpUntil(marked));
  const Composable* shown = fx.c->read(composableStateControllerProvider(kScene)).dataOrNull();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->updatingComposableVersionId, created->id);
  // The holder goes on showing the standard version.
  ASSERT_TRUE(fx.state(kStandard).syncedOrNull());
  EXPECT_EQ(fx.state(kStandard).syncedOrNull()->data.id, kStandard);
}

}  // namespace version_commands_holder_test
