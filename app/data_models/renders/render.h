#pragma once

// A cloud render of a take as the service sends it, the local cache keeps it and live updates
// merge into it, with the settings it was made with and the artifacts the views pick.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/data_models/renders/render_artifact.h"
#include "app/data_models/renders/render_status.h"
#include "app/data_models/renders/render_type.h"
#include "app/data_models/renders/renderer_settings.h"
#include "app/utils/instant.h"

namespace vorlane {

struct RendererSettings {
  RendererResolutionKey renderResolution{};
  RendererFrameFileFormat renderFrameFileFormat{};

  static constexpr std::string_view kName = "RendererSettings";
  VORLANE_VALUE_RECORD(RendererSettings)
};

struct Render {
  std::int64_t id = 0;
  std::string uid;
  std::int64_t contentVersion = 0;
  RenderType renderType{};
  RenderStatus status{};
  Instant createdAt{};
  Instant updatedAt{};
  std::int64_t takeId = 0;
  std::vector<RenderArtifact> artifacts{};
  std::optional<std::int64_t> thumbnailId{};
  std::string sceneName;
  RendererSettings rendererSettings{};
  double flowConsumed = 0;
  std::int64_t composableVersionContentVersion = 0;
  std::int64_t takeSequenceNumber = 0;
  std::optional<std::string> takeName{};
  std::int64_t composableVersionId = 0;
  double aspectRatioAsFraction = 0;

  static constexpr std::string_view kName = "Render";
  VORLANE_VALUE_RECORD(Render)

  // The first artifact of the kind each view wants, only for the render kind it serves: the HLS
  // stream of a video, the optimised full image and the 1K preview of a still.
  std::optional<RenderArtifact> streamArtifact() const;
  std::optional<RenderArtifact> imageViewArtifact() const;
  std::optional<RenderArtifact> stillPreviewArtifact() const;
};

}  // namespace vorlane
