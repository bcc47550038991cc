/*
 * Ties each kind of render artifact to its texts and download type at compile time, and wraps one
 * such kind in a record with the address, expiry and checksum. A kind is a struct without data, so
 * all that is known about it sits in its constants and its FileKind alias. When the record is
 * asked for its name or file type it passes the question to its kind, which visits the held struct
 * and reads those constants. API objects enter through the two fromGql functions, and
 * downloadRequest turns the finished record into something that can be fetched.
 */
#pragma once

// One file a cloud render produced: its signed address, the address's expiry, the checksum of its
// content and its kind. The kind names the file and says which download kind fetches it.

#include <string>
#include <string_view>
#include <type_traits>

#include "app/data_models/common/file_download_request.h"
#include "app/data_models/common/file_download_type.h"
#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/utils/instant.h"

namespace vorlane {

namespace gql {
// Forward declarations are enough because the API classes appear below only as reference
// parameters. Code that calls fromGql with a real object needs their full headers.
class GRenderArtifact;
class GRenderArtifact_artifact_type;
}  // namespace gql

// kName: the variant in the text form; kText: the wire value; kFileName: the saved file's stem.
#define VORLANE_RENDER_ARTIFACT_KIND(Type, variant, wire, fileName, File)                  \
  struct Type {                                                                            \
    static constexpr std::string_view kName = variant, kText = wire, kFileName = fileName; \
    using FileKind = File;                                                                 \
  };
// The three texts of a kind are separate literals, so changing one leaves the others as they were.
// A new kind needs an entry here, a place in the RecordUnion list and a factory in
// RenderArtifactType.
VORLANE_RENDER_ARTIFACT_KIND(BeautyPassRenderArtifactType, "beautyPass", "BeautyPassRenderArtifactType", "beauty_pass",
                             FileDownloadTypeJpg)
VORLANE_RENDER_ARTIFACT_KIND(BeautyPassOptimizedRenderArtifactType, "beautyPassOptimized",
                             "BeautyPassOptimizedRenderArtifactType", "beauty_pass_optimized", FileDownloadTypeJpg)
VORLANE_RENDER_ARTIFACT_KIND(BeautyPass1KRenderArtifactType, "beautyPass1K", "BeautyPass1KRenderArtifactType",
                             "beauty_pass_1k", FileDownloadTypeJpg)
VORLANE_RENDER_ARTIFACT_KIND(BeautyPass512RenderArtifactType, "beautyPass512", "BeautyPass512RenderArtifactType",
                             "beauty_pass_512", FileDownloadTypeJpg)
VORLANE_RENDER_ARTIFACT_KIND(BlendZipRenderArtifactType, "blendZip", "BlendZipRenderArtifactType", "blend_zip",
                             FileDownloadTypeZip)
// Saved under the zip kind like blendZip: the service sends no separate kind for it.
VORLANE_RENDER_ARTIFACT_KIND(BlendZstRenderArtifactType, "blendZst", "BlendZstRenderArtifactType", "blend_zst",
                             FileDownloadTypeZip)
VORLANE_RENDER_ARTIFACT_KIND(VideoRenderArtifactType, "video", "VideoRenderArtifactType", "video", FileDownloadTypeMp4)
VORLANE_RENDER_ARTIFACT_KIND(ProresVideoRenderArtifactType, "proresVideo", "ProresVideoRenderArtifactType",
                             "prores_video", FileDownloadTypeMov)
VORLANE_RENDER_ARTIFACT_KIND(StabilizedVideoRenderArtifactType, "stabilizedVideo", "StabilizedVideoRenderArtifactType",
                             "stabilized_video", FileDownloadTypeMp4)
VORLANE_RENDER_ARTIFACT_KIND(StabilizedHlsHqRenderArtifactType, "stabilizedHlsHq", "StabilizedHlsHqRenderArtifactType",
                             "stabilized_hls_hq", FileDownloadTypeM3u8)
VORLANE_RENDER_ARTIFACT_KIND(ThumbnailRenderArtifactType, "thumbnail", "ThumbnailRenderArtifactType", "thumbnail",
                             FileDownloadTypeJpg)
VORLANE_RENDER_ARTIFACT_KIND(HlsHqRenderArtifactType, "hlsHq", "HlsHqRenderArtifactType", "hls_hq",
                             FileDownloadTypeM3u8)
VORLANE_RENDER_ARTIFACT_KIND(Hls720pNoAudioRenderArtifactType, "hls720pNoAudio", "Hls720pNoAudioRenderArtifactType",
                             "hls_720p_no_audio", FileDownloadTypeM3u8)
// The master playlist: no "hls_" in its file name.
VORLANE_RENDER_ARTIFACT_KIND(HlsMasterRenderArtifactType, "master", "HlsMasterRenderArtifactType", "master",
                             FileDownloadTypeM3u8)
VORLANE_RENDER_ARTIFACT_KIND(AudioMixdownLinearPCMRenderArtifactType, "audioMixdownLinearPcm",
                             "AudioMixdownLinearPCMRenderArtifactType", "audio_mixdown_linear_pcm", FileDownloadTypeWav)
VORLANE_RENDER_ARTIFACT_KIND(MultilayerExrFramesZipRenderArtifactType, "multilayerExrFramesZip",
                             "MultilayerExrFramesZipRenderArtifactType", "multilayer_exr_frames_zip",
                             FileDownloadTypeZip)
VORLANE_RENDER_ARTIFACT_KIND(MultilayerExrFrameRenderArtifactType, "multilayerExrFrame",
                             "MultilayerExrFrameRenderArtifactType", "multilayer_exr_frame", FileDownloadTypeExr)
// An unrecognised kind still downloads, as a jpg named "unknown".
VORLANE_RENDER_ARTIFACT_KIND(UnknownRenderArtifactType, "unknown", "unknown", "unknown", FileDownloadTypeJpg)
#undef VORLANE_RENDER_ARTIFACT_KIND

class RenderArtifactType
    : public record::RecordUnion<
          RenderArtifactType, BeautyPassRenderArtifactType, BeautyPassOptimizedRenderArtifactType,
          BeautyPass1KRenderArtifactType, BeautyPass512RenderArtifactType, BlendZipRenderArtifactType,
          BlendZstRenderArtifactType, VideoRenderArtifactType, ProresVideoRenderArtifactType,
          StabilizedVideoRenderArtifactType, StabilizedHlsHqRenderArtifactType, ThumbnailRenderArtifactType,
          HlsHqRenderArtifactType, Hls720pNoAudioRenderArtifactType, HlsMasterRenderArtifactType,
          AudioMixdownLinearPCMRenderArtifactType, MultilayerExrFramesZipRenderArtifactType,
          MultilayerExrFrameRenderArtifactType, UnknownRenderArtifactType> {
 public:
  // Name of the union itself; each kind has its own kName for the variant.
  static constexpr std::string_view kName = "RenderArtifactType";
  // Key that carries the wire value of the held kind, for example "type_key" with
  // "HlsHqRenderArtifactType".
  static constexpr std::string_view kKey = "type_key";
  VORLANE_RECORD_UNION(RenderArtifactType)

  static RenderArtifactType beautyPass() { return BeautyPassRenderArtifactType{}; }
  // Each factory returns a kind struct that converts implicitly to the union, and is named exactly
  // like that kind's variant text.
  static RenderArtifactType beautyPassOptimized() { return BeautyPassOptimizedRenderArtifactType{}; }
  static RenderArtifactType beautyPass1K() { return BeautyPass1KRenderArtifactType{}; }
  static RenderArtifactType beautyPass512() { return BeautyPass512RenderArtifactType{}; }
  static RenderArtifactType blendZip() { return BlendZipRenderArtifactType{}; }
  static RenderArtifactType blendZst() { return BlendZstRenderArtifactType{}; }
  static RenderArtifactType video() { return VideoRenderArtifactType{}; }
  // Differs from video() in container as well as name: this one downloads as mov, video() as mp4.
  static RenderArtifactType proresVideo() { return ProresVideoRenderArtifactType{}; }
  static RenderArtifactType stabilizedVideo() { return StabilizedVideoRenderArtifactType{}; }
  static RenderArtifactType stabilizedHlsHq() { return StabilizedHlsHqRenderArtifactType{}; }
  static RenderArtifactType thumbnail() { return ThumbnailRenderArtifactType{}; }
  // The HLS kinds map to m3u8, which is a playlist that refers to its media. Fetching such an
  // artifact gives the playlist and not the footage itself.
  static RenderArtifactType hlsHq() { return HlsHqRenderArtifactType{}; }
  static RenderArtifactType hls720pNoAudio() { return Hls720pNoAudioRenderArtifactType{}; }
  // The struct is called HlsMaster, but factory, variant text and file stem are all plain
  // "master"; only the wire value keeps the longer form.
  static RenderArtifactType master() { return HlsMasterRenderArtifactType{}; }
  // The wire value spells "PCM" in capitals while factory and variant text use "Pcm", so one can't
  // be derived from the other by changing the first letter.
  static RenderArtifactType audioMixdownLinearPcm() { return AudioMixdownLinearPCMRenderArtifactType{}; }
  // The archive of all frames is a zip; the single frame of the next factory is an exr. The two
  // names differ by little, so check which one a caller means.
  static RenderArtifactType multilayerExrFramesZip() { return MultilayerExrFramesZipRenderArtifactType{}; }
  static RenderArtifactType multilayerExrFrame() { return MultilayerExrFrameRenderArtifactType{}; }
  static RenderArtifactType unknown() { return UnknownRenderArtifactType{}; }

  // "hls_hq"
  std::string_view name() const {
    // The lambda receives the held kind as a const reference, and remove_cvref_t strips that so
    // the static constant can be named. The view points at a string literal and stays valid after
    // the artifact is gone.
    return map([](const auto& k) { return std::remove_cvref_t<decltype(k)>::kFileName; });
  }
  FileDownloadType fileType() const {
    // Each kind has a different FileKind, so the result is wrapped in FileDownloadType to give the
    // visitor one return type. For proresVideo this yields FileDownloadType holding
    // FileDownloadTypeMov.
    return map([](const auto& k) { return FileDownloadType(typename std::remove_cvref_t<decltype(k)>::FileKind{}); });
  }

  // By the kind interface the API record implements; the API's fallback member is unknown.
  static RenderArtifactType fromGql(const gql::GRenderArtifact_artifact_type& type);
};

// A plain value: a default-built one has an empty address and checksum, so those must be filled
// before it is of use for a download.
struct RenderArtifact {
  std::string downloadUrl;
  // Belongs to downloadUrl. Replace both together, or a fresh address is judged by the expiry of
  // an old one.
  Instant downloadExpire{};
  std::string checksum;
  RenderArtifactType artifactType{};

  static constexpr std::string_view kName = "RenderArtifact";
  // This macro goes with a fields() list in a source file, as renders.cpp shows for RenderPeek. A
  // member added here needs an entry in that list too.
  VORLANE_VALUE_RECORD(RenderArtifact)

  std::string_view name() const { return artifactType.name(); }
  // Follows from the kind alone; the ending of downloadUrl is not consulted.
  FileDownloadType fileType() const { return artifactType.fileType(); }
  // "master.m3u8"
  std::string filename() const;
  // Never with an extraction folder: render files are saved as they come.
  FileDownloadRequest downloadRequest() const;

  // An entry of the batch export's artifact list; raises FormatError when its expiry is no timestamp.
  static RenderArtifact fromGql(const gql::GRenderArtifact& artifact);
};

}  // namespace vorlane
