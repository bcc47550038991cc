/*
 * Checks which files DepHelpers lists for a composable version and for a take, in which order and
 * under which names. Each test builds a record from fake JSON, alters a key or two where a case
 * needs it, reads it through fromJson and hands it to DepHelpers. The returned requests become
 * short strings, so a whole list and its order are compared at once. The expected hex names match
 * the checksums put into the JSON, so a changed fixture checksum needs its hex constant or literal
 * changed too.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

#include <string>
#include <vector>

#include "app/data_models/composables/dep_helpers.h"
#include "tests/app/data_models/composables/dep_versions.h"
#include "tests/support/blender_version_json.h"
#include "tests/support/take_json.h"

using namespace vorlane;
using namespace vorlane::test;

namespace {

// The file name of each request, and the unpack folder of a zip.
std::vector<std::string> takeDepNames(const std::vector<FileDownloadRequest>& deps) {
  std::vector<std::string> names;
  for (const auto& d : deps) {
    std::string name = QFileInfo(DepHelpers::depPath(d, "/deps/")).fileName().toStdString();
    // The unpack folder keeps its full path, while the zip itself is cut to its file name; a
    // request without the field stays a bare name.
    if (d.extractZipPath) name += " -> " + *d.extractZipPath;
    names.push_back(name);
  }
  return names;
}

// Address and expiry are the same for each matte, so the checksum, which ends up in the file name,
// is what shows which one was picked.
Json takeDepMatte(const char* typeKey, const char* checksum) {
  return Json{{"download_url", "https://cdn.example/matte?Signature=s"},
              {"download_expire", "2030-01-01T00:00:00.000Z"},
              {"checksum", checksum},
              {"artifact_type", {{"type_key", typeKey}}}};
}

}  // namespace

// An empty expected list means nothing to download. The cases that expect one still carry a sky
// with an HDR, so they show that the kind and status of the composable decide first, before the
// sky is looked at.
TEST(DepHelpersFiles, VersionFileListsByKindInDownloadOrder) {
  const Json noDeltas = Json::array();
  // A braced list of pairs that start with a string would become a JSON object, so Json::array
  // keeps the sky entries a list.
  const Json hdrOnly = fakes::versionSkyJson(Json::array({Json::array({"hdr_asset", fakes::kChecksumEmptyMd5})}));
  const Json maskOnly = fakes::versionSkyJson(Json::array({Json::array({"mask_asset", fakes::kChecksumEmptyMd5})}));
  const std::string src = kZeroHex + "[Vorlane].tar_zst https://cdn.example/src.tar_zst?Signature=t";
  // The studio sky holds a mask and then two HDRs, and the first HDR is the one listed. The mesh
  // and the first delta share a checksum, so their names differ by extension alone.
  const std::vector<std::string> studioList = {kEmptyMd5Hex + "[Vorlane].hdr https://cdn.example/sky?Signature=x",
                                               kCountingHex + "[Vorlane].glb https://cdn.example/mesh.glb?Signature=e",
                                               src,
                                               kCountingHex + "[Vorlane].tar_delta https://cdn.example/d1?Signature=d",
                                               kEmptyMd5Hex + "[Vorlane].tar_delta https://cdn.example/d2?Signature=d"};
  struct Case {
    const char* name;
    ComposableVersion version;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"asset, even with an HDR sky", depVersion(fakes::assetTypeJson(), hdrOnly), {}},
      {"standard scene", depVersion(fakes::standardSceneTypeJson(), hdrOnly), {}},
      {"Blender scene still generating",
       depVersion(fakes::blenderSceneTypeJson(fakes::blendStatusJson("GeneratingBlendSceneStatus", "", noDeltas)),
                  hdrOnly),
       {}},
      {"Blender scene of an unknown status",
       depVersion(fakes::blenderSceneTypeJson(fakes::blendStatusJson("SomethingNewBlendSceneStatus", "", noDeltas)),
                  hdrOnly),
       {}},
      {"ready: first HDR, mesh, source, deltas in order", studioVersion(), studioList},
      {"testing lists the same way", studioVersion("TestingBlendSceneStatus"), studioList},
      {"a sky without an HDR adds nothing",
       depVersion(
           fakes::blenderSceneTypeJson(fakes::blendStatusJson("ReadyBlendSceneStatus", fakes::kChecksumZero, noDeltas)),
           maskOnly),
       {src}},
  };
  for (const Case& c : cases) {
    const auto deps = DepHelpers::getComposableDeps(c.version);
    EXPECT_EQ(depHelpersNames(deps), c.expected) << c.name;
    // The source is an archive too, but for a composable the unpack folder stays unset; a take's
    // zips do set it.
    for (const auto& d : deps) EXPECT_FALSE(d.extractZipPath) << c.name;
  }
  // Index 1 is the mesh. The compared strings leave the expiry out, so it is checked here, as an
  // instant and not as text.
  EXPECT_EQ(DepHelpers::getComposableDeps(studioVersion())[1].urlExpiresAt, Instant::parseIso("2030-01-01T00:00:00Z"));
}

// The counting checksum shows both rules of the hex form: a leading zero is kept (00, 01) and
// letters are lowercase (0a to 0f).
TEST(DepHelpersFiles, NamesAreLowercaseHexMarkerAndKind) {
  FileDownloadRequest r{fakes::kChecksumCounting, FileDownloadType::hdr(), "u", Instant{}};
  EXPECT_EQ(DepHelpers::depPath(r, "/deps/").toStdString(), "/deps/" + kCountingHex + "[Vorlane].hdr");
  // The folder for unpacked content is the bare hex, without marker or extension, so it cannot
  // clash with the archive beside it.
  EXPECT_EQ(DepHelpers::getExtractedDepPath(fakes::kChecksumCounting, "/deps/").toStdString(), "/deps/" + kCountingHex);
  EXPECT_EQ(depHelpersNames(DepHelpers::getTakeCvDeps(studioVersion())),
            std::vector<std::string>{kEmptyMd5Hex + "[Vorlane].hdr https://cdn.example/sky?Signature=x"});
}

TEST(DepHelpersTakes, TakeDepsListTheFilesOfTheTakesKindInDownloadOrder) {
  Json still = fakes::stillTakeJson(1);
  // Only a matte of the take's own kind is fetched, the first of them.
  still["artifacts"] = Json::array({takeDepMatte("HumanMatteVideoTakeArtifactType", fakes::kChecksumZero),
                                    takeDepMatte("HumanMatteStillTakeArtifactType", fakes::kChecksumEmptyMd5),
                                    takeDepMatte("HumanMatteStillTakeArtifactType", fakes::kChecksumCounting)});
  Json video = fakes::videoTakeJson(2);
  // Both takes get the same three mattes, so a different matte in each result comes from the
  // take's kind: the second entry for the still, the first for the video.
  video["artifacts"] = still["artifacts"];
  EXPECT_EQ(takeDepNames(DepHelpers::getTakeDeps(Take::fromJson(still), "/deps/")),
            (std::vector<std::string>{kEmptyMd5Hex + "[Vorlane].png", kCountingHex + "[Vorlane].json",
                                      "101112131415161718191a1b1c1d1e1f[Vorlane].png",
                                      "202122232425262728292a2b2c2d2e2f[Vorlane].exr",
                                      "303132333435363738393a3b3c3d3e3f[Vorlane].exr"}));
  EXPECT_EQ(takeDepNames(DepHelpers::getTakeDeps(Take::fromJson(video), "/deps/")),
            (std::vector<std::string>{
                kZeroHex + "[Vorlane].mp4", "404142434445464748494a4b4c4d4e4f[Vorlane].json",
                "505152535455565758595a5b5c5d5e5f[Vorlane].mp4", "606162636465666768696a6b6c6d6e6f[Vorlane].wav",
                "707172737475767778797a7b7c7d7e7f[Vorlane].zip -> /deps/707172737475767778797a7b7c7d7e7f",
                "808182838485868788898a8b8c8d8e8f[Vorlane].zip -> /deps/808182838485868788898a8b8c8d8e8f"}));

  // A file without its address, checksum or expiry is not listed, and nothing fails.
  struct Case {
    Json take;
    const char* removed;
    std::size_t left;
  };
  // Without mattes a still lists four files and a video five, so losing one leaves 3 or 4.
  const Case cases[] = {
      {fakes::stillTakeJson(1), "frame_data_download_expire", 3},
      {fakes::stillTakeJson(1), "still_ar_backplate_download_url", 3},
      {fakes::stillTakeJson(1), "still_ar_depth_checksum", 3},
      {fakes::stillTakeJson(1), "still_ar_human_depth_download_expire", 3},
      {fakes::videoTakeJson(2), "video_ar_audio_checksum", 4},
      {fakes::videoTakeJson(2), "video_ar_audio_download_url", 4},
      {fakes::videoTakeJson(2), "video_ar_depth_download_expire", 4},
      {fakes::videoTakeJson(2), "video_ar_human_depth_checksum", 4},
  };
  for (const auto& c : cases) {
    Json json = c.take;
    // The key stays, with null as its value, so this covers a null field and not an absent one.
    json["take_type"][c.removed] = nullptr;
    EXPECT_EQ(DepHelpers::getTakeDeps(Take::fromJson(json), "/deps/").size(), c.left) << c.removed;
  }
  // A placeholder and a kind that is neither still nor video list nothing, although the mattes of
  // both kinds are attached.
  for (const Json& type :
       {Json{{"placeholder_type", "StillARTakePlaceholderType"}, {"take_type_key", "PlaceholderTakeType"}},
        Json{{"take_type_key", "LidarTakeType"}}}) {
    Json json = fakes::takeJsonWith(3, type);
    json["artifacts"] = still["artifacts"];
    EXPECT_TRUE(DepHelpers::getTakeDeps(Take::fromJson(json), "/deps/").empty()) << type.dump();
  }
}
