#pragma once

// A cloud render of a take as the service sends it, the local cache keeps it and live updates
// merge into it, with the settings it was made with and the artifacts the views pick.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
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
  static constexpr auto fields() {
    return std::tuple{record::field("render_resolution", &RendererSettings::renderResolution),
                      record::field("render_frame_file_format", &RendererSettings::renderFrameFileFormat)};
  }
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
  static constexpr auto fields() {
    using R = Render;
    return std::tuple{record::field("id", &R::id),
                      record::field("uid", &R::uid),
                      record::field("content_version", &R::contentVersion),
                      record::field("render_type", &R::renderType),
                      record::field("status", &R::status),
                      record::field("created_at", &R::createdAt),
                      record::field("updated_at", &R::updatedAt),
                      record::field("take_id", &R::takeId),
                      record::field("artifacts", &R::artifacts),
                      record::field("thumbnail_id", &R::thumbnailId),
                      record::field("scene_name", &R::sceneName),
                      record::field("renderer_settings", &R::rendererSettings),
                      record::field("flow_consumed", &R::flowConsumed),
                      record::field("composable_version_content_version", &R::composableVersionContentVersion),
                      record::field("take_sequence_number", &R::takeSequenceNumber),
                      record::field("take_name", &R::takeName),
                      record::field("composable_version_id", &R::composableVersionId),
                      record::field("aspect_ratio_as_fraction", &R::aspectRatioAsFraction)};
  }
  VORLANE_VALUE_RECORD(Render)

  // The first artifact of the kind each view wants, only for the render kind it serves: the HLS
  // stream of a video, the optimised full image and the 1K preview of a still.
  std::optional<RenderArtifact> streamArtifact() const;
  std::optional<RenderArtifact> imageViewArtifact() const;
  std::optional<RenderArtifact> stillPreviewArtifact() const;
};

}  // namespace vorlane
