/*
 * Checks the decisions behind the scene detail page: which version is shown, which tabs it gets,
 * what the open control offers, and how failures and ages are worded. The larger tests are tables,
 * where a row holds a label, the inputs and the expected answer, and a loop feeds the rows to the
 * function under test and prints the label on a mismatch. The builders at the top make the
 * version, scene and plugin states the rows are put together from. They use fixed values and no
 * clock, so an expected state can be built a second time and still equal the input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/state/scene_detail/scene_detail_tab_mode.h"
#include "app/state/scene_detail/take_view_feed.h"
#include "app/ui/scene_detail/scene_detail_tables.h"

using namespace vorlane;
using namespace vorlane::scenes;

namespace scene_detail_tables_test {
namespace {

// The uid follows from the id, 7 giving "cv_7", so two versions made with the same id and type
// hold the same values. The default type is a standard scene; the tests that need scene files or
// opening in Blender pass blenderSceneType() instead.
ComposableVersion sceneVersion(std::int64_t id,
                               ComposableType type = ComposableType::scene(SceneType(StandardSceneType{}))) {
  ComposableVersion v;
  v.id = id;
  v.uid = "cv_" + std::to_string(id);
  v.composableType = std::move(type);
  return v;
}

ComposableType blenderSceneType() {
  BlenderSceneType b;
  b.blendSceneStatus = BlendSceneStatus(ReadyBlendSceneStatus{});
  return ComposableType::scene(SceneType(std::move(b)));
}

// Both flags start as false, which is enough for the version and tab tests; the open test sets
// them to tell extracted files from merely downloaded ones. The default Instant() keeps two calls
// with the same arguments equal.
ComposableVersionState syncedVersion(std::int64_t id, bool downloaded = false, bool extracted = false) {
  return ComposableVersionState::synced(sceneVersion(id, blenderSceneType()), LoadSource::network(), Instant(),
                                        downloaded, extracted, false);
}

// Not synced and without an error. A failed load is also a notSynced state but carries a
// CVSyncError, and ShownVersion has a row for it.
const ComposableVersionState kLoading = ComposableVersionState::notSynced();

// The four ids share one type, so swapped arguments still compile: the order is current, updating,
// reprocessing, previous.
ComposableState sceneWith(std::optional<std::int64_t> current, std::optional<std::int64_t> updating,
                          std::optional<std::int64_t> reprocessing, std::optional<std::int64_t> previous) {
  Composable c;
  c.id = 42;
  c.uid = "c_hall";
  c.currentComposableVersionId = current;
  c.updatingComposableVersionId = updating;
  c.reprocessingComposableVersionId = reprocessing;
  c.previousComposableVersionId = previous;
  return ComposableState::synced(std::move(c), LoadSource::network(), Instant());
}

// The latest id is the updating one, else the reprocessing one, else the current one: with 7
// current, 9 updating and 8 reprocessing it is 9. The previous id is the recorded one and falls
// back to the current one, so a scene with only version 7 answers 7 to both questions. A scene
// that is not synced has neither.
TEST(SceneDetailTables, LatestAndPreviousVersionIds) {
  struct Case {
    const char* name;
    ComposableState scene;
    std::optional<std::int64_t> latest;
    std::optional<std::int64_t> previous;
  };
  const std::vector<Case> cases{
      {"not synced", ComposableState::notSynced(), std::nullopt, std::nullopt},
      {"current only", sceneWith(7, std::nullopt, std::nullopt, std::nullopt), 7, 7},
      {"updating wins", sceneWith(7, 9, 8, std::nullopt), 9, 7},
      {"reprocessing before current", sceneWith(7, std::nullopt, 8, 5), 8, 5},
      {"previous unset falls to current", sceneWith(7, std::nullopt, 8, std::nullopt), 8, 7},
      {"no versions", sceneWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(latestVersionId(c.scene), c.latest) << c.name;
    EXPECT_EQ(previousVersionId(c.scene), c.previous) << c.name;
  }
}

// A local build comes first, then the latest version once it has any state beyond notSynced, then
// the previous one if that is loaded. With 9 still loading and 7 synced the page keeps showing 7;
// as soon as 9 is extracting it shows 9, without waiting for it to be synced. A latest version
// that failed to load is passed over just like one that is loading.
TEST(SceneDetailTables, ShownVersion) {
  using Id = std::optional<std::int64_t>;
  struct Case {
    const char* name;
    Id latestId;
    ComposableVersionState latest;
    Id previousId;
    ComposableVersionState previous;
    Id localId;
    ComposableVersionState local;
    // Empty when there is no version to show, which differs from a shown version that is still
    // being built.
    std::optional<ShownVersion> shown;
  };
  // Id 12 differs from the 9 and 7 in the same row, so the result tells which of the three
  // candidates was picked.
  const ComposableVersionState building = ComposableVersionState::building(sceneVersion(12));
  const std::vector<Case> cases{
      {"update still loading: the synced current one",
       9,
       kLoading,
       7,
       syncedVersion(7),
       {},
       kLoading,
       ShownVersion{7, syncedVersion(7)}},
      {"update loaded: the update",
       9,
       syncedVersion(9),
       7,
       syncedVersion(7),
       {},
       kLoading,
       ShownVersion{9, syncedVersion(9)}},
      {"update extracting: shown at once",
       9,
       ComposableVersionState::extracting(sceneVersion(9)),
       7,
       syncedVersion(7),
       {},
       kLoading,
       ShownVersion{9, ComposableVersionState::extracting(sceneVersion(9))}},
      {"both loading: none", 9, kLoading, 7, kLoading, {}, kLoading, std::nullopt},
      {"latest loading, no previous: none", 9, kLoading, {}, kLoading, {}, kLoading, std::nullopt},
      {"a local build wins over the record", 9, syncedVersion(9), 7, syncedVersion(7), 12, building,
       ShownVersion{12, building}},
      {"scene not loaded: none", {}, kLoading, {}, kLoading, {}, kLoading, std::nullopt},
      {"latest failed to load, previous synced",
       9,
       ComposableVersionState::notSynced(CVSyncError{"gone", Instant()}),
       7,
       syncedVersion(7),
       {},
       kLoading,
       ShownVersion{7, syncedVersion(7)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseShownVersion(c.latestId, c.latest, c.previousId, c.previous, c.localId, c.local), c.shown)
        << c.name;
  }
}

// A missing workspace is spelled out as "null" and does not shorten the id. The same workspace
// under two scenes has to give two ids, or requests for different scenes could not be told apart.
TEST(SceneDetailTables, TakeRequestIdCarriesSceneAndWorkspace) {
  EXPECT_EQ(sceneDetailTakeRequestId("c_hall", std::nullopt), "scene-detail-c_hall-null");
  EXPECT_EQ(sceneDetailTakeRequestId("c_hall", 501), "scene-detail-c_hall-501");
  EXPECT_NE(sceneDetailTakeRequestId("c_hall", 501), sceneDetailTakeRequestId("c_yard", 501));
}

// The scene files tab depends on the version being a Blender scene. A standard scene and a version
// not yet loaded both get two tabs, so the third can appear once loading ends.
TEST(SceneDetailTables, TabsAndTabMode) {
  using Tabs = std::vector<SceneDetailTabMode>;
  EXPECT_EQ(sceneDetailTabs(syncedVersion(1)),
            (Tabs{SceneDetailTabMode::takes(), SceneDetailTabMode::renders(), SceneDetailTabMode::sceneFiles()}));
  const ComposableVersionState standard =
      ComposableVersionState::synced(sceneVersion(1), LoadSource::network(), Instant(), false, false, false);
  EXPECT_EQ(sceneDetailTabs(standard), (Tabs{SceneDetailTabMode::takes(), SceneDetailTabMode::renders()}));
  EXPECT_EQ(sceneDetailTabs(kLoading), (Tabs{SceneDetailTabMode::takes(), SceneDetailTabMode::renders()}));

  // Goes through dumped text and back, so what is compared has survived the written form and not
  // just an in-memory Json value.
  for (const SceneDetailTabMode& m :
       {SceneDetailTabMode::takes(), SceneDetailTabMode::renders(), SceneDetailTabMode::sceneFiles()}) {
    EXPECT_EQ(SceneDetailTabMode::fromJson(Json::parse(m.toJson().dump())), m);
  }
  EXPECT_EQ(SceneDetailTabMode::sceneFiles().toString(), "SceneDetailTabMode.sceneFiles()");
  EXPECT_EQ(SceneDetailTabMode::renders().toJson().dump(), R"({"runtimeType":"renders"})");
  EXPECT_EQ(SceneDetailTabMode(), SceneDetailTabMode::takes());
  // An unknown mode, a missing key, a bare string in place of an object and a number as the type
  // all have to end in std::invalid_argument; an unrelated exception type from the JSON layer
  // would fail the test.
  for (const char* bad : {R"({"runtimeType":"jobs"})", R"({})", R"("takes")", R"({"runtimeType":3})"}) {
    EXPECT_THROW(SceneDetailTabMode::fromJson(Json::parse(bad)), std::invalid_argument) << bad;
  }
}

// Without an entry the plugin is initialised but has no connections, which the open decision
// treats differently from an uninitialised plugin.
PluginState pluginWith(std::optional<PluginConnection> entry = std::nullopt) {
  std::vector<PluginConnection> entries;
  if (entry) entries.push_back(*entry);
  return PluginState::initialised(std::nullopt, 4100, PluginConnections(std::move(entries)));
}

// The rows fix the order of the checks: Blender version first, then the plugin, then whether this
// scene is open or being opened, and the files last. That is why 4.5.0 with the plugin off reports
// the version, and why a connected scene stays opened after its files are gone.
TEST(SceneDetailTables, OpenDecision) {
  // The major version stays 4; minor and patch move around the accepted range, which starts at
  // 4.4.3 and ends before 4.5.0.
  const auto blender = [](int minor, int patch) {
    return BlenderExecutableState::autoFound("/opt/blender/blender", SemVer{4, minor, patch}, std::nullopt);
  };
  const PluginState off = PluginState::uninitialised();
  const PluginState idle = pluginWith();
  const PluginState connecting = pluginWith(PluginConnection(PluginConnectionConnecting{{}, "k1", 42}));
  const PluginState connected = pluginWith(PluginConnection(PluginConnectionConnected{{}, "k1", 42, 5000}));
  // The decision is asked about scene 42, so this connection to 43 must not count and the control
  // stays at open.
  const PluginState otherScene = pluginWith(PluginConnection(PluginConnectionConnected{{}, "k2", 43, 5000}));
  const ComposableVersionState ready = syncedVersion(9, true, true);
  const ComposableVersionState notExtracted = syncedVersion(9, true, false);
  const ComposableVersionState extracting = ComposableVersionState::extracting(sceneVersion(9, blenderSceneType()));
  const ComposableVersionState updating = ComposableVersionState::updating(0.4, sceneVersion(9, blenderSceneType()));

  struct Case {
    const char* name;
    BlenderExecutableState blender;
    // A reference, as is the version below, so rows must name objects that outlive the table. A
    // temporary written into a row would be gone before the loop reads it.
    const PluginState& plugin;
    bool opening;
    const ComposableVersionState& version;
    // Empty means the check for a blend file has not answered yet. It leads to nothing, the same
    // as false, so opening is not offered before the answer is in.
    std::optional<bool> blend;
    OpenControl control;
  };
  const std::vector<Case> cases{
      {"4.4.2 refused", blender(4, 2), idle, false, ready, true, OpenControl::invalidBlenderVersion},
      {"4.4.3 accepted", blender(4, 3), idle, false, ready, true, OpenControl::open},
      {"4.5.0 refused", blender(5, 0), idle, false, ready, true, OpenControl::invalidBlenderVersion},
      {"4.4.9 accepted", blender(4, 9), idle, false, ready, true, OpenControl::open},
      {"no Blender", BlenderExecutableState::notFound(), idle, false, ready, true, OpenControl::invalidBlenderVersion},
      {"version before plugin", blender(5, 0), off, false, ready, true, OpenControl::invalidBlenderVersion},
      {"plugin off", blender(4, 3), off, false, ready, true, OpenControl::pluginNotInitialised},
      {"plugin off, version loading", blender(4, 3), off, false, kLoading, std::nullopt,
       OpenControl::pluginNotInitialised},
      {"connecting", blender(4, 3), connecting, false, ready, true, OpenControl::opening},
      {"connected", blender(4, 3), connected, false, ready, true, OpenControl::opened},
      {"connected, files gone", blender(4, 3), connected, false, notExtracted, false, OpenControl::opened},
      {"another scene open", blender(4, 3), otherScene, false, ready, true, OpenControl::open},
      {"preparing", blender(4, 3), idle, true, ready, true, OpenControl::opening},
      {"not extracted", blender(4, 3), idle, false, notExtracted, true, OpenControl::nothing},
      {"no blend file", blender(4, 3), idle, false, ready, false, OpenControl::nothing},
      {"blend check not answered", blender(4, 3), idle, false, ready, std::nullopt, OpenControl::nothing},
      {"extracting", blender(4, 3), idle, false, extracting, true, OpenControl::nothing},
      {"updating", blender(4, 3), idle, false, updating, true, OpenControl::nothing},
      {"version loading", blender(4, 3), idle, false, kLoading, true, OpenControl::nothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decideOpen({c.blender, c.plugin, 42, c.opening, c.version, c.blend}), c.control) << c.name;
  }
  const QString range = "Blender version must be greater than or equal to 4.4.3 and less than 4.5.0";
  // A refused version is named with its path ahead of the range.
  EXPECT_EQ(invalidBlenderVersionText(BlenderExecutableState::autoFound("/b", {4, 4, 2}, std::nullopt)),
            "Found Blender 4.4.2 at /b. " + range);
  // Refused for its empty path, a valid version has only the range to say.
  EXPECT_EQ(invalidBlenderVersionText(BlenderExecutableState::autoFound("", {4, 4, 3}, std::nullopt)), range);
}

// Titles exist for building, retry, cancel, update and extracting failures; the others give an
// empty optional, which is not the same as an empty title. The ages and platform suffixes are the
// other pieces of text checked here.
TEST(SceneDetailTables, FailureTitlesAndTimeLine) {
  const Instant at = Instant::fromMillis(1'700'000'000'000);
  const std::vector<std::pair<CVFailure, std::optional<QString>>> titles{
      {CVFailure::buildingFailure("m", at), "Building Error"},
      {CVFailure::retryFailure("m", at), "Retry Error"},
      {CVFailure::cancelFailure("m", at), "Cancel Error"},
      {CVFailure::updateFailure("m", at), "Update Error"},
      {CVFailure::extractingFailure("m", at), "Extracting Error"},
      {CVFailure::openFailure("m", at), std::nullopt},
      {CVFailure::deletionFailure("m", at), std::nullopt},
      {CVFailure::compactingFailure("m", at), std::nullopt},
  };
  for (const auto& [failure, title] : titles) EXPECT_EQ(cvFailureTitle(failure), title) << failure.toString();

  using namespace std::chrono;
  // Ages are taken back from the fixed instant, so -30 seconds lies in the future and still reads
  // "a moment ago". Larger units are cut to whole numbers: 30 hours is "a day ago" and 100 days is
  // "3 months ago".
  const std::vector<std::pair<Duration, const char*>> ago{
      {seconds(-30), "a moment ago"},    {seconds(10), "a moment ago"},         {seconds(60), "about a minute ago"},
      {minutes(5), "5 minutes ago"},     {minutes(60), "about an hour ago"},    {hours(3), "3 hours ago"},
      {hours(30), "a day ago"},          {hours(24 * 4), "4 days ago"},         {hours(24 * 40), "about a month ago"},
      {hours(24 * 100), "3 months ago"}, {hours(24 * 400), "about a year ago"}, {hours(24 * 365 * 3), "3 years ago"},
  };
  for (const auto& [age, text] : ago) EXPECT_EQ(relativeTimeAgo(at - age, at), text) << text;

  // The suffix brings its own leading space so it can be appended directly; platforms without a
  // label add nothing, not even the space.
  EXPECT_EQ(updatedFromSuffix(PlatformType::desktopApp()), " from Hub");
  EXPECT_EQ(updatedFromSuffix(PlatformType::backend()), " from Backend");
  EXPECT_EQ(updatedFromSuffix(PlatformType::blender()), " from Blender");
  EXPECT_EQ(updatedFromSuffix(PlatformType::mobileApp()), "");
  EXPECT_EQ(updatedFromSuffix(PlatformType::unknown()), "");
}

}  // namespace
}  // namespace scene_detail_tables_test
