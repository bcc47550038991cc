#pragma once

// One built version of a composable as the service describes it, with where its capture files lie
// and what a render of it is expected to cost.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "app/data_models/common/platform_type.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/composables/ar_sky/ar_sky.h"
#include "app/data_models/composables/composable_type/composable_type.h"
#include "app/data_models/composables/composable_version_status.h"
#include "app/data_models/composables/splat/splat.h"
#include "app/data_models/creators/creator_base.h"
#include "app/data_models/renders/renderer_settings.h"
#include "app/utils/instant.h"

namespace vorlane {

// The coefficients of the render estimate, as the remote configuration gives them (a key found
// nowhere reads 0). `read` asks a lookup (the configuration's getDouble) only for the keys that
// apply to one request; the others keep their defaults, which the estimate does not use.
struct RenderTokenEstimateConfig {
  double slope = 0.0;
  double intercept = 0.0;
  double perToken = 0.0;
  double stillMultiplier = 1.0;
  double resolution720Multiplier = 1.0;
  double resolution1080Multiplier = 1.0;
  double resolution2kMultiplier = 1.0;
  double resolution4kMultiplier = 1.0;
  double pngMultiplier = 1.0;
  double openExrMultiplier = 1.0;
  double openExrMultilayerMultiplier = 1.0;

  template <class GetDouble>
  static RenderTokenEstimateConfig read(GetDouble&& getDouble, bool isStill, const RendererResolutionKey& resolution,
                                        const RendererFrameFileFormat& frameFileFormat) {
    RenderTokenEstimateConfig c;
    c.slope = getDouble(std::string_view("render_time_estimate_slope"));
    c.intercept = getDouble(std::string_view("render_time_estimate_intercept"));
    c.perToken = getDouble(std::string_view("render_time_per_token"));
    if (isStill) c.stillMultiplier = getDouble(std::string_view("render_time_still_multiplier"));
    if (double* m = c.resolutionFactor(resolution)) *m = getDouble(*resolutionKey(resolution));
    if (double* m = c.frameFileFormatFactor(frameFileFormat)) *m = getDouble(*frameFileFormatKey(frameFileFormat));
    return c;
  }
  // The configuration key of a choice's factor; none for unknown choices, which scale by 1.
  static std::optional<std::string_view> resolutionKey(const RendererResolutionKey& resolution);
  static std::optional<std::string_view> frameFileFormatKey(const RendererFrameFileFormat& frameFileFormat);
  // The member holding that factor, or null.
  double* resolutionFactor(const RendererResolutionKey& resolution);
  double* frameFileFormatFactor(const RendererFrameFileFormat& frameFileFormat);
  double resolutionMultiplier(const RendererResolutionKey& resolution) const;
  double frameFileFormatMultiplier(const RendererFrameFileFormat& frameFileFormat) const;
};

struct ComposableVersion {
  std::int64_t id = 0;
  std::string uid;
  std::string name;
  std::int64_t contentVersion = 0;
  ComposableVersionStatus status;
  Instant createdAt{};
  Instant updatedAt{};
  std::optional<ARSky> arSky;
  std::optional<Splat> splat;
  std::optional<std::int64_t> testRenderId;
  ComposableType composableType;
  std::int64_t composableId = 0;
  // Semantic version of the service's builder, kept as received.
  std::string builderVersion;
  CreatorBase owner;
  PlatformType updatedFrom;

  static constexpr std::string_view kName = "ComposableVersion";
  VORLANE_VALUE_RECORD(ComposableVersion)

  // The sky image: the first HDR artifact of the AR sky, in list order.
  const ARSkyArtifact* hdrArtifact() const;
  // The environment scan of a Blender scene; standard scenes, assets and unknown kinds have none.
  const ComposableEnvironmentScan* environmentScan() const;

  // Where the capture files lie. None where the version has no such file; a checksum that is not
  // Base64 raises FormatError. Nothing here touches the disk.
  // `depsFolder` ends with its separator: the name is appended to it.
  std::optional<QString> getHdriPath(const QString& depsFolder) const;
  std::optional<QString> getEnvironmentMeshPath(const QString& depsFolder) const;
  // Inside the scene folder: "light_captures/<hex>[Vorlane].hdr", "environment_captures/<hex>[Vorlane].glb".
  std::optional<QString> getBlendSceneHdriPath(const QString& sceneFolder) const;
  std::optional<QString> getBlendSceneEnvironmentMeshPath(const QString& sceneFolder) const;
  // The same as Blender paths relative to the folder of the open scene file ("//light_captures/...").
  std::optional<QString> getRelativeBlendSceneHdriPath(const QString& sceneFolder) const;
  std::optional<QString> getRelativeBlendSceneEnvironmentMeshPath(const QString& sceneFolder) const;

  // Seconds a single frame of this version was measured to take to render.
  double baseRenderTimeS() const;
  // Credits a render is expected to cost, never fewer than its frames. None where the coefficients
  // give no finite whole number of credits (no time per credit yet, say): the caller offers no render.
  std::optional<std::int64_t> renderTokenEstimate(std::int64_t frameCount,
                                                  const RendererFrameFileFormat& frameFileFormat, bool isStill,
                                                  const RenderTokenEstimateConfig& config,
                                                  const RendererResolutionKey& resolution) const;
};

}  // namespace vorlane
