// The render record, its type and artifacts, from their field lists and the API's artifact records.

#include "app/data_models/renders/render.h"

#include "app/data_models/common/value_record_impl.h"
#include "app/utils/date_time_helpers.h"
#include "gql/renders/audio_mixdown_linear_pcm_render_artifact_type.h"
#include "gql/renders/beauty_pass1_k_render_artifact_type.h"
#include "gql/renders/beauty_pass512_render_artifact_type.h"
#include "gql/renders/beauty_pass_optimized_render_artifact_type.h"
#include "gql/renders/beauty_pass_render_artifact_type.h"
#include "gql/renders/blend_zip_render_artifact_type.h"
#include "gql/renders/blend_zst_render_artifact_type.h"
#include "gql/renders/hls720p_no_audio_render_artifact_type.h"
#include "gql/renders/hls_hq_render_artifact_type.h"
#include "gql/renders/hls_master_render_artifact_type.h"
#include "gql/renders/multilayer_exr_frame_render_artifact_type.h"
#include "gql/renders/multilayer_exr_frames_zip_render_artifact_type.h"
#include "gql/renders/prores_video_render_artifact_type.h"
#include "gql/renders/render_artifact.h"
#include "gql/renders/stabilized_hls_hq_render_artifact_type.h"
#include "gql/renders/stabilized_video_render_artifact_type.h"
#include "gql/renders/thumbnail_render_artifact_type.h"
#include "gql/renders/video_render_artifact_type.h"

namespace vorlane {

// Thumbnail, still and test renders each store one frame index, while a video stores a start and
// an end. Three kinds share the key frame_index, so that key doesn't tell them apart.
constexpr auto ThumbnailRenderType::fields() {
  return std::tuple{record::field("frame_index", &ThumbnailRenderType::frameIndex)};
}

constexpr auto StillRenderType::fields() {
  return std::tuple{record::field("frame_index", &StillRenderType::frameIndex)};
}

constexpr auto VideoRenderType::fields() {
  return std::tuple{record::field("frame_start", &VideoRenderType::frameStart),
                    record::field("frame_end", &VideoRenderType::frameEnd)};
}

constexpr auto TestRenderType::fields() {
  return std::tuple{record::field("frame_index", &TestRenderType::frameIndex)};
}
// Both unions come after the render kinds' lists, since a deduced return type is usable only once
// its body has been seen. The artifact kinds have no lists here: fromGql() below picks them by
// type alone and reads no data from them.
VORLANE_DEFINE_RECORD_UNION(RenderType)
VORLANE_DEFINE_RECORD_UNION(RenderArtifactType)

constexpr auto RenderArtifact::fields() {
  using A = RenderArtifact;
  // download_url is the only field marked with signedUrl(), and its expiry is held separately in
  // download_expire; keep the mark on the URL when editing the list.
  return std::tuple{record::field("download_url", &A::downloadUrl).signedUrl(),
                    record::field("download_expire", &A::downloadExpire), record::field("checksum", &A::checksum),
                    record::field("artifact_type", &A::artifactType)};
}
VORLANE_DEFINE_VALUE_RECORD(RenderArtifact)

constexpr auto RendererSettings::fields() {
  return std::tuple{record::field("render_resolution", &RendererSettings::renderResolution),
                    record::field("render_frame_file_format", &RendererSettings::renderFrameFileFormat)};
}
VORLANE_DEFINE_VALUE_RECORD(RendererSettings)

constexpr auto Render::fields() {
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
VORLANE_DEFINE_VALUE_RECORD(Render)

RenderArtifactType RenderArtifactType::fromGql(const gql::GRenderArtifact_artifact_type& type) {
  // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so the tests
  // run one by one and the first match wins. A new API artifact type needs its include, a line
  // here and a kind in RenderArtifactType; until then it ends as unknown().
  if (dynamic_cast<const gql::GBeautyPassRenderArtifactType*>(&type)) return beautyPass();
  if (dynamic_cast<const gql::GBeautyPassOptimizedRenderArtifactType*>(&type)) return beautyPassOptimized();
  if (dynamic_cast<const gql::GBeautyPass1KRenderArtifactType*>(&type)) return beautyPass1K();
  if (dynamic_cast<const gql::GBeautyPass512RenderArtifactType*>(&type)) return beautyPass512();
  if (dynamic_cast<const gql::GBlendZipRenderArtifactType*>(&type)) return blendZip();
  if (dynamic_cast<const gql::GBlendZstRenderArtifactType*>(&type)) return blendZst();
  if (dynamic_cast<const gql::GVideoRenderArtifactType*>(&type)) return video();
  if (dynamic_cast<const gql::GProresVideoRenderArtifactType*>(&type)) return proresVideo();
  if (dynamic_cast<const gql::GStabilizedVideoRenderArtifactType*>(&type)) return stabilizedVideo();
  if (dynamic_cast<const gql::GStabilizedHlsHqRenderArtifactType*>(&type)) return stabilizedHlsHq();
  if (dynamic_cast<const gql::GThumbnailRenderArtifactType*>(&type)) return thumbnail();
  if (dynamic_cast<const gql::GHlsHqRenderArtifactType*>(&type)) return hlsHq();
  if (dynamic_cast<const gql::GHls720pNoAudioRenderArtifactType*>(&type)) return hls720pNoAudio();
  if (dynamic_cast<const gql::GHlsMasterRenderArtifactType*>(&type)) return master();
  if (dynamic_cast<const gql::GAudioMixdownLinearPCMRenderArtifactType*>(&type)) return audioMixdownLinearPcm();
  if (dynamic_cast<const gql::GMultilayerExrFramesZipRenderArtifactType*>(&type)) return multilayerExrFramesZip();
  if (dynamic_cast<const gql::GMultilayerExrFrameRenderArtifactType*>(&type)) return multilayerExrFrame();
  // An unmatched type still yields a value, so the artifact keeps its URL and checksum and loses
  // only its kind.
  return unknown();
}

// Name and extension come from the artifact's own methods, not from the URL. The checksum plays no
// part, so two artifacts with the same name() and fileType() get the same filename.
std::string RenderArtifact::filename() const {
  std::string out(name());
  out += getExtension(fileType());
  return out;
}

FileDownloadRequest RenderArtifact::downloadRequest() const {
  // Designated initializers must follow the declaration order of FileDownloadRequest. The expiry
  // goes along with the URL and isn't compared with the current time here.
  return FileDownloadRequest{
      .checksum = checksum, .fileType = fileType(), .url = downloadUrl, .urlExpiresAt = downloadExpire};
}

RenderArtifact RenderArtifact::fromGql(const gql::GRenderArtifact& artifact) {
  // download_expire is parsed into downloadExpire and the artifact type goes through
  // RenderArtifactType::fromGql, while the URL and checksum are taken over as given.
  return RenderArtifact{.downloadUrl = artifact.download_url(),
                        .downloadExpire = DateTimeHelpers::parse(artifact.download_expire()),
                        .checksum = artifact.checksum(),
                        .artifactType = RenderArtifactType::fromGql(artifact.artifact_type())};
}

namespace {

// Finds an artifact by two compile-time choices: the kind of render allowed and the kind of
// artifact wanted. For a video render holding a thumbnail, an HLS HQ and another HLS HQ in that
// order, asking for HLS HQ gives the second entry.
template <class RenderKind, class ArtifactKind>
std::optional<RenderArtifact> renderFirstArtifactOf(const Render& render) {
  // Checked first, so a matching artifact on another kind of render isn't returned.
  if (!render.renderType.is<RenderKind>()) return std::nullopt;
  // Stored order decides between duplicates. The result is a copy, so it can outlive the render it
  // came from.
  for (const auto& a : render.artifacts) {
    if (a.artifactType.is<ArtifactKind>()) return a;
  }
  return std::nullopt;
}

}  // namespace

// Only the plain HLS HQ artifact counts: a video render holding just a stabilized or master HLS
// artifact gives nullopt.
std::optional<RenderArtifact> Render::streamArtifact() const {
  return renderFirstArtifactOf<VideoRenderType, HlsHqRenderArtifactType>(*this);
}
// There is no fallback to the preview's artifact: a still with only the 1K pass gives nullopt here
// and a result from stillPreviewArtifact().
std::optional<RenderArtifact> Render::imageViewArtifact() const {
  return renderFirstArtifactOf<StillRenderType, BeautyPassOptimizedRenderArtifactType>(*this);
}
// Test and thumbnail renders give nullopt even if they hold a 1K pass, since only StillRenderType
// is accepted.
std::optional<RenderArtifact> Render::stillPreviewArtifact() const {
  return renderFirstArtifactOf<StillRenderType, BeautyPass1KRenderArtifactType>(*this);
}

}  // namespace vorlane
