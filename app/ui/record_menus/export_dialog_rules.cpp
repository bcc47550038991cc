/*
 * Decides what the export dialogs offer and how the exported files are named, keeping no state
 * between calls. A take goes through `takeExportOptions` to become rows with a source and a
 * suffix; a prefix and `takeExportTargetName` then turn a row into a file name. Renders use the
 * artifact label and filter, and a prefix of their own. Both prefixes take the scene name from
 * `exportSceneName`, so the two dialogs agree on it.
 */
#include "app/ui/record_menus/export_dialog_rules.h"

#include <QFileInfo>

#include <exception>
#include <functional>

#include "app/state/batch_render_artifact_export_state/batch_export_controller.h"
#include "app/utils/logging.h"

namespace vorlane::scenes {

// Has a branch for each kind, including those `isExportableArtifact` rejects, so a label never
// depends on whether the kind is listed.
QString artifactRowLabel(const RenderArtifactType& type) {
  return type.map(
      [](const BeautyPassRenderArtifactType&) { return QStringLiteral("Beauty Pass"); },
      [](const BeautyPassOptimizedRenderArtifactType&) { return QStringLiteral("Beauty Pass Optimized"); },
      [](const BeautyPass1KRenderArtifactType&) { return QStringLiteral("Beauty Pass 1K"); },
      [](const BeautyPass512RenderArtifactType&) { return QStringLiteral("Beauty Pass 512"); },
      [](const BlendZipRenderArtifactType&) { return QStringLiteral("Blend Zip"); },
      [](const BlendZstRenderArtifactType&) { return QStringLiteral("Blend Zst"); },
      [](const VideoRenderArtifactType&) { return QStringLiteral("Video"); },
      [](const ProresVideoRenderArtifactType&) { return QStringLiteral("Prores Video"); },
      [](const StabilizedVideoRenderArtifactType&) { return QStringLiteral("Stabilized Video"); },
      [](const StabilizedHlsHqRenderArtifactType&) { return QStringLiteral("Stabilized HLS HQ"); },
      [](const ThumbnailRenderArtifactType&) { return QStringLiteral("Thumbnail"); },
      [](const HlsHqRenderArtifactType&) { return QStringLiteral("HLS HQ"); },
      [](const Hls720pNoAudioRenderArtifactType&) { return QStringLiteral("HLS 720p No Audio"); },
      [](const HlsMasterRenderArtifactType&) { return QStringLiteral("Master"); },
      [](const AudioMixdownLinearPCMRenderArtifactType&) { return QStringLiteral("Audio Mixdown Linear PCM"); },
      [](const MultilayerExrFramesZipRenderArtifactType&) { return QStringLiteral("Multilayer EXR Frames Zip"); },
      [](const MultilayerExrFrameRenderArtifactType&) { return QStringLiteral("Multilayer EXR Frame"); },
      [](const UnknownRenderArtifactType&) { return QStringLiteral("Unknown"); });
}

// Works by exclusion: a kind not named here counts as exportable, so a new stream or preview kind
// has to be added to be kept out of the dialog.
bool isExportableArtifact(const RenderArtifactType& type) {
  return !(type.is<HlsMasterRenderArtifactType>() || type.is<HlsHqRenderArtifactType>() ||
           type.is<Hls720pNoAudioRenderArtifactType>() || type.is<StabilizedHlsHqRenderArtifactType>() ||
           type.is<ThumbnailRenderArtifactType>() || type.is<UnknownRenderArtifactType>());
}

namespace export_dialog_rules {
namespace {

// Searches the take's artifacts, unlike the audio and depth options, which go by the download URLs
// of the take type. One matte, still or video, is enough.
bool hasMatte(const Take& take) {
  for (const TakeArtifact& a : take.artifacts) {
    if (a.artifactType.is<HumanMatteStillTakeArtifactType>() || a.artifactType.is<HumanMatteVideoTakeArtifactType>()) {
      return true;
    }
  }
  return false;
}

}  // namespace
}  // namespace export_dialog_rules

std::vector<TakeExportOption> takeExportOptions(const Take& take, const QString& depsPath) {
  // At most one of these is non-null. For a take that is neither still nor video both are null,
  // which switches off the audio, depth and human depth rows.
  const auto* still = take.takeType.as<StillARTakeType>();
  const auto* video = take.takeType.as<VideoARTakeType>();
  struct Row {
    ExportCaptureDataOptions option;
    const char* label;
    const char* suffix;
    bool offered;
    // Kept as a function so that the path is worked out only for offered rows and inside the `try`
    // below. The lambdas capture by reference and must not outlive this call.
    std::function<std::optional<QString>()> source;
  };
  // The order here is the order of the dialog's rows. A still with a depth URL, but no human depth
  // and no matte, gets Backplate, Depth and Frame Data, provided none of their sources throws.
  const Row rows[] = {
      {ExportCaptureDataOptions::backplate, "Backplate", "-backplate.", true,
       [&] { return take.getBackplatePath(depsPath); }},
      {ExportCaptureDataOptions::backplateAudio, "Backplate Audio", "-backplate_audio.",
       video && video->videoArAudioDownloadUrl.has_value(), [&] { return take.getBackplateAudioPath(depsPath); }},
      {ExportCaptureDataOptions::depth, "Depth", "-depth.",
       (still && still->stillArDepthDownloadUrl) || (video && video->videoArDepthDownloadUrl),
       [&] { return take.getDepthPath(depsPath); }},
      {ExportCaptureDataOptions::humanDepth, "Human Depth", "-human_depth.",
       (still && still->stillArHumanDepthDownloadUrl) || (video && video->videoArHumanDepthDownloadUrl),
       [&] { return take.getHumanDepthPath(depsPath); }},
      {ExportCaptureDataOptions::humanMatte, "Human Matte", "-human_matte.", export_dialog_rules::hasMatte(take),
       [&] { return take.getHumanMattePath(depsPath); }},
      {ExportCaptureDataOptions::frameData, "Frame Data", "-frame_data.", true,
       [&] { return take.getFrameData(depsPath); }},
  };
  std::vector<TakeExportOption> out;
  for (const Row& row : rows) {
    if (!row.offered) continue;
    // Two outcomes are kept apart: a source that throws drops the row, while one that returns
    // nothing keeps it with an empty `source`, which callers must check before using.
    std::optional<QString> source;
    try {
      source = row.source();
    } catch (const std::exception& e) {
      // A take kind without this file (placeholder, unknown): nothing to offer.
      Logger::get("export_take_dialog").fine(std::string("no ") + row.label + ": " + e.what());
      continue;
    }
    out.push_back({row.option, QString::fromLatin1(row.label), QString::fromLatin1(row.suffix), std::move(source)});
  }
  return out;
}

// A fixed 150 plus 45 for each row: no rows give 150, three rows give 150 + 135 = 285.
int takeExportPageHeight(int optionRows) { return 150 + 45 * optionRows; }

std::string exportSceneName(const std::string& recordSceneName, std::optional<std::int64_t> recordComposableId,
                            const std::optional<Composable>& openScene) {
  // Both the open scene and the record's scene id must be known and equal. A record of scene 7
  // takes the open scene's name only while scene 7 is open; with scene 9 open, or no id, it keeps
  // the name it carries.
  if (openScene && recordComposableId && openScene->id == *recordComposableId) return openScene->name;
  return recordSceneName;
}

std::string renderExportPrefix(const Render& render, std::optional<std::int64_t> renderComposableId,
                               const std::optional<Composable>& openScene) {
  // Scene "Alley", take 3, content version 2 gives "Alley_take 3_render v2". Spaces are left in,
  // unlike in the take name of `takeExportPrefix`.
  return exportSceneName(render.sceneName, renderComposableId, openScene) + "_take " +
         std::to_string(render.takeSequenceNumber) + "_render v" + std::to_string(render.contentVersion);
}

std::string takeExportPrefix(const Take& take, const std::optional<Composable>& openScene) {
  std::string name = take.takeName();
  // Only the take's own name is changed; spaces in the scene name stay. Scene "Big Hall" with a
  // take named "Take 3" gives "Big Hall_Take-3".
  for (char& ch : name) {
    if (ch == ' ') ch = '-';
  }
  return exportSceneName(take.sceneName, take.composableId, openScene) + "_" + name;
}

QString takeExportTargetName(const std::string& prefix, const QString& suffix, const QString& source) {
  // The folders are cut off first, so a dot in a folder name is not mistaken for the start of an
  // extension.
  const QString file = QFileInfo(source).fileName();
  // The last dot counts: "a.tar.gz" yields "gz". The dot itself is skipped because the suffix
  // already ends in one: "-depth." and "exr" join as "-depth.exr".
  const qsizetype dot = file.lastIndexOf(u'.');
  const QString extension = dot < 0 ? QString() : file.mid(dot + 1);
  // Only the prefix is sanitized, as it carries scene and take names; the suffixes come from the
  // fixed table above.
  return QString::fromStdString(sanitizeExportPrefix(prefix)) + suffix + extension;
}

}  // namespace vorlane::scenes
