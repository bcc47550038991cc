/*
 * Turns the state of a composable version into plain values the status panel can draw. mapStatus
 * picks the action and mapCVProgress the progress or error line; both choose first by the local
 * state, then, for a synced version, by the status in its data, and for a build by its stage or
 * scene type. The two walk the same states separately, so a change to one usually needs a look at
 * the other to keep button and line in step. The functions keep no state between calls: equal
 * input gives an equal result.
 */
#include "app/ui/scene_detail/scene_status_tables.h"

namespace vorlane::scenes {

namespace scene_status_tables {
namespace {

using Action = VersionAction;
using Op = VersionAction::Operation;

// Fields not set here keep the struct's defaults: not primary, no tooltip, and no operation, which
// the view reads as disabled.
Action tableOf(Action::Kind kind, QString label = {}) {
  Action a;
  a.kind = kind;
  a.label = std::move(label);
  return a;
}

// The label stays "Cancel" either way; only the operation tells an enabled button from a disabled
// one.
Action tableCancel(bool enabled) {
  Action a = tableOf(Action::Kind::cancel, QStringLiteral("Cancel"));
  a.operation = enabled ? Op::cancelComposableVersion : Op::none;
  return a;
}

// The struct is filled by position, so the argument order must follow the field order of
// VersionAction: kind, label, primary, tooltip, operation.
Action tableButton(const char* label, bool primary, std::optional<QString> tooltip, Op op) {
  return Action{Action::Kind::button, QString::fromUtf8(label), primary, std::move(tooltip), op};
}

Action tablePlain(const char* text) { return tableOf(Action::Kind::plainText, QString::fromUtf8(text)); }

// False for a type that is no scene at all, as well as for other kinds of scene.
bool isStandardScene(const ComposableType& type) {
  const auto* scene = type.as<SceneComposableType>();
  return scene && scene->sceneType.is<StandardSceneType>();
}

// Chooses by the local flag first, then the status, then the scene type. An empty Action means
// there is nothing to do.
Action syncedAction(const cv_state::Synced& s) {
  // Wins over the status: with this flag set even a failed version shows a disabled Cancel rather
  // than Retry.
  if (s.wasLocalBuilding) return tableCancel(false);
  const ComposableType& type = s.data.composableType;
  return s.data.status.map(
      [&](const DefaultComposableVersionStatus&) -> Action {
        const auto* scene = type.as<SceneComposableType>();
        if (!scene) return {};
        if (scene->sceneType.is<StandardSceneType>()) {
          return tableButton("Build Scene", true,
                             QStringLiteral("Converts a cloud scene into a blender scene. Takes and renders will be "
                                            "rooted to the latest version of the scene."),
                             Op::convertStandardScene);
        }
        const auto* blender = scene->sceneType.as<BlenderSceneType>();
        if (!blender) return {};
        return blender->blendSceneStatus.map(
            [](const GeneratingBlendSceneStatus&) { return tablePlain("GENERATING..."); },
            [](const TestingBlendSceneStatus&) { return tablePlain("TESTING..."); },
            [](const UnknownBlendSceneStatus&) { return tablePlain("UNKNOWN..."); },
            [&](const ReadyBlendSceneStatus&) -> Action {
              // Download is tested before Extract, so a version that is not downloaded offers
              // Download whatever its extracted flag says. With both flags set no action is left.
              if (!s.downloaded) {
                return tableButton("Download", true,
                                   QStringLiteral("Download new and updated scene components into the scene "
                                                  "folder.\nThis will not replace files that currently exist."),
                                   Op::downloadComposable);
              }
              if (!s.extracted) {
                return tableButton("Extract", false,
                                   QStringLiteral("Extract scene components into the scene folder.\nThis will not "
                                                  "replace files that currently exist."),
                                   Op::extract);
              }
              return {};
            });
      },
      [&](const BuildingComposableVersionStatus&) -> Action {
        // A standard scene gets the convert action here instead of Cancel. syncedProgress treats
        // the same case alike and shows the version info, not a build line.
        if (isStandardScene(type)) return tableButton("Build Scene", true, std::nullopt, Op::convertStandardScene);
        return tableCancel(true);
      },
      [](const FailedComposableVersionStatus&) {
        return tableButton("Retry", false, QStringLiteral("Retry the cloud build process."),
                           Op::retryComposableVersion);
      },
      [](const CancelledComposableVersionStatus&) {
        // Runs the same operation as Retry on a failed version; only the label and the tooltip
        // differ.
        return tableButton("Rebuild Scene", false, std::nullopt, Op::retryComposableVersion);
      },
      [](const DeletedComposableVersionStatus&) { return Action{}; },
      [](const UnknownComposableVersionStatus&) { return Action{}; });
}

// `progress` is a fraction, 0.25 for a quarter, and is passed on without clamping.
VersionProgress buildingProgress(QString title, double progress, QString subtitle) {
  VersionProgress p;
  p.kind = VersionProgress::Kind::building;
  p.title = std::move(title);
  p.progress = progress;
  p.subtitle = std::move(subtitle);
  return p;
}

VersionProgress genericProgress(const char* title) {
  VersionProgress p;
  p.kind = VersionProgress::Kind::generic;
  p.title = QString::fromUtf8(title);
  return p;
}

VersionProgress progressOf(VersionProgress::Kind kind) {
  VersionProgress p;
  p.kind = kind;
  return p;
}

VersionProgress versionInfo() { return progressOf(VersionProgress::Kind::versionInfo); }

// These are set during static initialization and read by the functions below at call time, so
// those functions must not be called from another file's static initializer, where the texts could
// still be empty.
const QString kCloudBuilding = QStringLiteral("Cloud building your scene...");
const QString kProxy = QStringLiteral("Generating proxy for mobile...");
const QString kSplat = QStringLiteral("Creating a gaussian representation...");

// The fractions are fixed per stage, not measured. A queued stage shares the number of its running
// one: 0.25 for building, 0.5 for splats, 0.75 for the proxy. The testing arm is reached only
// while no test render id is known, as syncedProgress handles the other case itself.
VersionProgress stageProgress(const BuildingStage& stage) {
  return stage.map(
      [](const BuildingStageQueuedForBuilding&) { return buildingProgress("Building Scene", 0.25, kCloudBuilding); },
      [](const BuildingStageBuilding&) { return buildingProgress("Building Scene", 0.25, kCloudBuilding); },
      [](const BuildingStageQueuedForProxyGeneration&) { return buildingProgress("Generating Proxy", 0.75, kProxy); },
      [](const BuildingStageGeneratingProxy&) { return buildingProgress("Generating Proxy", 0.75, kProxy); },
      [](const BuildingStageQueuedForSplatGeneration&) {
        return buildingProgress("Queue for Splat Generation", 0.5, kSplat);
      },
      [](const BuildingStageGeneratingSplat&) { return buildingProgress("Generating Splat", 0.5, kSplat); },
      [](const BuildingStageTesting&) { return buildingProgress("Testing Scene", 0.5, "Creating test render..."); },
      [](const BuildingStageUnknown&) { return buildingProgress("-", 0.5, "-"); });
}

// A missing text stays missing, while an empty one stays present, so the view can tell the two
// apart.
std::optional<QString> optionalText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return QString::fromStdString(*text);
}

// Here the status is tested before wasLocalBuilding, the reverse of syncedAction: a failed version
// shows its error line even when it was built locally.
VersionProgress syncedProgress(const cv_state::Synced& s, const QString& composableUid) {
  const ComposableVersion& data = s.data;
  return data.status.map(
      [&](const DefaultComposableVersionStatus&) {
        if (s.wasLocalBuilding) {
          return buildingProgress("Testing Scene", 0.5, "Creating test render...(synced.wasLocalBuilding)");
        }
        return versionInfo();
      },
      [](const DeletedComposableVersionStatus&) { return versionInfo(); },
      [](const CancelledComposableVersionStatus&) { return versionInfo(); },
      [&](const FailedComposableVersionStatus& failed) {
        VersionProgress p;
        p.kind = VersionProgress::Kind::error;
        p.title = failureTitle(failed.error);
        p.message = optionalText(failed.message);
        p.stackTrace = optionalText(failed.stackTrace);
        // The first arg call fills %1 and %2 in one pass, and the second fills the remaining %3.
        // Composable "a" with version "b" at content version 4 gives "c-a" on one line and
        // "cv-b-4" on the next.
        p.detailsHeader = QStringLiteral("c-%1\ncv-%2-%3")
                              .arg(composableUid, QString::fromStdString(data.uid))
                              .arg(data.contentVersion);
        return p;
      },
      [&](const BuildingComposableVersionStatus& building) {
        if (isStandardScene(data.composableType)) return versionInfo();
        // Both conditions are needed: the kind testRender tells the view to follow a render, which
        // it can do only with an id. Without one the stage's fixed line is shown.
        if (building.stage.is<BuildingStageTesting>() && data.testRenderId) {
          // Borrows the title, the 0.5 and the text used for a render not synced yet, then changes
          // the kind from building to testRender.
          VersionProgress p = testRenderProgress(std::nullopt);
          p.kind = VersionProgress::Kind::testRender;
          p.testRenderId = *data.testRenderId;
          return p;
        }
        return stageProgress(building.stage);
      },
      [](const UnknownComposableVersionStatus&) { return VersionProgress{}; });
}

}  // namespace
}  // namespace scene_status_tables

// The last arm takes every state not named above it, such as Building, Retrying or Updating, and
// shows a disabled Cancel. A newly added state would land there without a compile error.
VersionAction mapStatus(const ComposableVersionState& state) {
  return state.map(
      [](const cv_state::NotSynced&) { return scene_status_tables::tableOf(VersionAction::Kind::fallback); },
      [](const cv_state::Synced& s) { return scene_status_tables::syncedAction(s); },
      // Never produced by the holder: shown as nothing to act on.
      [](const cv_state::Deleted&) { return scene_status_tables::Action{}; },
      [](const auto&) { return scene_status_tables::tableCancel(false); });
}

// `composableUid` is used only in the details header of a failed version.
VersionProgress mapCVProgress(const ComposableVersionState& state, const QString& composableUid) {
  return state.map(
      [](const cv_state::NotSynced&) { return scene_status_tables::progressOf(VersionProgress::Kind::fallback); },
      [](const cv_state::BuildingDelta& d) {
        return scene_status_tables::buildingProgress(QString::fromStdString(d.progressDescription), d.progress,
                                                     QString::fromStdString(d.progressMessage));
      },
      [](const cv_state::Building&) {
        // Same title, fraction and text as the first synced build stages, so the line does not
        // jump when the synced state takes over.
        return scene_status_tables::buildingProgress("Building Scene", 0.25, scene_status_tables::kCloudBuilding);
      },
      [](const cv_state::Retrying&) { return scene_status_tables::genericProgress("Retrying"); },
      [](const cv_state::Cancelling&) { return scene_status_tables::genericProgress("Cancelling"); },
      [](const cv_state::Extracting&) { return scene_status_tables::genericProgress("Extracting"); },
      [](const cv_state::Updating& u) {
        // The upload fills the stretch from 0.2 to 0.5 of the bar, while the subtitle shows the
        // upload's own share: a progress of 0.5 gives 0.2 + 0.3 x 0.5 = 0.35 and "50.00%".
        return scene_status_tables::buildingProgress(QStringLiteral("Uploading"), 0.2 + 0.3 * u.progress,
                                                     percentText(u.progress));
      },
      [&](const cv_state::Synced& s) { return scene_status_tables::syncedProgress(s, composableUid); },
      // Never produced by the holder.
      [](const auto&) { return VersionProgress{}; });
}

// The handlers take no arguments, so only their position ties a title to a failure kind. Keep them
// in the order that `when` declares.
QString failureTitle(const ComposableVersionFailed& kind) {
  return kind.when(
      [] { return QStringLiteral("Scene build error"); }, [] { return QStringLiteral("Asset build error"); },
      [] { return QStringLiteral("Proxy build error"); }, [] { return QStringLiteral("Queue timeout"); },
      [] { return QStringLiteral("Scene test error"); }, [] { return QStringLiteral("Splat generation error"); },
      [] { return QStringLiteral("Unknown error"); });
}

QString renderStatusWord(const RenderStatus& status) {
  // Each arm returns a string literal, which lives for the whole program, so the pointer stays
  // valid after the lambda returns. Several statuses share a word on purpose of display: waiting
  // for packaging and packaging both read "packaging".
  const char* word = status.map(
      [](const DefaultRenderStatus&) { return "completed"; }, [](const BuildingRenderStatus&) { return "building"; },
      [](const QueuedRenderStatus&) { return "creating"; },
      [](const QueuedForPreparationRenderStatus&) { return "preparing"; },
      [](const QueuedForStabilizingRenderStatus&) { return "stabilizing"; },
      [](const QueuedForPackagingRenderStatus&) { return "packaging"; },
      [](const QueuedForVodPackagingRenderStatus&) { return "packaging"; },
      [](const QueuedForRenderingRenderStatus&) { return "queued"; },
      [](const PreparingRenderStatus&) { return "preparing"; },
      [](const PackagingRenderStatus&) { return "packaging"; },
      [](const RenderingRenderStatus&) { return "rendering"; },
      [](const VodPackagingRenderStatus&) { return "packaging"; },
      [](const StabilizingRenderStatus&) { return "stabilizing"; },
      [](const DeletedRenderStatus&) { return "deleted"; }, [](const FailedRenderStatus&) { return "error"; },
      [](const CancelledRenderStatus&) { return "cancelled"; }, [](const UnknownRenderStatus&) { return "-"; });
  return QString::fromUtf8(word);
}

VersionProgress testRenderProgress(const std::optional<RenderStatus>& status) {
  if (!status)
    return scene_status_tables::buildingProgress("Testing Scene", 0.5, "Creating test render...(not synced)");
  // The first handler, without an argument, serves the statuses not listed, such as stabilizing,
  // with 0.5. A render in the rendering status gives 0.8 and the text "Test rendering...".
  const double progress = status->maybeMap(
      [] { return 0.5; }, [](const QueuedRenderStatus&) { return 0.5; },
      [](const QueuedForPreparationRenderStatus&) { return 0.6; }, [](const PreparingRenderStatus&) { return 0.6; },
      [](const QueuedForRenderingRenderStatus&) { return 0.7; }, [](const RenderingRenderStatus&) { return 0.8; },
      [](const QueuedForPackagingRenderStatus&) { return 0.9; }, [](const PackagingRenderStatus&) { return 0.9; },
      [](const DefaultRenderStatus&) { return 1.0; });
  return scene_status_tables::buildingProgress(
      QStringLiteral("Testing Scene"), progress,
      QStringLiteral("Test ") + renderStatusWord(*status) + QStringLiteral("..."));
}

// QString::number ignores the user's locale, so the decimal sign is a point: 0.3333 becomes
// "33.33%". Values above 1 are not capped.
QString percentText(double fraction) { return QString::number(fraction * 100.0, 'f', 2) + QLatin1Char('%'); }

}  // namespace vorlane::scenes
