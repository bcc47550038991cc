// Rename, reset and delete of a composable, and the live values laid over its list summary.

#include "tests/app/state/composables/composable_fixture.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

using Commands = test::ComposableHolders;

// Drives composable holders against a fake cloud and compares what a command did in up to four
// places: the request body sent, the state published, the cached row and the log. The command
// tests first restart the fixture an hour after the seeded update time, then run the command to
// its end before looking. The live peek test works on plain values and needs neither cloud nor
// cache. The helper here returns the newest request body for a path: null when none was sent, and
// a discarded value instead of an exception when the body is not JSON.
Json lastBody(const fakes::AccountFixture& f, const QString& path) {
  const auto requests = f.cloud->requests(path);
  return requests.isEmpty() ? Json() : Json::parse(requests.last().body.toStdString(), nullptr, false);
}

TEST_F(Commands, RenameAndResetPublishTheServiceAnswerWithoutWritingTheCache) {
  const std::int64_t id = test::kCourtyard;
  const QString base = QStringLiteral("/composable-api/v2/composables/301/");
  restartAt(seededUpdatedAt(id) + 1h);
  putCache(seeded(id), f.time->now());
  // Taken before either command runs, so the comparison at the end covers the rename and the reset
  // together.
  const std::string storedBefore = cached(id)->data;

  fakes::runTask(holder(id).renameComposable("Courtyard at Night"));
  EXPECT_EQ(lastBody(f, base + "update").dump(), R"({"name":"Courtyard at Night"})");
  const auto* renamed = state(id).as<composable_state::Synced>();
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->data.name, "Courtyard at Night");
  // A network source shows that the published state was made from the service's answer, not from
  // the copy put in the cache above.
  EXPECT_EQ(renamed->loadSource, LoadSource::network());
  EXPECT_EQ(renamed->loadTime, f.time->now());

  fakes::runTask(holder(id).resetVersion(3101));
  EXPECT_EQ(lastBody(f, base + "reset-to-version").dump(), R"({"version_id":3101})");
  EXPECT_EQ(state(id).dataOrNull()->currentComposableVersionId, 3101);
  EXPECT_TRUE(logged("FINER composable_state_controller: done resetting c-301 to version 3101"));
  EXPECT_EQ(cached(id)->data, storedBefore);

  // A rename after the holder is gone still reaches the service; nothing is published.
  auto& gone = c->notifier(composableStateControllerProvider(302));
  // The task is kept across the collection, so the holder goes away between the call and the end
  // of the command.
  auto rename = gone.renameComposable("Hall");
  c->collectUnobserved();
  fakes::runTask(std::move(rename));
  EXPECT_EQ(lastBody(f, QStringLiteral("/composable-api/v2/composables/302/update")).dump(), R"({"name":"Hall"})");
  EXPECT_TRUE(seen[302].empty());
}

TEST_F(Commands, FailuresReachTheCallerAndLeaveTheStateAlone) {
  const std::int64_t id = test::kCourtyard;
  restartAt(seededUpdatedAt(id) + 1h);
  // The fetch gives the holder real data first. Comparing with an untouched initial state would
  // not show whether a failed command drops what was loaded.
  fakes::runTask(holder(id).fetchLatestData());
  const ComposableState before = state(id);

  f.cloud->failNext(QStringLiteral("/composable-api/v2/composables/301/update"), 1, 400,
                    R"({"message":"Name taken","code":1})");
  EXPECT_THROW(fakes::runTask(holder(id).renameComposable("X")), ApiException);
  EXPECT_EQ(state(id), before);

  // One failure is queued, so the delete further down reaches the same path and succeeds.
  f.cloud->failNext(QStringLiteral("/composable-api/v2/composables/301/delete"), 1, 500, "Internal Server Error");
  try {
    fakes::runTask(holder(id).deleteComposable());
    ADD_FAILURE() << "delete did not fail";
  } catch (const std::exception& e) {
    // The caller gets the command's own prefix with the id and a fixed sentence for status 500.
    // The raw response body is not passed on.
    EXPECT_EQ(std::string(e.what()), "failed to delete 301: An internal server error occured.");
  }
  EXPECT_EQ(state(id), before);
  EXPECT_TRUE(logged("SEVERE composable_state_controller: failed to delete 301: "));

  fakes::runTask(holder(id).deleteComposable());
  EXPECT_TRUE(logged("FINER composable_state_controller: done deleted c-301"));
  // A successful delete changes neither the published state nor the cached row. Code that relies
  // on either disappearing must not expect it from this command.
  EXPECT_EQ(state(id), before);
  EXPECT_TRUE(cached(id).has_value());
}

TEST_F(Commands, LivePeekTakesTheLiveFieldsOfASyncedComposableOnly) {
  // The summary and the live composable differ in the compared fields, such as take count 1
  // against 7, so each result shows which side it came from.
  ComposablePeek peek;
  peek.id = 301;
  peek.name = "Listed";
  peek.currentComposableVersionId = 3100;
  peek.updatingComposableVersionId = 3150;
  peek.reprocessingComposableVersionId = 3160;
  peek.takeCount = 1;
  peek.thumbnailDownloadUrl = "https://cdn.example/thumb.png?sig=abc";
  Composable live = Composable::fromJson(seeded(301));
  live.name = "Live";
  live.takeCount = 7;
  live.completedTakeCount = 5;
  live.editingEnabled = true;
  struct Case {
    const char* name;
    ComposableState state;
    std::optional<std::int64_t> current, updating, reprocessing;
    std::string expectedName;
    std::int64_t expectedCurrent;
    std::optional<std::int64_t> expectedUpdating;
  };
  // Clears the reprocessing id in each synced case, so the summary's 3160 has to vanish there
  // instead of surviving as a fallback.
  const auto synced = [&](std::optional<std::int64_t> current, std::optional<std::int64_t> updating) {
    Composable c = live;
    c.currentComposableVersionId = current;
    c.updatingComposableVersionId = updating;
    c.reprocessingComposableVersionId = std::nullopt;
    return ComposableState::synced(c, LoadSource::network(), Instant());
  };
  // The two ids follow different rules when the live value is empty. In the last case the current
  // id falls back to the summary's 3100, while the updating id 3150 is replaced by nothing,
  // because an empty value there means that no update is running.
  const Case cases[] = {
      {"not synced: the summary as it is", ComposableState::notSynced(), {}, {}, {}, "Listed", 3100, 3150},
      {"synced: the live ids", synced(3101, 3199), {}, {}, {}, "Live", 3101, 3199},
      {"no current id keeps the summary's, no updating id clears it",
       synced(std::nullopt, std::nullopt),
       {},
       {},
       {},
       "Live",
       3100,
       std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const ComposablePeek out = k.state.livePeek(peek);
    EXPECT_EQ(out.name, k.expectedName);
    EXPECT_EQ(out.currentComposableVersionId, k.expectedCurrent);
    EXPECT_EQ(out.updatingComposableVersionId, k.expectedUpdating);
    const bool isSynced = k.state.dataOrNull() != nullptr;
    EXPECT_EQ(out.reprocessingComposableVersionId, isSynced ? std::nullopt : std::optional<std::int64_t>(3160));
    EXPECT_EQ(out.takeCount, isSynced ? 7 : 1);
    EXPECT_EQ(out.editingEnabled, isSynced);
    // What the list delivered stays.
    EXPECT_EQ(out.thumbnailDownloadUrl, peek.thumbnailDownloadUrl);
    EXPECT_EQ(out.id, 301);
  }
}

TEST_F(Commands, StatesReadAsTextWithoutSignedAddressesInTheLogs) {
  Composable c = Composable::fromJson(seeded(301));
  const ComposableState synced = ComposableState::synced(c, LoadSource::cache(std::nullopt), Instant());
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(synced.toString().rfind("ComposableState.synced(data: Composable(", 0), 0u) << synced.toString();
  EXPECT_NE(synced.toString().find(", loadSource: LoadSource.cache(cacheStoredAt: null), loadTime: "),
            std::string::npos);
  EXPECT_EQ(ComposableState::notSynced().toString(), "ComposableState.notSynced(error: null)");
  EXPECT_NE(std::hash<ComposableState>()(synced), std::hash<ComposableState>()(ComposableState::notSynced()));

  // A live partial update carrying a signed address is logged without its query.
  restartAt(seededUpdatedAt(301) + 1h);
  putCache(seeded(301), f.time->now());
  holder(301).deltaUpdate(
      Json{{"owner", {{"profile_picture_download_url", "https://cdn.example/p.png?X-Signature=secret123"}}}});
  ASSERT_TRUE(settle());
  // This line must be found first. Without it the loop below would also pass if the update had
  // logged nothing.
  EXPECT_TRUE(logged("deltaUpdate c-301 "));
  for (const auto& line : logs) EXPECT_EQ(line.find("secret123"), std::string::npos) << line;
}

}  // namespace
