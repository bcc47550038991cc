// The render record with its type, settings and artifacts: JSON forms, artifact choice by kind and
// the batch export's API artifacts.

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "app/data_models/renders/render.h"
#include "app/data_models/renders/render_peek.h"
#include "app/utils/date_time_helpers.h"
#include "gql/takes/batch_export_take.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

namespace {

// Differs from the written form on purpose: times lack milliseconds or use +00:00, flow_consumed
// is an integer, thumbnail_id and take_name are absent, and owner_id, the status message and the
// "extra" key are values that the written record leaves out. The other tests start from this text
// and change single keys, so a new value here can affect them as well.
const char* const kServerRender = R"({
  "id": 42, "uid": "rnd_42", "content_version": 3,
  "render_type": {"render_type_key": "VideoRenderType", "frame_start": 0, "frame_end": 119},
  "status": {"status_type": "RenderingRenderStatus", "rendered_frames": 12, "total_frames": 120, "message": "busy"},
  "created_at": "2024-03-05T14:07:09Z", "updated_at": "2024-03-05T14:08:00.250+00:00", "take_id": 9001,
  "artifacts": [
    {"download_url": "https://cdn.test/r/42/video.mp4?Signature=s1", "download_expire": "2024-03-06T00:00:00Z",
     "checksum": "1B2M2Y8AsgTpgAmY7PhCfg==", "artifact_type": {"type_key": "VideoRenderArtifactType"}},
    {"download_url": "https://cdn.test/r/42/hls_hq.m3u8?Signature=s2", "download_expire": "2024-03-06T00:00:00.000Z",
     "checksum": "yvO6kF5RwEbeiqkYtBWnxw==", "artifact_type": {"type_key": "HlsHqRenderArtifactType", "extra": 1}}
  ],
  "scene_name": "Kitchen",
  "renderer_settings": {"render_resolution": "RenderResolution1080", "render_frame_file_format": "PngRenderBatchFrameFormatType"},
  "flow_consumed": 3, "composable_version_content_version": 2, "take_sequence_number": 5,
  "composable_version_id": 77, "aspect_ratio_as_fraction": 0.5625, "owner_id": 1
})";

// Parses again on every call, so each test or table row alters its own copy.
Json serverRender() { return Json::parse(kServerRender); }

// Expiry and checksum are fixed, which leaves kind and address as the only differences between two
// artifacts made here.
RenderArtifact artifactOf(RenderArtifactType type, std::string url) {
  return RenderArtifact{.downloadUrl = std::move(url),
                        .downloadExpire = DateTimeHelpers::parse("2024-03-06T00:00:00.000Z"),
                        .checksum = "1B2M2Y8AsgTpgAmY7PhCfg==",
                        .artifactType = std::move(type)};
}

}  // namespace

TEST(Render, ReadsTheServiceFormAndWritesEveryKeyInOrder) {
  const Render r = Render::fromJson(serverRender());
  EXPECT_EQ(r.id, 42);
  EXPECT_EQ(r.renderType, RenderType::video(0, 119));
  // The status carries "message": "busy" in the input, yet it equals a status made from the two
  // frame counts alone.
  EXPECT_EQ(r.status, RenderStatus::rendering(12, 120));
  EXPECT_EQ(r.rendererSettings,
            (RendererSettings{RendererResolutionKey::renderResolution1080(), RendererFrameFileFormat::png()}));
  // Optional keys that are absent from the input read as empty, and the expected text below writes
  // them as null rather than leaving them out.
  EXPECT_FALSE(r.thumbnailId);
  EXPECT_FALSE(r.takeName);
  // Must hold before the second element is indexed.
  ASSERT_EQ(r.artifacts.size(), 2u);
  EXPECT_EQ(r.artifacts[1].artifactType, RenderArtifactType::hlsHq());
  // Compares the entire text, so order and number format count. Discriminators come after the
  // fields of their variant, 14:07:09Z gains .000, 14:08:00.250+00:00 ends in Z, and flow_consumed
  // 3 becomes 3.0.
  EXPECT_EQ(
      r.toJson().dump(),
      R"({"id":42,"uid":"rnd_42","content_version":3,)"
      R"("render_type":{"frame_start":0,"frame_end":119,"render_type_key":"VideoRenderType"},)"
      R"("status":{"rendered_frames":12,"total_frames":120,"status_type":"RenderingRenderStatus"},)"
      R"("created_at":"2024-03-05T14:07:09.000Z","updated_at":"2024-03-05T14:08:00.250Z","take_id":9001,)"
      R"("artifacts":[{"download_url":"https://cdn.test/r/42/video.mp4?Signature=s1",)"
      R"("download_expire":"2024-03-06T00:00:00.000Z","checksum":"1B2M2Y8AsgTpgAmY7PhCfg==",)"
      R"("artifact_type":{"type_key":"VideoRenderArtifactType"}},)"
      R"({"download_url":"https://cdn.test/r/42/hls_hq.m3u8?Signature=s2",)"
      R"("download_expire":"2024-03-06T00:00:00.000Z","checksum":"yvO6kF5RwEbeiqkYtBWnxw==",)"
      R"("artifact_type":{"type_key":"HlsHqRenderArtifactType"}}],)"
      R"("thumbnail_id":null,"scene_name":"Kitchen",)"
      R"("renderer_settings":{"render_resolution":"RenderResolution1080","render_frame_file_format":"PngRenderBatchFrameFormatType"},)"
      R"("flow_consumed":3.0,"composable_version_content_version":2,"take_sequence_number":5,"take_name":null,)"
      R"("composable_version_id":77,"aspect_ratio_as_fraction":0.5625})");
  expectRoundTrip(r);
  // Log lines carry records: no signature of an artifact address reaches the text form.
  const std::string text = r.toString();
  EXPECT_EQ(text.find("Signature"), std::string::npos) << text;
  // rfind limited to position 0 returns 0 only when the text starts with this prefix; the rest of
  // the line is left open.
  EXPECT_EQ(
      text.rfind(
          "Render(id: 42, uid: rnd_42, contentVersion: 3, renderType: RenderType.video(frameStart: 0, frameEnd: 119), ",
          0),
      0u)
      << text;

  // Fills the optional fields and puts in fallback values, which the service form above does not
  // cover, so that the round trip is tested with them too.
  Render named = r;
  named.thumbnailId = 8;
  named.takeName = "Pan left";
  named.status = RenderStatus::failedStatus(RenderErrorType::stale(), "trace", std::nullopt);
  named.renderType = RenderType::fromJson(Json::parse(R"({"render_type_key":"SplatRenderType","frame_index":1})"));
  // RenderResolution8k is not a recognised resolution, whereas the frame format beside it is, so
  // only one half of the settings falls back.
  named.rendererSettings = RendererSettings::fromJson(Json::parse(
      R"({"render_resolution":"RenderResolution8k","render_frame_file_format":"OpenExrMultilayerRenderBatchFrameFormatType"})"));
  expectRoundTrip(named);
  EXPECT_NE(named, r);
  const Json written = named.toJson();
  // An unrecognised render type keeps its key but loses frame_index. An unrecognised resolution,
  // checked next, does not keep its text and is written as UnknownRendererResolution.
  EXPECT_EQ(written["render_type"].dump(), R"({"render_type_key":"SplatRenderType"})");
  EXPECT_EQ(
      written["renderer_settings"].dump(),
      R"({"render_resolution":"UnknownRendererResolution","render_frame_file_format":"OpenExrMultilayerRenderBatchFrameFormatType"})");
}

TEST(Render, NumbersTruncateAndRealsStayReal) {
  // The texts parse to an integer and to two reals, and all must give 42: 42.9 is truncated, not
  // rounded. The same value goes into a required and an optional field, since both have to follow
  // the rule.
  for (const char* id : {"42", "42.0", "42.9"}) {
    Json j = serverRender();
    j["id"] = Json::parse(id);
    j["thumbnail_id"] = Json::parse(id);
    const Render r = Render::fromJson(j);
    EXPECT_EQ(r.id, 42) << id;
    // An empty optional never equals a number, so this also checks that the value is present.
    EXPECT_EQ(r.thumbnailId, 42) << id;
  }
  // The input has the integer 3; the field is a real, and reading must accept either form of
  // number.
  EXPECT_EQ(Render::fromJson(serverRender()).flowConsumed, 3.0);
  Json negative = serverRender();
  // Truncation goes toward zero: -7.9 gives -7, where rounding down would give -8.
  negative["take_sequence_number"] = -7.9;
  // The lowest 64-bit integer cannot be written as one literal, because 9223372036854775808
  // without its sign does not fit in long long. The value itself is within range and must be read
  // unchanged.
  negative["id"] = -9223372036854775807LL - 1;
  EXPECT_EQ(Render::fromJson(negative).takeSequenceNumber, -7);
  EXPECT_EQ(Render::fromJson(negative).id, INT64_MIN);
}

TEST(Render, IllTypedOrOutOfRangeValuesFailTheRead) {
  struct Case {
    // A null failure means that only the start of the message is checked.
    const char* key;
    const char* value;  // JSON text; nullptr removes the key
    const char* failure;
  };
  // An absent key and a null one give different messages. 9223372036854775808 is one above the
  // largest signed 64-bit value and is still printed digit by digit, while 18446744073709551616 is
  // too large even for an unsigned 64-bit integer, so it is held as a real and printed as
  // 1.8446744073709552e+19. List positions appear in the path, as in artifacts[0].artifact_type.
  const Case cases[] = {
      {"scene_name", "null", "Render scene_name: required value is null"},
      {"uid", nullptr, "Render uid: missing required value"},
      {"id", R"("42")", "Render id: expected integer, got string"},
      {"id", "9223372036854775808", "Render id: integer beyond 64 bits: 9223372036854775808"},
      {"take_id", "1e19", "Render take_id: integer beyond 64 bits: 1e+19"},
      {"take_id", "-1e19", "Render take_id: integer beyond 64 bits: -1e+19"},
      {"thumbnail_id", "18446744073709551616", "Render thumbnail_id: integer beyond 64 bits: 1.8446744073709552e+19"},
      {"flow_consumed", "true", "Render flow_consumed: expected number, got boolean"},
      {"take_name", "5", "Render take_name: expected string, got integer"},
      {"created_at", R"("yesterday")", nullptr},
      {"render_type", "[]", "Render render_type: expected object, got array"},
      {"render_type", R"({"render_type_key":"StillRenderType"})",
       "Render render_type.frame_index: missing required value"},
      {"status", R"("RenderingRenderStatus")", "Render status: expected object, got string"},
      {"renderer_settings", R"({"render_resolution":"RenderResolution720"})",
       "Render renderer_settings.render_frame_file_format: missing required value"},
      {"renderer_settings", R"({"render_resolution":720,"render_frame_file_format":"X"})",
       "Render renderer_settings.render_resolution: expected string, got integer"},
      {"artifacts", "{}", "Render artifacts: expected list, got object"},
      {"artifacts", "[null]", "Render artifacts[0]: list element is null"},
      {"artifacts",
       R"([{"download_url":"u","download_expire":"2024-03-06T00:00:00Z","checksum":"c","artifact_type":[]}])",
       "Render artifacts[0].artifact_type: expected object, got array"},
  };
  for (const auto& c : cases) {
    // Starts from the valid record for every row, so that the changed key is the only possible
    // cause of the failure.
    Json j = serverRender();
    if (c.value) j[c.key] = Json::parse(c.value);
    else j.erase(c.key);
    const std::string failure = readFailure<Render>(j);
    // For the bad date only the record and key are fixed; the wording after them is not part of
    // this check.
    if (c.failure) EXPECT_EQ(failure, c.failure) << c.key << " " << (c.value ? c.value : "absent");
    else EXPECT_EQ(failure.rfind("Render created_at: ", 0), 0u) << failure;
  }
}

TEST(Render, ArtifactGettersAnswerOnlyForTheirRenderKind) {
  // Two artifacts of the same kind with different addresses show which of them a getter picks; the
  // optimized pair below serves the same purpose.
  const auto hlsA = artifactOf(RenderArtifactType::hlsHq(), "https://cdn.test/a.m3u8");
  const auto hlsB = artifactOf(RenderArtifactType::hlsHq(), "https://cdn.test/b.m3u8");
  const auto video = artifactOf(RenderArtifactType::video(), "https://cdn.test/v.mp4");
  const auto beauty = artifactOf(RenderArtifactType::beautyPass(), "https://cdn.test/full.jpg");
  const auto preview = artifactOf(RenderArtifactType::beautyPass1K(), "https://cdn.test/1k.jpg");
  const auto optimized = artifactOf(RenderArtifactType::beautyPassOptimized(), "https://cdn.test/opt.jpg");
  const auto optimizedLater = artifactOf(RenderArtifactType::beautyPassOptimized(), "https://cdn.test/opt2.jpg");
  using Opt = std::optional<RenderArtifact>;
  struct Case {
    RenderType type;
    std::vector<RenderArtifact> artifacts;
    // Left empty, as {}, where the getter must find nothing.
    Opt stream, imageView, stillPreview;
  };
  // Holds two optimized images, with the one expected from imageViewArtifact first.
  const std::vector<RenderArtifact> stillSet{beauty, preview, optimized, optimizedLater};
  // The first HLS artifact wins for a video, and an MP4 alone gives no stream. A still answers
  // with its first optimized image for viewing and the 1K image for the preview. Test and
  // thumbnail renders get the same images as the still and must answer nothing, and an unknown
  // render type answers nothing even with fitting artifacts.
  const Case cases[] = {
      {RenderType::video(0, 119), {video, hlsA, hlsB}, hlsA, {}, {}},
      {RenderType::video(0, 119), {video, preview, optimized}, {}, {}, {}},
      {RenderType::still(3), stillSet, {}, optimized, preview},
      {RenderType::still(3), {video, hlsA}, {}, {}, {}},
      {RenderType::test(3), stillSet, {}, {}, {}},
      {RenderType::thumbnail(3), stillSet, {}, {}, {}},
      {RenderType::unknown(), {hlsA, preview, optimized}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    Render r = Render::fromJson(serverRender());
    // Kind and artifacts are set directly on a valid record, so each pairing can be tried without
    // writing JSON for it.
    r.renderType = c.type;
    r.artifacts = c.artifacts;
    EXPECT_EQ(r.streamArtifact(), c.stream) << c.type.toString();
    EXPECT_EQ(r.imageViewArtifact(), c.imageView) << c.type.toString();
    EXPECT_EQ(r.stillPreviewArtifact(), c.stillPreview) << c.type.toString();
    // Chosen by kind, not by the discriminator text it was read with.
    EXPECT_EQ(Render::fromJson(r.toJson()).streamArtifact(), c.stream);
  }
}

TEST(RenderType, VariantsReadTheirFramesAndKeepUnknownTexts) {
  struct Case {
    const char* json;
    RenderType type;
    const char* written;
  };
  // Frames are taken as given: an end of 3 before a start of 90 and a negative index both pass,
  // and 7.5 is truncated to 7. Keys that do not belong to the variant are dropped, like frame_end
  // on a thumbnail. Matching is case-sensitive, so stillRenderType is unknown but keeps its
  // spelling, while a null or absent key is written as "unknown".
  const Case cases[] = {
      {R"({"render_type_key":"VideoRenderType","frame_start":0,"frame_end":119})", RenderType::video(0, 119),
       R"({"frame_start":0,"frame_end":119,"render_type_key":"VideoRenderType"})"},
      {R"({"frame_end":3,"frame_start":90,"render_type_key":"VideoRenderType"})", RenderType::video(90, 3),
       R"({"frame_start":90,"frame_end":3,"render_type_key":"VideoRenderType"})"},
      {R"({"render_type_key":"StillRenderType","frame_index":7.5})", RenderType::still(7),
       R"({"frame_index":7,"render_type_key":"StillRenderType"})"},
      {R"({"render_type_key":"ThumbnailRenderType","frame_index":4,"frame_end":9})", RenderType::thumbnail(4),
       R"({"frame_index":4,"render_type_key":"ThumbnailRenderType"})"},
      {R"({"render_type_key":"TestRenderType","frame_index":-2})", RenderType::test(-2),
       R"({"frame_index":-2,"render_type_key":"TestRenderType"})"},
      {R"({"render_type_key":"SplatRenderType","frame_index":1})", RenderType::unknown(),
       R"({"render_type_key":"SplatRenderType"})"},
      {R"({"render_type_key":"stillRenderType"})", RenderType::unknown(), R"({"render_type_key":"stillRenderType"})"},
      {R"({"render_type_key":null})", RenderType::unknown(), R"({"render_type_key":"unknown"})"},
      {R"({})", RenderType::unknown(), R"({"render_type_key":"unknown"})"},
  };
  for (const auto& c : cases) {
    const RenderType t = RenderType::fromJson(Json::parse(c.json));
    // Equality cannot tell one unknown type from another, so the written text is compared as well
    // on the next line.
    EXPECT_EQ(t, c.type) << c.json;
    EXPECT_EQ(t.toJson().dump(), c.written) << c.json;
    expectRoundTrip(t);
  }

  struct Failure {
    const char* json;
    const char* failure;
  };
  // A null discriminator is accepted as unknown, but a null frame_index is an error, and so is a
  // discriminator of the wrong type. A frame past the 64-bit range, such as 1e300, fails instead
  // of being clamped.
  const Failure failures[] = {
      {R"({"render_type_key":"StillRenderType"})", "error frame_index: missing required value"},
      {R"({"render_type_key":"ThumbnailRenderType","frame_index":null})", "error frame_index: required value is null"},
      {R"({"render_type_key":"VideoRenderType","frame_start":0,"frame_end":"9"})",
       "error frame_end: expected integer, got string"},
      {R"({"render_type_key":"TestRenderType","frame_index":1e300})",
       "error frame_index: integer beyond 64 bits: 1e+300"},
      {R"({"render_type_key":4})", "error render_type_key: expected string, got integer"},
  };
  for (const auto& f : failures) EXPECT_EQ(rewrite<RenderType>(f.json), f.failure) << f.json;

  const auto splat = RenderType::fromJson(Json::parse(R"({"render_type_key":"SplatRenderType"})"));
  EXPECT_EQ(splat, RenderType::unknown());
  // Values that compare equal must hash alike, or unordered containers would store them twice.
  EXPECT_EQ(splat.hash(), RenderType::unknown().hash());
  EXPECT_EQ(splat.toString(), "RenderType.unknown()");
  // Same frame number, different kind: the variant itself has to take part in the comparison.
  EXPECT_NE(RenderType::still(3), RenderType::test(3));
  EXPECT_NE(RenderType::still(3), RenderType::thumbnail(3));
  EXPECT_NE(RenderType::video(0, 1), RenderType::video(0, 2));
  EXPECT_EQ(RenderType::video(0, 119).toString(), "RenderType.video(frameStart: 0, frameEnd: 119)");
}

TEST(RenderArtifactType, FileNameTable) {
  // One artifact kind in all its spellings: the wire text, the variant name shown by toString, and
  // the base name that is joined with the extension of the file type to make the filename.
  struct Row {
    const char* wire;
    RenderArtifactType kind;
    const char* variant;
    const char* name;
    FileDownloadType fileType;
    const char* filename;
  };
  // The names are listed in full because they cannot all be derived from the wire text:
  // HlsMasterRenderArtifactType is simply master. The last row is an unrecognised kind, which gets
  // the name unknown and the type jpg but keeps its wire text.
  const Row rows[] = {
      {"BeautyPassRenderArtifactType", RenderArtifactType::beautyPass(), "beautyPass", "beauty_pass",
       FileDownloadType::jpg(), "beauty_pass.jpg"},
      {"BeautyPassOptimizedRenderArtifactType", RenderArtifactType::beautyPassOptimized(), "beautyPassOptimized",
       "beauty_pass_optimized", FileDownloadType::jpg(), "beauty_pass_optimized.jpg"},
      {"BeautyPass1KRenderArtifactType", RenderArtifactType::beautyPass1K(), "beautyPass1K", "beauty_pass_1k",
       FileDownloadType::jpg(), "beauty_pass_1k.jpg"},
      {"BeautyPass512RenderArtifactType", RenderArtifactType::beautyPass512(), "beautyPass512", "beauty_pass_512",
       FileDownloadType::jpg(), "beauty_pass_512.jpg"},
      {"BlendZipRenderArtifactType", RenderArtifactType::blendZip(), "blendZip", "blend_zip", FileDownloadType::zip(),
       "blend_zip.zip"},
      {"BlendZstRenderArtifactType", RenderArtifactType::blendZst(), "blendZst", "blend_zst", FileDownloadType::zip(),
       "blend_zst.zip"},
      {"VideoRenderArtifactType", RenderArtifactType::video(), "video", "video", FileDownloadType::mp4(), "video.mp4"},
      {"ProresVideoRenderArtifactType", RenderArtifactType::proresVideo(), "proresVideo", "prores_video",
       FileDownloadType::mov(), "prores_video.mov"},
      {"StabilizedVideoRenderArtifactType", RenderArtifactType::stabilizedVideo(), "stabilizedVideo",
       "stabilized_video", FileDownloadType::mp4(), "stabilized_video.mp4"},
      {"StabilizedHlsHqRenderArtifactType", RenderArtifactType::stabilizedHlsHq(), "stabilizedHlsHq",
       "stabilized_hls_hq", FileDownloadType::m3u8(), "stabilized_hls_hq.m3u8"},
      {"ThumbnailRenderArtifactType", RenderArtifactType::thumbnail(), "thumbnail", "thumbnail",
       FileDownloadType::jpg(), "thumbnail.jpg"},
      {"HlsHqRenderArtifactType", RenderArtifactType::hlsHq(), "hlsHq", "hls_hq", FileDownloadType::m3u8(),
       "hls_hq.m3u8"},
      {"Hls720pNoAudioRenderArtifactType", RenderArtifactType::hls720pNoAudio(), "hls720pNoAudio", "hls_720p_no_audio",
       FileDownloadType::m3u8(), "hls_720p_no_audio.m3u8"},
      {"HlsMasterRenderArtifactType", RenderArtifactType::master(), "master", "master", FileDownloadType::m3u8(),
       "master.m3u8"},
      {"AudioMixdownLinearPCMRenderArtifactType", RenderArtifactType::audioMixdownLinearPcm(), "audioMixdownLinearPcm",
       "audio_mixdown_linear_pcm", FileDownloadType::wav(), "audio_mixdown_linear_pcm.wav"},
      {"MultilayerExrFramesZipRenderArtifactType", RenderArtifactType::multilayerExrFramesZip(),
       "multilayerExrFramesZip", "multilayer_exr_frames_zip", FileDownloadType::zip(), "multilayer_exr_frames_zip.zip"},
      {"MultilayerExrFrameRenderArtifactType", RenderArtifactType::multilayerExrFrame(), "multilayerExrFrame",
       "multilayer_exr_frame", FileDownloadType::exr(), "multilayer_exr_frame.exr"},
      {"SplatArtifact", RenderArtifactType::unknown(), "unknown", "unknown", FileDownloadType::jpg(), "unknown.jpg"},
  };
  // Gathers the kinds met in the loop, to check afterwards that hash and equality keep them apart.
  std::unordered_set<RenderArtifactType> kinds;
  for (const auto& row : rows) {
    // Adds the wire text to failures reported from inside the shared round-trip check, which does
    // not know the row.
    SCOPED_TRACE(row.wire);
    const Json json{{"download_url", "https://cdn.test/f?Expires=1&Signature=s"},
                    {"download_expire", "2024-03-06T00:00:00Z"},
                    {"checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="},
                    {"artifact_type", {{"type_key", row.wire}}}};
    const RenderArtifact a = RenderArtifact::fromJson(json);
    EXPECT_EQ(a.artifactType, row.kind);
    EXPECT_EQ(a.artifactType.text(), row.wire);
    EXPECT_EQ(a.artifactType.toString(), std::string("RenderArtifactType.") + row.variant + "()");
    EXPECT_EQ(a.name(), row.name);
    EXPECT_EQ(a.fileType(), row.fileType);
    EXPECT_EQ(a.filename(), row.filename);
    const FileDownloadRequest request = a.downloadRequest();
    // The request needs the complete address, query included, unlike the text form meant for logs.
    // The expiry arrives as a parsed time, and the last field stays empty.
    EXPECT_EQ(request,
              (FileDownloadRequest{"1B2M2Y8AsgTpgAmY7PhCfg==", row.fileType, "https://cdn.test/f?Expires=1&Signature=s",
                                   DateTimeHelpers::parse("2024-03-06T00:00:00.000Z"), std::nullopt}));
    EXPECT_EQ(
        a.toJson().dump(),
        std::string(
            R"({"download_url":"https://cdn.test/f?Expires=1&Signature=s","download_expire":"2024-03-06T00:00:00.000Z",)") +
            R"("checksum":"1B2M2Y8AsgTpgAmY7PhCfg==","artifact_type":{"type_key":")" + row.wire + R"("}})");
    expectRoundTrip(a);
    kinds.insert(a.artifactType);
  }
  // Two kinds that compared equal would collapse into one entry and make the set smaller than the
  // table.
  EXPECT_EQ(kinds.size(), std::size(rows));
  // Compares every row with every row, 18 by 18. Both references point into the same array, so
  // equal addresses mean the same row, and only then may the kinds be equal.
  for (const auto& x : rows) {
    for (const auto& y : rows) EXPECT_EQ(x.kind == y.kind, &x == &y) << x.wire << " " << y.wire;
  }
}

TEST(RenderArtifactType, UnknownKindsAreOneKindWhateverTheirText) {
  const auto splat = RenderArtifactType::fromJson(Json::parse(R"({"type_key":"SplatArtifact","message":"m"})"));
  // Differs from the recognised wire text only in its lower-case first letter, which is enough to
  // make it unknown.
  const auto other = RenderArtifactType::fromJson(Json::parse(R"({"type_key":"hlsHqRenderArtifactType"})"));
  const auto absent = RenderArtifactType::fromJson(Json::parse(R"({})"));
  // The original text survives for writing, but only the key: the message in the input is dropped.
  EXPECT_EQ(splat.toJson().dump(), R"({"type_key":"SplatArtifact"})");
  EXPECT_EQ(other.toJson().dump(), R"({"type_key":"hlsHqRenderArtifactType"})");
  EXPECT_EQ(absent.toJson().dump(), R"({"type_key":"unknown"})");
  EXPECT_EQ(RenderArtifactType::fromJson(Json::parse(R"({"type_key":null})")).toJson().dump(),
            R"({"type_key":"unknown"})");
  EXPECT_EQ(splat, other);
  EXPECT_EQ(splat.hash(), absent.hash());
  // Three unknown kinds that came from different texts take up a single place in a set.
  EXPECT_EQ((std::unordered_set<RenderArtifactType>{splat, other, absent}).size(), 1u);
  // The rule carries over to the artifact that holds the kind: a and b are equal with equal
  // hashes, although they would be written with different type_key values.
  const auto a = artifactOf(splat, "https://cdn.test/x");
  const auto b = artifactOf(other, "https://cdn.test/x");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(a.filename(), "unknown.jpg");
  // A list is not unwrapped, even when its only element is a valid kind.
  EXPECT_EQ(rewrite<RenderArtifactType>(R"({"type_key":["HlsHqRenderArtifactType"]})"),
            "error type_key: expected string, got array");
}

TEST(RenderArtifact, FailuresAndALogSafeTextForm) {
  // The address has two query parameters and the time a single fraction digit, which has to be
  // read as 500 milliseconds.
  const Json good = Json::parse(R"({"download_url":"https://cdn.test/r/1/master.m3u8?Policy=p&Signature=secret",
    "download_expire":"2024-03-06T00:00:00.5Z","checksum":"c","artifact_type":{"type_key":"HlsMasterRenderArtifactType"}})");
  const RenderArtifact a = RenderArtifact::fromJson(good);
  EXPECT_EQ(DateTimeHelpers::toIsoMillis(a.downloadExpire), "2024-03-06T00:00:00.500Z");
  const std::string text = a.toString();
  // This check and the next belong together: the query must be gone while the path remains, so the
  // address is shortened and not simply left out.
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_NE(text.find("https://cdn.test/r/1/master.m3u8"), std::string::npos) << text;
  EXPECT_NE(text.find("artifactType: RenderArtifactType.master()"), std::string::npos) << text;

  struct Case {
    const char* key;
    const char* value;
    const char* failure;
  };
  // Here too the value is JSON text and nullptr removes the key. A bare number is no valid expiry,
  // and a kind given as plain text instead of an object is rejected.
  const Case cases[] = {
      {"download_url", nullptr, "RenderArtifact download_url: missing required value"},
      {"download_url", "null", "RenderArtifact download_url: required value is null"},
      {"checksum", "12", "RenderArtifact checksum: expected string, got integer"},
      {"download_expire", "1709683200", "RenderArtifact download_expire: expected string, got integer"},
      {"artifact_type", R"("HlsMasterRenderArtifactType")",
       "RenderArtifact artifact_type: expected object, got string"},
      {"artifact_type", nullptr, "RenderArtifact artifact_type: missing required value"},
  };
  for (const auto& c : cases) {
    Json j = good;
    if (c.value) j[c.key] = Json::parse(c.value);
    else j.erase(c.key);
    EXPECT_EQ(readFailure<RenderArtifact>(j), c.failure) << c.key;
  }
  // Kept out of the table because only the start of the message is compared; the part after the
  // key is not fixed here.
  Json badTime = good;
  badTime["download_expire"] = "tomorrow";
  EXPECT_EQ(readFailure<RenderArtifact>(badTime).rfind("RenderArtifact download_expire: ", 0), 0u);
}

TEST(RenderArtifact, FromTheBatchExportOfEveryApiKind) {
  // Pairs the API's type name with the expected kind. The order matters: the list built below
  // follows it, and the results are matched by position.
  const std::pair<const char*, RenderArtifactType> kinds[] = {
      {"BeautyPassRenderArtifactType", RenderArtifactType::beautyPass()},
      {"BeautyPassOptimizedRenderArtifactType", RenderArtifactType::beautyPassOptimized()},
      {"BeautyPass1KRenderArtifactType", RenderArtifactType::beautyPass1K()},
      {"BeautyPass512RenderArtifactType", RenderArtifactType::beautyPass512()},
      {"BlendZipRenderArtifactType", RenderArtifactType::blendZip()},
      {"BlendZstRenderArtifactType", RenderArtifactType::blendZst()},
      {"VideoRenderArtifactType", RenderArtifactType::video()},
      {"ProresVideoRenderArtifactType", RenderArtifactType::proresVideo()},
      {"StabilizedVideoRenderArtifactType", RenderArtifactType::stabilizedVideo()},
      {"StabilizedHlsHqRenderArtifactType", RenderArtifactType::stabilizedHlsHq()},
      {"ThumbnailRenderArtifactType", RenderArtifactType::thumbnail()},
      {"HlsHqRenderArtifactType", RenderArtifactType::hlsHq()},
      {"Hls720pNoAudioRenderArtifactType", RenderArtifactType::hls720pNoAudio()},
      {"HlsMasterRenderArtifactType", RenderArtifactType::master()},
      {"AudioMixdownLinearPCMRenderArtifactType", RenderArtifactType::audioMixdownLinearPcm()},
      {"MultilayerExrFramesZipRenderArtifactType", RenderArtifactType::multilayerExrFramesZip()},
      {"MultilayerExrFrameRenderArtifactType", RenderArtifactType::multilayerExrFrame()},
      // The API's fallback member: a kind its records do not know.
      {"HologramRenderArtifactType", RenderArtifactType::unknown()},
  };
  Json list = Json::array();
  for (const auto& [typeName, kind] : kinds) {
    list.push_back(Json{{"__typename", "RenderArtifact"},
                        {"artifact_type", {{"__typename", typeName}, {"message", "m"}}},
                        {"download_url", std::string("https://cdn.test/") + typeName + "?Signature=s"},
                        {"download_expire", "2024-03-06T00:00:00+00:00"},
                        {"checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="}});
  }
  // The list is wrapped as a whole response and parsed by the request type, so the artifacts are
  // real API records. Keep data alive while artifacts is in use, since that reference may point
  // into it.
  const auto data = gql::GBatchExportTakeReq::parseData(Json{{"batchExportTake", {{"artifacts", list}}}});
  const auto& artifacts = data->batchExportTake().artifacts();
  // Has to stop the test on a mismatch: the loop runs over the artifacts and uses the same index
  // for kinds, so a longer list would read past the table.
  ASSERT_EQ(artifacts.size(), std::size(kinds));
  for (std::size_t i = 0; i < artifacts.size(); ++i) {
    const auto& [typeName, kind] = kinds[i];
    SCOPED_TRACE(typeName);
    const RenderArtifact a = RenderArtifact::fromGql(artifacts[i]);
    EXPECT_EQ(a.artifactType, kind);
    // Known kinds carry their own wire value; the fallback writes "unknown", not the API's name.
    EXPECT_EQ(a.artifactType.text(), kind.text());
    // The stored address keeps its signature; only the text form leaves it out.
    EXPECT_EQ(a.downloadUrl, std::string("https://cdn.test/") + typeName + "?Signature=s");
    // The input spells the offset as +00:00, which must give the same moment as Z.
    EXPECT_EQ(a.downloadExpire, DateTimeHelpers::parse("2024-03-06T00:00:00.000Z"));
    EXPECT_EQ(a.checksum, "1B2M2Y8AsgTpgAmY7PhCfg==");
    expectRoundTrip(a);
  }
  EXPECT_EQ(RenderArtifact::fromGql(artifacts[artifacts.size() - 1]).toJson()["artifact_type"].dump(),
            R"({"type_key":"unknown"})");

  // The API record still accepts this text, as parseData is called outside the throw check. The
  // conversion in fromGql is what fails, with a FormatError rather than the JsonReadError that a
  // bad time gives in the JSON reader.
  list[0]["download_expire"] = "soon";
  const auto badTime = gql::GBatchExportTakeReq::parseData(Json{{"batchExportTake", {{"artifacts", list}}}});
  EXPECT_THROW(RenderArtifact::fromGql(badTime->batchExportTake().artifacts()[0]), FormatError);
}

TEST(RenderRecords, NonObjectsAndIntegersBeyond64BitsFailEveryReader) {
  // A valid record that the rows below change one key at a time. Its aspect ratio is the integer
  // 1, to show that it is written as the real 1.0.
  const Json peek = Json::parse(R"({"id":11,"uid":"render-1","created_at":"2024-03-01T10:00:00Z",
    "updated_at":"2024-03-01T10:00:01Z","thumbnail_download_url":"https://cdn.test/t.jpg?Signature=sig",
    "aspect_ratio_as_fraction":1,"render_type_key":"StillRenderType","render_duration_seconds":null,
    "status":{"status_type":"DefaultRenderStatus"},"owner_id":7})");
  // The search is case-sensitive, so "sig" finds the signature's value and not the parameter name.
  EXPECT_EQ(RenderPeek::fromJson(peek).toString().find("sig"), std::string::npos);
  EXPECT_EQ(RenderPeek::fromJson(peek).toJson()["aspect_ratio_as_fraction"].dump(), "1.0");
  struct Case {
    // Holds the finished failure text, not the input, because the rows read different record types
    // and one loop could not name them all.
    std::string failure;
    std::string expected;
  };
  // Works on a copy, so the shared record stays valid for the next row.
  auto peekWith = [&peek](const char* key, const char* value) {
    Json j = peek;
    j[key] = Json::parse(value);
    return readFailure<RenderPeek>(j);
  };
  // Range errors are reported from a required field, from a nullable one and from inside the
  // status, where the path is joined with a dot. When the record itself is no object there is no
  // key to name, so the failure text has nothing between the space and the colon.
  const Case cases[] = {
      {peekWith("owner_id", "9223372036854775808"), "RenderPeek owner_id: integer beyond 64 bits: 9223372036854775808"},
      {peekWith("render_duration_seconds", "1e30"),
       "RenderPeek render_duration_seconds: integer beyond 64 bits: 1e+30"},
      {peekWith("status", R"({"status_type":"RenderingRenderStatus","rendered_frames":-1e19,"total_frames":1})"),
       "RenderPeek status.rendered_frames: integer beyond 64 bits: -1e+19"},
      {readFailure<Render>(Json::array()), "Render : expected an object, got array"},
      {readFailure<RenderArtifact>(Json("x")), "RenderArtifact : expected an object, got string"},
      {readFailure<RenderType>(Json(nullptr)), "RenderType : expected an object, got null"},
      {readFailure<RendererSettings>(Json(3)), "RendererSettings : expected an object, got integer"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.failure, c.expected);
  // Text that is no JSON at all never reaches a reader.
  EXPECT_THROW(Render::fromJson(Json::parse(std::string(kServerRender).substr(0, 40))), Json::parse_error);
}
