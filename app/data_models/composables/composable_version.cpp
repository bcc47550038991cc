// The version record from its field list, its capture-file paths and its render estimate.

#include "app/data_models/composables/composable_version.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QDir>

#include "app/data_models/common/value_record_impl.h"
#include "app/utils/logging.h"
#include "lib/text/text_form.h"

namespace vorlane {

// Each pair ties a key string to the member that holds its value, so a member can be renamed
// freely while a changed string no longer matches existing records. The return type is deduced,
// which means the body has to stand before any code that uses the list; the macro below therefore
// comes after it.
constexpr auto ComposableVersion::fields() {
  using V = ComposableVersion;
  return std::tuple{record::field("id", &V::id), record::field("uid", &V::uid), record::field("name", &V::name),
                    record::field("content_version", &V::contentVersion), record::field("status", &V::status),
                    // Kept to the microsecond: live updates are ordered by these times.
                    record::field<record::IsoInstant>("created_at", &V::createdAt),
                    record::field<record::IsoInstant>("updated_at", &V::updatedAt), record::field("ar_sky", &V::arSky),
                    record::field("splat", &V::splat), record::field("test_render_id", &V::testRenderId),
                    record::field("composable_type", &V::composableType),
                    record::field("composable_id", &V::composableId),
                    record::field("builder_version", &V::builderVersion), record::field("owner", &V::owner),
                    record::field("updated_from", &V::updatedFrom)};
}
VORLANE_DEFINE_VALUE_RECORD(ComposableVersion)

namespace composable_version {
namespace {

Logger& log() { return Logger::get("ComposableVersion"); }

// "//" and the file's path below the folder of the open scene file, in Blender's form.
std::optional<QString> relativePath(const std::optional<QString>& file, const QString& sceneFolder) {
  // A missing file stays missing, so both relative getters pass on the none of their absolute
  // counterparts.
  if (!file) return std::nullopt;
  // With the scene folder "/work/shot", the file "/work/shot/light_captures/ab.hdr" becomes
  // "//light_captures/ab.hdr". Blender resolves the leading "//" against the folder of the open
  // .blend file.
  return QStringLiteral("//") + QDir(sceneFolder).relativeFilePath(*file);
}

}  // namespace
}  // namespace composable_version

// Null both for a version without an AR sky and for a sky that yields no HDR artifact; callers
// treat the two alike.
const ARSkyArtifact* ComposableVersion::hdrArtifact() const { return arSky ? arSky->hdrArtifact() : nullptr; }

const ComposableEnvironmentScan* ComposableVersion::environmentScan() const {
  // Two nested choices have to match, a scene and then a Blender scene in it; a miss at either
  // step leaves `blender` null.
  const auto* scene = composableType.as<SceneComposableType>();
  const auto* blender = scene ? scene->sceneType.as<BlenderSceneType>() : nullptr;
  // Points into the optional held by this version, so the result must not be used after the
  // version is changed or destroyed.
  return blender && blender->environmentScan ? &*blender->environmentScan : nullptr;
}

// The artifact is checked first, so a version without one gives none and no checksum is looked at.
std::optional<QString> ComposableVersion::getHdriPath(const QString& depsFolder) const {
  const auto* artifact = hdrArtifact();
  if (!artifact) return std::nullopt;
  return artifact->depsPath(depsFolder);
}

std::optional<QString> ComposableVersion::getEnvironmentMeshPath(const QString& depsFolder) const {
  const auto* scan = environmentScan();
  if (!scan) return std::nullopt;
  return scan->depsPath(depsFolder);
}

std::optional<QString> ComposableVersion::getBlendSceneHdriPath(const QString& sceneFolder) const {
  const auto* artifact = hdrArtifact();
  if (!artifact) return std::nullopt;
  return artifact->blendSceneFilePath(sceneFolder);
}

std::optional<QString> ComposableVersion::getBlendSceneEnvironmentMeshPath(const QString& sceneFolder) const {
  const auto* scan = environmentScan();
  if (!scan) return std::nullopt;
  return scan->blendScenePath(sceneFolder);
}

// The same folder serves to build the absolute path and to strip it again, which is why the result
// stays below "//" and does not climb out through "..".
std::optional<QString> ComposableVersion::getRelativeBlendSceneHdriPath(const QString& sceneFolder) const {
  return composable_version::relativePath(getBlendSceneHdriPath(sceneFolder), sceneFolder);
}

std::optional<QString> ComposableVersion::getRelativeBlendSceneEnvironmentMeshPath(const QString& sceneFolder) const {
  return composable_version::relativePath(getBlendSceneEnvironmentMeshPath(sceneFolder), sceneFolder);
}

// Gives a key for the same choices for which `resolutionFactor` gives a member. `read`
// dereferences the key unchecked once the factor is non-null, so a new resolution has to be added
// to both functions, and to `resolutionMultiplier`.
std::optional<std::string_view> RenderTokenEstimateConfig::resolutionKey(const RendererResolutionKey& resolution) {
  return resolution.map(
      [](const RendererResolution720&) -> std::optional<std::string_view> {
        return "render_resolution_720_multiplier";
      },
      [](const RendererResolution1080&) -> std::optional<std::string_view> {
        return "render_resolution_1080_multiplier";
      },
      [](const RendererResolution4k&) -> std::optional<std::string_view> { return "render_resolution_4k_multiplier"; },
      [](const RendererResolution2k&) -> std::optional<std::string_view> { return "render_resolution_2k_multiplier"; },
      [](const RendererResolutionUnknown&) -> std::optional<std::string_view> { return std::nullopt; });
}

// Has to cover the same formats as `frameFileFormatFactor`, for the same reason. The
// OpenExrMultiplayer type goes with the key and the member spelled "multilayer", so a search needs
// both spellings.
std::optional<std::string_view> RenderTokenEstimateConfig::frameFileFormatKey(
    const RendererFrameFileFormat& frameFileFormat) {
  return frameFileFormat.map(
      [](const RendererFrameFileFormatPng&) -> std::optional<std::string_view> {
        return "render_frame_file_format_png_multiplier";
      },
      [](const RendererFrameFileFormatOpenExr&) -> std::optional<std::string_view> {
        return "render_frame_file_format_open_exr_multiplier";
      },
      [](const RendererFrameFileFormatOpenExrMultiplayer&) -> std::optional<std::string_view> {
        return "render_frame_file_format_open_exr_multilayer_multiplier";
      },
      [](const RendererFrameFileFormatUnknown&) -> std::optional<std::string_view> { return std::nullopt; });
}

// Hands out a writable pointer into this object, through which `read` fills the one factor a
// request needs. Null makes `read` skip the lookup and leave every resolution factor at 1.
double* RenderTokenEstimateConfig::resolutionFactor(const RendererResolutionKey& resolution) {
  // The last handler spells out `double*` because a bare nullptr would deduce std::nullptr_t, a
  // different type from that of the other handlers.
  return resolution.map([this](const RendererResolution720&) { return &resolution720Multiplier; },
                        [this](const RendererResolution1080&) { return &resolution1080Multiplier; },
                        [this](const RendererResolution4k&) { return &resolution4kMultiplier; },
                        [this](const RendererResolution2k&) { return &resolution2kMultiplier; },
                        [](const RendererResolutionUnknown&) -> double* { return nullptr; });
}

double* RenderTokenEstimateConfig::frameFileFormatFactor(const RendererFrameFileFormat& frameFileFormat) {
  return frameFileFormat.map(
      [this](const RendererFrameFileFormatPng&) { return &pngMultiplier; },
      [this](const RendererFrameFileFormatOpenExr&) { return &openExrMultiplier; },
      [this](const RendererFrameFileFormatOpenExrMultiplayer&) { return &openExrMultilayerMultiplier; },
      [](const RendererFrameFileFormatUnknown&) -> double* { return nullptr; });
}

// Only the factor chosen in `read` was looked up. A configuration read for 720 and then asked for
// 4k answers with the default 1.0, so both calls need the same resolution.
double RenderTokenEstimateConfig::resolutionMultiplier(const RendererResolutionKey& resolution) const {
  return resolution.map([this](const RendererResolution720&) { return resolution720Multiplier; },
                        [this](const RendererResolution1080&) { return resolution1080Multiplier; },
                        [this](const RendererResolution4k&) { return resolution4kMultiplier; },
                        [this](const RendererResolution2k&) { return resolution2kMultiplier; },
                        [](const RendererResolutionUnknown&) { return 1.0; });
}

// Like the resolution, the format has to be the one `read` was given; an unknown format leaves the
// estimate as it is.
double RenderTokenEstimateConfig::frameFileFormatMultiplier(const RendererFrameFileFormat& frameFileFormat) const {
  return frameFileFormat.map(
      [this](const RendererFrameFileFormatPng&) { return pngMultiplier; },
      [this](const RendererFrameFileFormatOpenExr&) { return openExrMultiplier; },
      [this](const RendererFrameFileFormatOpenExrMultiplayer&) { return openExrMultilayerMultiplier; },
      [](const RendererFrameFileFormatUnknown&) { return 1.0; });
}

double ComposableVersion::baseRenderTimeS() const {
  if (const auto* scene = composableType.as<SceneComposableType>()) {
    // Standard scenes take the time from their resolution. Blender scenes and all other kinds fall
    // through to the measured statistics below.
    if (const auto* standard = scene->sceneType.as<StandardSceneType>()) return standard->resolution.renderTimeS();
  }
  return composableType.performanceStats().totalRenderTimeS;
}

// Turns seconds into credits. With slope 2, intercept 1, a base of 3 s and 10 frames the time is
// (2 * 3 + 1) * 10 = 70; a resolution factor of 1.5 makes it 105, and at 4 per token that is
// 26.25, rounded up to 27 credits.
std::optional<std::int64_t> ComposableVersion::renderTokenEstimate(std::int64_t frameCount,
                                                                   const RendererFrameFileFormat& frameFileFormat,
                                                                   bool isStill,
                                                                   const RenderTokenEstimateConfig& config,
                                                                   const RendererResolutionKey& resolution) const {
  Logger& log = composable_version::log();
  const double base = baseRenderTimeS();
  log.info("slope: " + text::of(config.slope) + " intercept: " + text::of(config.intercept) + " renderTimePerToken: " +
           text::of(config.perToken) + " frameCount: " + std::to_string(frameCount) + " " + text::of(base));
  // The intercept lies inside the parentheses, so it is charged per frame and not once per render.
  double estimate = (config.slope * base + config.intercept) * static_cast<double>(frameCount);
  log.finer("render_time_estimate: " + text::of(estimate));
  // `isStill` must match the flag given to `read`, which looks up the still factor only for
  // stills.
  if (isStill) {
    estimate *= config.stillMultiplier;
    log.finer("render_time_estimate (after still multiplier): " + text::of(estimate));
  }
  estimate *= config.resolutionMultiplier(resolution);
  log.finer("render_time_estimate (after resolution multiplier): " + text::of(estimate));
  estimate *= config.frameFileFormatMultiplier(frameFileFormat);
  log.finer("render_time_estimate (after frame file format multiplier): " + text::of(estimate));

  // Before the configuration arrives the time per credit reads 0: no estimate rather than a
  // division by zero, and no cast of a value an integer cannot hold.
  if (!(config.perToken > 0.0)) {
    // The test is a negated "greater than" so that NaN, for which every ordered comparison is
    // false, also ends here.
    log.warning("no render estimate: renderTimePerToken " + text::of(config.perToken) + " is not positive");
    return std::nullopt;
  }
  // A started credit counts as a whole one.
  const double credits = std::ceil(estimate / config.perToken);
  // 2^63 is exact as a double, while the largest int64 is not and would round up to it. Hence the
  // upper bound is excluded by >= and the lower one, -2^63, which does fit, is let through.
  constexpr double kInt64Bound = 9223372036854775808.0;  // 2^63
  if (!std::isfinite(credits) || credits >= kInt64Bound || credits < -kInt64Bound) {
    log.warning("no render estimate: " + text::of(estimate / config.perToken) + " credits is out of range");
    return std::nullopt;
  }
  // The frame count is the floor: 6 credits for 10 frames become 10, and a negative estimate is
  // lifted to the frame count too.
  return std::max(static_cast<std::int64_t>(credits), frameCount);
}

}  // namespace vorlane
