/*
 * Checks the file paths a version gives for its sky HDR image and its environment mesh. Helpers
 * build scenes, scans and skies as JSON, `pathsOf` collects the six path getters of a parsed
 * version, and a table compares them for each kind of version. The file names come from the base64
 * checksums, rewritten as hex, so a second test covers which checksums are accepted and when a bad
 * one is reported.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QDir>
#include <QString>

#include "app/data_models/composables/composable_version.h"
#include "app/utils/instant.h"
#include "tests/app/data_models/composables/composable_version_fixtures.h"

using namespace vorlane;
using version_fixtures::servedVersion;
using version_fixtures::smallVersion;

namespace {

// The hex forms the tests expect in file names for the two base64 checksums used throughout.
const char* const kEmptyMd5Hex = "d41d8cd98f00b204e9800998ecf8427e";
const char* const kZeroHex = "00000000000000000000000000000000";

// Turns a missing path into "none", so it can sit in the tables as plain text and cannot be
// mistaken for an empty path.
std::string pathText(const std::optional<QString>& path) { return path ? path->toStdString() : "none"; }

struct VersionPaths {
  // The tables fill these by position and all six are strings, so reordering them would still
  // compile but compare the wrong paths.
  std::string hdri, mesh, sceneHdri, sceneMesh, relativeHdri, relativeMesh;
};

// The first two paths lie in the shared dependency folder, and the other four belong to the scene
// folder.
VersionPaths pathsOf(const ComposableVersion& v, const QString& deps, const QString& scene) {
  return {pathText(v.getHdriPath(deps)),
          pathText(v.getEnvironmentMeshPath(deps)),
          pathText(v.getBlendSceneHdriPath(scene)),
          pathText(v.getBlendSceneEnvironmentMeshPath(scene)),
          pathText(v.getRelativeBlendSceneHdriPath(scene)),
          pathText(v.getRelativeBlendSceneEnvironmentMeshPath(scene))};
}

// Passing `nullptr` gives a null `environment_scan`, which stands for a scene without a scan.
Json blenderSceneType(Json environmentScan) {
  return Json{{"composable_type_key", "SceneComposableType"},
              {"scene_type",
               {{"scene_type_key", "BlenderComposableSceneType"},
                {"environment_scan", std::move(environmentScan)},
                {"blend_scene_status", {{"status_type", "GeneratingBlendSceneStatus"}}},
                {"proxy_status", {{"status_type", "GeneratingVariantsProxyStatus"}}}}}};
}

Json scanJson(const char* meshChecksum) {
  return Json{{"uid", "scan-1"},
              {"created_at", "2024-05-01T11:00:00Z"},
              {"mesh_checksum", meshChecksum},
              {"mesh_download_url", "https://cdn.example/mesh.glb?Signature=e"},
              {"mesh_download_expire", "2024-05-02T11:00:00Z"}};
}

// Takes an array of [artifact type, checksum] pairs and keeps their order, which matters because
// the first HDR asset is the one used.
Json skyJson(Json artifactTypesAndChecksums) {
  Json artifacts = Json::array();
  for (const auto& a : artifactTypesAndChecksums) {
    // All artifacts share one creation time, so only their position in the list can decide between
    // two HDR assets.
    artifacts.push_back(Json{{"artifact_type", a[0]},
                             {"created_at", "2024-05-01T12:00:00Z"},
                             {"download_url", "https://cdn.example/a?Signature=x"},
                             {"download_expire", "2024-05-02T12:00:00Z"},
                             {"checksum", a[1]}});
  }
  return Json{{"uid", "sky-1"},
              {"status", {{"__typename", "defaultStatus"}}},
              {"artifacts", std::move(artifacts)},
              {"ar_sky_capture_config",
               {{"device_exposure_config", {{"duration", 1}, {"iso", 100}}},
                {"initial_forward_vector", {0, 0, -1}},
                {"initial_position_vector", {0, 0, 0}}}}};
}

}  // namespace

// The sky image applies to assets and scenes alike, while the environment mesh is given only for a
// Blender scene that has a scan.
TEST(ComposableVersionPaths, CaptureFilesOfEachKindOfVersion) {
  const QString deps = "/support/deps/";
  const QString scene = "/scenes/Studio";
  const std::string hdr = std::string(kEmptyMd5Hex) + "[Vorlane].hdr";
  const std::string zeroGlb = std::string(kZeroHex) + "[Vorlane].glb";

  // The scan and the chosen HDR asset have different checksums, so a path built from the wrong
  // record shows up in the comparison.
  Json blenderWithSky = smallVersion(blenderSceneType(scanJson("AAAAAAAAAAAAAAAAAAAAAA==")));
  // A mask first, then two HDR assets: the first HDR asset counts.
  blenderWithSky["ar_sky"] = skyJson(Json::array({Json::array({"mask_asset", "AAAAAAAAAAAAAAAAAAAAAA=="}),
                                                  Json::array({"hdr_asset", "1B2M2Y8AsgTpgAmY7PhCfg=="}),
                                                  Json::array({"hdr_asset", "AAAAAAAAAAAAAAAAAAAAAA=="})}));
  Json blenderWithoutScan = smallVersion(blenderSceneType(nullptr));
  blenderWithoutScan["ar_sky"] = skyJson(Json::array({Json::array({"mask_asset", "1B2M2Y8AsgTpgAmY7PhCfg=="})}));
  Json assetWithSky = smallVersion();
  assetWithSky["ar_sky"] = skyJson(Json::array({Json::array({"hdr_asset", "1B2M2Y8AsgTpgAmY7PhCfg=="})}));

  struct Case {
    const char* what;
    Json version;
    VersionPaths paths;
  };
  // The relative paths start with "//", Blender's notation for a path relative to the blend file,
  // so the scene folder does not appear in them. A sky that holds only a mask yields no HDR path.
  const Case cases[] = {
      {"Blender scene with scan and sky",
       blenderWithSky,
       {"/support/deps/" + hdr, "/support/deps/" + zeroGlb, "/scenes/Studio/light_captures/" + hdr,
        "/scenes/Studio/environment_captures/" + zeroGlb, "//light_captures/" + hdr,
        "//environment_captures/" + zeroGlb}},
      {"Blender scene without scan, sky without HDR",
       blenderWithoutScan,
       {"none", "none", "none", "none", "none", "none"}},
      {"asset with sky",
       assetWithSky,
       {"/support/deps/" + hdr, "none", "/scenes/Studio/light_captures/" + hdr, "none", "//light_captures/" + hdr,
        "none"}},
      {"asset without sky", smallVersion(), {"none", "none", "none", "none", "none", "none"}},
      {"unknown kind",
       smallVersion(Json{{"composable_type_key", "PluginComposableType"}}),
       {"none", "none", "none", "none", "none", "none"}},
      // A standard scene's scan is not the version's environment capture.
      {"standard scene with scan and sky",
       servedVersion("standard_scene.json"),
       {"/support/deps/" + hdr, "none", "/scenes/Studio/light_captures/" + hdr, "none", "//light_captures/" + hdr,
        "none"}},
  };
  for (const auto& c : cases) {
    // The dependency folder is passed with its trailing slash and the scene folder without one.
    // The scene folder is tried with a slash after the loop.
    const auto paths = pathsOf(ComposableVersion::fromJson(c.version), deps, scene);
    EXPECT_EQ(paths.hdri, c.paths.hdri) << c.what;
    EXPECT_EQ(paths.mesh, c.paths.mesh) << c.what;
    EXPECT_EQ(paths.sceneHdri, c.paths.sceneHdri) << c.what;
    EXPECT_EQ(paths.sceneMesh, c.paths.sceneMesh) << c.what;
    EXPECT_EQ(paths.relativeHdri, c.paths.relativeHdri) << c.what;
    EXPECT_EQ(paths.relativeMesh, c.paths.relativeMesh) << c.what;
  }

  // The scene folder's own separator does not change the files; nothing need exist on disk.
  const auto version = ComposableVersion::fromJson(blenderWithSky);
  EXPECT_EQ(pathText(version.getBlendSceneHdriPath("/scenes/Studio/")), "/scenes/Studio/light_captures/" + hdr);
  EXPECT_EQ(pathText(version.getRelativeBlendSceneEnvironmentMeshPath("/scenes/Studio/")),
            "//environment_captures/" + zeroGlb);
  // Shows that the paths above were worked out as text, without creating the scene folder or
  // needing it.
  EXPECT_FALSE(QDir("/scenes/Studio").exists());
}

// The checksum becomes part of a file name, so text that is not base64 must raise an error and
// never end up in a path.
TEST(ComposableVersionPaths, ChecksumsMustBeBase64) {
  struct Case {
    const char* checksum;
    const char* hex;  // or nullptr: a format error
  };
  // Line breaks inside the base64 are skipped, as the second row gives the same hex as the first.
  // Other foreign characters, such as "!", a space or a dot, are errors.
  const Case cases[] = {
      {"1B2M2Y8AsgTpgAmY7PhCfg==", kEmptyMd5Hex},
      {"1B2M2Y8A\nsgTpgAmY\r\n7PhCfg==", kEmptyMd5Hex},
      {"AAAAAAAAAAAAAAAAAAAAAA==", kZeroHex},
      {"1B2M2Y8AsgTpgAmY7PhCfg!=", nullptr},
      {"not base64 at all", nullptr},
      {"../../etc/passwd", nullptr},
  };
  for (const auto& c : cases) {
    Json json = smallVersion(blenderSceneType(scanJson(c.checksum)));
    // The sky gets the same checksum as the scan, so each row tests both the HDR and the mesh
    // getters.
    json["ar_sky"] = skyJson(Json::array({Json::array({"hdr_asset", c.checksum})}));
    // Parsing must accept even a malformed checksum. The error comes only when a path is asked
    // for, so such a version can still be loaded.
    const auto version = ComposableVersion::fromJson(json);
    if (!c.hex) {
      EXPECT_THROW(version.getHdriPath("/deps/"), FormatError) << c.checksum;
      EXPECT_THROW(version.getEnvironmentMeshPath("/deps/"), FormatError) << c.checksum;
      EXPECT_THROW(version.getRelativeBlendSceneHdriPath("/s"), FormatError) << c.checksum;
      EXPECT_THROW(version.getBlendSceneEnvironmentMeshPath("/s"), FormatError) << c.checksum;
      // Leaves before the comparisons below, which would build a string from the null `hex`.
      continue;
    }
    EXPECT_EQ(pathText(version.getHdriPath("/deps/")), "/deps/" + std::string(c.hex) + "[Vorlane].hdr") << c.checksum;
    EXPECT_EQ(pathText(version.getEnvironmentMeshPath("/deps/")), "/deps/" + std::string(c.hex) + "[Vorlane].glb");
  }

  // Each capture record names its own dependency file; the sky's is an HDR whatever its kind.
  const auto mask = ARSkyArtifact::fromJson(Json{{"artifact_type", "mask_asset"},
                                                 {"created_at", "2024-05-01T12:00:00Z"},
                                                 {"download_url", "https://cdn.example/m"},
                                                 {"download_expire", "2024-05-02T12:00:00Z"},
                                                 {"checksum", "AAAAAAAAAAAAAAAAAAAAAA=="}});
  // Asked directly, a mask artifact does name a file, whereas the version's `getHdriPath` passes
  // over masks.
  EXPECT_EQ(mask.depsPath("deps/").toStdString(), "deps/" + std::string(kZeroHex) + "[Vorlane].hdr");
  const auto scan = ComposableEnvironmentScan::fromJson(scanJson("AAAAAAAAAAAAAAAAAAAAAA=="));
  EXPECT_EQ(scan.depsPath("deps/").toStdString(), "deps/" + std::string(kZeroHex) + "[Vorlane].glb");
}
