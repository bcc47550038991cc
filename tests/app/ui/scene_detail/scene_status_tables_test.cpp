/*
 * Checks the tables that turn a scene version's state into what its page shows, with no window or
 * account: mapStatus gives the header button, mapCVProgress the progress or error line, and
 * renderStatusWord with testRenderProgress the line for a test render. Small builders make the
 * version states, and most tests run a list of cases through one mapping and compare the result
 * field by field. The expected labels, texts and fractions are written out as literals, so a
 * change of wording in the tables has to be made here as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/ui/common/dialogs/view_kit.h"
#include "app/ui/scene_detail/scene_status_tables.h"

using namespace vorlane;
using namespace vorlane::scenes;

namespace {

using Kind = VersionAction::Kind;
using Op = VersionAction::Operation;

ComposableType standardScene() { return ComposableType::scene(SceneType(StandardSceneType{})); }
ComposableType blenderScene(BlendSceneStatus status) {
  BlenderSceneType b;
  b.blendSceneStatus = std::move(status);
  return ComposableType::scene(SceneType(std::move(b)));
}
ComposableType ready() { return blenderScene(BlendSceneStatus(ReadyBlendSceneStatus{})); }

// The uid and the content version are fixed because they come back in the header of the error
// details: "cv_uid" and 4 give the line "cv-cv_uid-4". The testRenderId is left alone, and the
// test that needs one sets it.
ComposableVersion versionOf(ComposableVersionStatus status, ComposableType type) {
  ComposableVersion v;
  v.uid = "cv_uid";
  v.contentVersion = 4;
  v.status = std::move(status);
  v.composableType = std::move(type);
  return v;
}

// Wraps a version as loaded from the network. The flags default to a scene that is neither on disk
// nor built by this application, so a case names just the ones it is about.
ComposableVersionState synced(ComposableVersionStatus status, ComposableType type, bool downloaded = false,
                              bool extracted = false, bool wasLocalBuilding = false) {
  return ComposableVersionState::synced(versionOf(std::move(status), std::move(type)), LoadSource::network(), Instant(),
                                        downloaded, extracted, wasLocalBuilding);
}

ComposableVersionStatus building(BuildingStage stage = BuildingStage::building()) {
  return ComposableVersionStatus::buildingStatus(std::move(stage));
}

// One row of the button table: a state and the action expected from it. The name is for the
// failure message alone.
struct ActionCase {
  const char* name;
  ComposableVersionState state;
  Kind kind;
  QString label;
  bool primary;
  // Op::none goes with kinds that cannot be pressed, and also with a Cancel that has nothing to
  // cancel on the server.
  Op op;
  // nullopt means no tooltip at all and does not compare equal to an empty string.
  std::optional<QString> tooltip;
};

// The cases show an order of precedence. A state other than synced decides alone; in a synced one
// the mark of a local build comes first, then the server status, and the scene type and disk flags
// matter only where the status leaves a choice.
TEST(SceneHeaderButton, ActionForEveryStateAndStatus) {
  // A ready, default version would map to Download if it were synced. The Cancel expected from the
  // busy states therefore shows that the state wins over the version inside it.
  const ComposableVersion data = versionOf(ComposableVersionStatus::defaultStatus(), ready());
  // Goes with a standard scene in its default status. While such a scene is building it keeps the
  // same button, but without the tooltip.
  const QString buildTip = QStringLiteral(
      "Converts a cloud scene into a blender scene. Takes and renders will be rooted to the latest version of the "
      "scene.");
  // A ready Blender scene walks through the disk flags: nothing on disk gives Download, downloaded
  // gives Extract, extracted gives no button. Failed gives Retry for a standard scene and for an
  // unknown type alike, while cancelled runs the same operation under the label "Rebuild Scene". A
  // building Blender scene has a Cancel with an operation, unlike the busy local states.
  const std::vector<ActionCase> cases{
      {"notSynced", ComposableVersionState::notSynced(), Kind::fallback, "", false, Op::none, std::nullopt},
      {"updating", ComposableVersionState::updating(0.4, data), Kind::cancel, "Cancel", false, Op::none, std::nullopt},
      {"extracting", ComposableVersionState::extracting(data), Kind::cancel, "Cancel", false, Op::none, std::nullopt},
      {"buildingDelta", ComposableVersionState::buildingDelta(0.1, "Creating Delta", "Capturing...", data),
       Kind::cancel, "Cancel", false, Op::none, std::nullopt},
      {"building", ComposableVersionState::building(data), Kind::cancel, "Cancel", false, Op::none, std::nullopt},
      {"retrying", ComposableVersionState::retrying(data), Kind::cancel, "Cancel", false, Op::none, std::nullopt},
      {"cancelling", ComposableVersionState::cancelling(data), Kind::cancel, "Cancel", false, Op::none, std::nullopt},
      {"standard default", synced(ComposableVersionStatus::defaultStatus(), standardScene()), Kind::button,
       "Build Scene", true, Op::convertStandardScene, buildTip},
      {"generating",
       synced(ComposableVersionStatus::defaultStatus(), blenderScene(BlendSceneStatus(GeneratingBlendSceneStatus{}))),
       Kind::plainText, "GENERATING...", false, Op::none, std::nullopt},
      {"testing",
       synced(ComposableVersionStatus::defaultStatus(), blenderScene(BlendSceneStatus(TestingBlendSceneStatus{}))),
       Kind::plainText, "TESTING...", false, Op::none, std::nullopt},
      {"blend unknown",
       synced(ComposableVersionStatus::defaultStatus(), blenderScene(BlendSceneStatus(UnknownBlendSceneStatus{}))),
       Kind::plainText, "UNKNOWN...", false, Op::none, std::nullopt},
      {"ready, missing", synced(ComposableVersionStatus::defaultStatus(), ready()), Kind::button, "Download", true,
       Op::downloadComposable,
       QStringLiteral("Download new and updated scene components into the scene folder.\n"
                      "This will not replace files that currently exist.")},
      {"ready, downloaded", synced(ComposableVersionStatus::defaultStatus(), ready(), true), Kind::button, "Extract",
       false, Op::extract,
       QStringLiteral(
           "Extract scene components into the scene folder.\nThis will not replace files that currently exist.")},
      {"ready, extracted", synced(ComposableVersionStatus::defaultStatus(), ready(), true, true), Kind::nothing, "",
       false, Op::none, std::nullopt},
      {"asset default",
       synced(ComposableVersionStatus::defaultStatus(), ComposableType::asset(AssetType(UnknownAssetType{}))),
       Kind::nothing, "", false, Op::none, std::nullopt},
      {"unknown type", synced(ComposableVersionStatus::defaultStatus(), ComposableType::unknown()), Kind::nothing, "",
       false, Op::none, std::nullopt},
      {"standard building", synced(building(BuildingStage::generatingProxy()), standardScene()), Kind::button,
       "Build Scene", true, Op::convertStandardScene, std::nullopt},
      {"blender building", synced(building(), ready()), Kind::cancel, "Cancel", false, Op::cancelComposableVersion,
       std::nullopt},
      {"failed standard",
       synced(ComposableVersionStatus::failed(ComposableVersionFailed::sceneBuild(), "m", std::nullopt),
              standardScene()),
       Kind::button, "Retry", false, Op::retryComposableVersion, QStringLiteral("Retry the cloud build process.")},
      {"failed asset",
       synced(ComposableVersionStatus::failed(ComposableVersionFailed::unknown(), std::nullopt, std::nullopt),
              ComposableType::unknown()),
       Kind::button, "Retry", false, Op::retryComposableVersion, QStringLiteral("Retry the cloud build process.")},
      {"cancelled", synced(ComposableVersionStatus::cancelled(), ready()), Kind::button, "Rebuild Scene", false,
       Op::retryComposableVersion, std::nullopt},
      {"deleted", synced(ComposableVersionStatus::deletedStatus(), ready()), Kind::nothing, "", false, Op::none,
       std::nullopt},
      {"unknown status", synced(ComposableVersionStatus::unknown(), standardScene()), Kind::nothing, "", false,
       Op::none, std::nullopt},
      // The application's own build of a new version outranks every server status.
      {"local building, failed",
       synced(ComposableVersionStatus::failed(ComposableVersionFailed::sceneBuild(), "m", std::nullopt), ready(), true,
              true, true),
       Kind::cancel, "Cancel", false, Op::none, std::nullopt},
      {"local building, standard",
       synced(ComposableVersionStatus::defaultStatus(), standardScene(), false, false, true), Kind::cancel, "Cancel",
       false, Op::none, std::nullopt},
  };
  // EXPECT lets the remaining fields and cases run after a mismatch, and the trace names the case
  // that failed.
  for (const ActionCase& t : cases) {
    SCOPED_TRACE(t.name);
    const VersionAction a = mapStatus(t.state);
    EXPECT_EQ(a.kind, t.kind);
    EXPECT_EQ(a.label, t.label);
    EXPECT_EQ(a.primary, t.primary);
    EXPECT_EQ(a.operation, t.op);
    EXPECT_EQ(a.tooltip, t.tooltip);
  }
}

// One row of the progress table. The progress is a fraction of the whole bar; in this table the
// kinds other than building leave it at 0.
struct ProgressCase {
  const char* name;
  ComposableVersionState state;
  VersionProgress::Kind kind;
  QString title;
  QString subtitle;
  double progress;
};

// Uploading fills just a part of the bar, from 0.2 to 0.5, as 0.2 + 0.3 times the fraction: half
// an upload gives 0.35, while the subtitle still says 50.00%. A cloud build stands at 0.25, splat
// work and testing at 0.5 and proxy work at 0.75, with a queued stage at the same place as its
// running one.
TEST(SceneVersionProgress, LineForEveryStateStageAndStatus) {
  using K = VersionProgress::Kind;
  // On its own this version would show the versionInfo line, so the busy states below are seen to
  // decide without looking at its status.
  const ComposableVersion data = versionOf(ComposableVersionStatus::defaultStatus(), ready());
  // buildingDelta swaps its texts on the way: the second argument becomes the title and the first
  // the subtitle, and its fraction is passed on unscaled. A default version that was built locally
  // shows the testing line instead of versionInfo, and a standard scene shows no build progress
  // even while it is building.
  const std::vector<ProgressCase> cases{
      {"notSynced", ComposableVersionState::notSynced(), K::fallback, "", "", 0},
      {"delta", ComposableVersionState::buildingDelta(0.3, "Moving Files", "Preparing files for upload...", data),
       K::building, "Preparing files for upload...", "Moving Files", 0.3},
      {"building", ComposableVersionState::building(data), K::building, "Building Scene",
       "Cloud building your scene...", 0.25},
      {"retrying", ComposableVersionState::retrying(data), K::generic, "Retrying", "", 0},
      {"cancelling", ComposableVersionState::cancelling(data), K::generic, "Cancelling", "", 0},
      {"extracting", ComposableVersionState::extracting(data), K::generic, "Extracting", "", 0},
      {"uploading 0", ComposableVersionState::updating(0, data), K::building, "Uploading", "0.00%", 0.2},
      {"uploading half", ComposableVersionState::updating(0.5, data), K::building, "Uploading", "50.00%", 0.35},
      {"uploading 1", ComposableVersionState::updating(1, data), K::building, "Uploading", "100.00%", 0.5},
      {"default", synced(ComposableVersionStatus::defaultStatus(), ready()), K::versionInfo, "", "", 0},
      {"default, local build", synced(ComposableVersionStatus::defaultStatus(), ready(), false, false, true),
       K::building, "Testing Scene", "Creating test render...(synced.wasLocalBuilding)", 0.5},
      {"deleted", synced(ComposableVersionStatus::deletedStatus(), ready()), K::versionInfo, "", "", 0},
      {"cancelled", synced(ComposableVersionStatus::cancelled(), ready()), K::versionInfo, "", "", 0},
      {"standard building", synced(building(), standardScene()), K::versionInfo, "", "", 0},
      {"queued", synced(building(BuildingStage::queuedForBuilding()), ready()), K::building, "Building Scene",
       "Cloud building your scene...", 0.25},
      {"cloud building", synced(building(BuildingStage::building()), ready()), K::building, "Building Scene",
       "Cloud building your scene...", 0.25},
      {"queued proxy", synced(building(BuildingStage::queudForProxyGeneration()), ready()), K::building,
       "Generating Proxy", "Generating proxy for mobile...", 0.75},
      {"proxy", synced(building(BuildingStage::generatingProxy()), ready()), K::building, "Generating Proxy",
       "Generating proxy for mobile...", 0.75},
      {"queued splat", synced(building(BuildingStage::queuedForSplatGeneration()), ready()), K::building,
       "Queue for Splat Generation", "Creating a gaussian representation...", 0.5},
      {"splat", synced(building(BuildingStage::generatingSplat()), ready()), K::building, "Generating Splat",
       "Creating a gaussian representation...", 0.5},
      {"stage unknown", synced(building(BuildingStage::unknown()), ready()), K::building, "-", "-", 0.5},
      {"testing, no render",
       synced(building(BuildingStage::testing()), ComposableType::asset(AssetType(UnknownAssetType{}))), K::building,
       "Testing Scene", "Creating test render...", 0.5},
      {"unknown", synced(ComposableVersionStatus::unknown(), ready()), K::nothing, "", "", 0},
  };
  for (const ProgressCase& t : cases) {
    SCOPED_TRACE(t.name);
    // The uid is needed for the details header of a failed version; none of the cases in this
    // table has failed, so its value does not show.
    const VersionProgress p = mapCVProgress(t.state, "c_uid");
    EXPECT_EQ(p.kind, t.kind);
    EXPECT_EQ(p.title, t.title);
    EXPECT_EQ(p.subtitle, t.subtitle);
    // The upload fractions are calculated, so they are compared with a tolerance rather than bit
    // for bit.
    EXPECT_NEAR(p.progress, t.progress, 1e-9);
  }
}

// The testing stage has two forms. With a test render id the line becomes testRender and carries
// the id, so that the render can be followed; without one it is an ordinary building line, as in
// the table above.
TEST(SceneVersionProgress, TestingStageWithARenderFollowsIt) {
  ComposableVersion v = versionOf(building(BuildingStage::testing()), ready());
  v.testRenderId = 77;
  const VersionProgress p =
      mapCVProgress(ComposableVersionState::synced(v, LoadSource::network(), Instant(), false, false, false), "c_uid");
  EXPECT_EQ(p.kind, VersionProgress::Kind::testRender);
  EXPECT_EQ(p.testRenderId, 77);
  // The words used until the render itself is known. The bar already stands at 0.5, the same as
  // for testing without a render.
  EXPECT_EQ(p.subtitle, "Creating test render...(not synced)");
  EXPECT_DOUBLE_EQ(p.progress, 0.5);
}

// The failure kind chooses the title and nothing else: message, trace and header are the same for
// each kind.
TEST(SceneVersionProgress, FailedVersionCarriesTitleAndDetailsHeader) {
  struct Case {
    ComposableVersionFailed kind;
    const char* title;
  };
  const std::vector<Case> cases{{ComposableVersionFailed::sceneBuild(), "Scene build error"},
                                {ComposableVersionFailed::assetBuild(), "Asset build error"},
                                {ComposableVersionFailed::assetTest(), "Scene test error"},
                                {ComposableVersionFailed::proxyBuild(), "Proxy build error"},
                                {ComposableVersionFailed::queueTimeout(), "Queue timeout"},
                                {ComposableVersionFailed::splatGeneration(), "Splat generation error"},
                                {ComposableVersionFailed::unknown(), "Unknown error"}};
  for (const Case& t : cases) {
    const VersionProgress p =
        mapCVProgress(synced(ComposableVersionStatus::failed(t.kind, "boom", "Traceback"), ready()), "c_uid");
    EXPECT_EQ(p.kind, VersionProgress::Kind::error);
    EXPECT_EQ(p.title, t.title);
    EXPECT_EQ(p.message, QStringLiteral("boom"));
    EXPECT_EQ(p.stackTrace, QStringLiteral("Traceback"));
    // "c-" and the scene's uid make the first line; "cv-", the version's uid and its content
    // version make the second. With "c_uid", "cv_uid" and 4 that is "c-c_uid" and "cv-cv_uid-4".
    EXPECT_EQ(p.detailsHeader, "c-c_uid\ncv-cv_uid-4");
  }
  // A failure without message and trace leaves both unset instead of empty, which lets the page
  // tell that there are no details to open. Title and header are still filled.
  const VersionProgress bare = mapCVProgress(
      synced(ComposableVersionStatus::failed(ComposableVersionFailed::sceneBuild(), std::nullopt, std::nullopt),
             ready()),
      "c_uid");
  EXPECT_FALSE(bare.message);
  EXPECT_FALSE(bare.stackTrace);
  // The copied details start with the two identifier lines, then the title, message and cleaned trace.
  const QString copied =
      ViewKit::errorDetails(bare.detailsHeader, bare.title, "boom", "Traceback (most recent call last):\n\n  oops\n");
  // Two header lines, the title and the message make up the first four lines, which fixes their
  // order.
  EXPECT_EQ(copied.split('\n').mid(0, 4), (QStringList{"c-c_uid", "cv-cv_uid-4", "Scene build error", "boom"}));
  // The trace went in as "  oops" with a line break after it. Both the indent and the closing
  // break are gone, otherwise the last piece would be indented or empty.
  EXPECT_EQ(copied.split('\n').last(), "oops");
}

// Checks the word for each render status and the line built from it.
TEST(SceneVersionProgress, RenderWordsAndTestRenderProgress) {
  struct Case {
    RenderStatus status;
    const char* word;
    double progress;
  };
  // The statuses on the way to a finished render climb from preparing at 0.6 through queued at
  // 0.7, rendering at 0.8 and packaging at 0.9 to completed at 1.0. The others stay at 0.5,
  // including the failed, cancelled and unknown ones. Some words are shared, and then the progress
  // tells them apart: "packaging" stands for 0.9, but for 0.5 when it is the VOD packaging.
  const std::vector<Case> cases{
      {RenderStatus(DefaultRenderStatus{}), "completed", 1.0},
      {RenderStatus(BuildingRenderStatus{}), "building", 0.5},
      {RenderStatus(QueuedRenderStatus{}), "creating", 0.5},
      {RenderStatus(QueuedForPreparationRenderStatus{}), "preparing", 0.6},
      {RenderStatus(QueuedForStabilizingRenderStatus{}), "stabilizing", 0.5},
      {RenderStatus(QueuedForPackagingRenderStatus{}), "packaging", 0.9},
      {RenderStatus(QueuedForVodPackagingRenderStatus{}), "packaging", 0.5},
      {RenderStatus(QueuedForRenderingRenderStatus{}), "queued", 0.7},
      {RenderStatus(PreparingRenderStatus{}), "preparing", 0.6},
      {RenderStatus(PackagingRenderStatus{}), "packaging", 0.9},
      {RenderStatus(RenderingRenderStatus{3, 10}), "rendering", 0.8},
      {RenderStatus(VodPackagingRenderStatus{}), "packaging", 0.5},
      {RenderStatus(StabilizingRenderStatus{}), "stabilizing", 0.5},
      {RenderStatus(DeletedRenderStatus{}), "deleted", 0.5},
      {RenderStatus(FailedRenderStatus{}), "error", 0.5},
      {RenderStatus(CancelledRenderStatus{}), "cancelled", 0.5},
      {RenderStatus(UnknownRenderStatus{}), "-", 0.5},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.word);
    EXPECT_EQ(renderStatusWord(t.status), t.word);
    const VersionProgress p = testRenderProgress(t.status);
    EXPECT_EQ(p.title, "Testing Scene");
    // The same word is used inside the subtitle, so the rendering status reads "Test
    // rendering...".
    EXPECT_EQ(p.subtitle, QStringLiteral("Test %1...").arg(t.word));
    EXPECT_DOUBLE_EQ(p.progress, t.progress);
  }
}

}  // namespace
