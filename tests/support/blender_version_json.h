/*
 * Builds the JSON of composable versions from the inside out. versionScanJson and blendStatusJson
 * make parts that blenderSceneTypeJson joins into a scene type; that, or the result of
 * standardSceneTypeJson or assetTypeJson, goes into versionJson for the whole record. Parameters
 * cover the checksums, ids and a few choices, and the rest is fixed, so a test that needs another
 * value changes it in the returned Json.
 */
#pragma once

// Version JSON of each scene kind, with the capture and source files a scene version can carry.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include <QFile>
#include <QString>

#include "app/utils/json.h"

namespace vorlane::fakes {

// Base64 checksums with easy hex forms: 00 01 .. 0f, the MD5 of nothing, all zeros.
inline constexpr char kChecksumCounting[] = "AAECAwQFBgcICQoLDA0ODw==";
inline constexpr char kChecksumEmptyMd5[] = "1B2M2Y8AsgTpgAmY7PhCfg==";
inline constexpr char kChecksumZero[] = "AAAAAAAAAAAAAAAAAAAAAA==";

// Fits the `scan` argument of blenderSceneTypeJson; `expire` can be set to a time gone by.
inline Json versionScanJson(const std::string& meshChecksum, const std::string& expire = "2030-01-01T00:00:00Z") {
  return Json{{"uid", "scan-1"},
              {"created_at", "2024-05-01T11:00:00Z"},
              {"mesh_checksum", meshChecksum},
              {"mesh_download_url", "https://cdn.example/mesh.glb?Signature=e"},
              {"mesh_download_expire", expire}};
}

// A sky capture with artifacts of the given (type, checksum) pairs, in order.
inline Json versionSkyJson(const Json& typesAndChecksums) {
  Json artifacts = Json::array();
  // Each item is itself an array, type first. Build the outer list with Json::array: nlohmann/json
  // turns a plain braced list of string pairs into an object, and a[0] would then throw on its
  // string values.
  for (const auto& a : typesAndChecksums) {
    artifacts.push_back(Json{{"artifact_type", a[0]},
                             {"created_at", "2024-05-01T12:00:00Z"},
                             {"download_url", "https://cdn.example/sky?Signature=x"},
                             {"download_expire", "2030-01-01T00:00:00Z"},
                             {"checksum", a[1]}});
  }
  // Braces around pairs that start with a string make an object, while {0, 0, -1} holds numbers
  // and stays an array.
  return Json{{"uid", "sky-1"},
              {"status", {{"__typename", "defaultStatus"}}},
              {"artifacts", std::move(artifacts)},
              {"ar_sky_capture_config",
               {{"device_exposure_config", {{"duration", 1}, {"iso", 100}}},
                {"initial_forward_vector", {0, 0, -1}},
                {"initial_position_vector", {0, 0, 0}}}}};
}

// A testing or ready scene status with a source and deltas of the given checksums.
inline Json blendStatusJson(const std::string& statusType, const std::string& srcChecksum, const Json& deltaChecksums) {
  Json status{{"status_type", statusType}};
  // These two statuses carry status_type alone; checksums passed with them are dropped.
  if (statusType == "GeneratingBlendSceneStatus" || statusType == "SomethingNewBlendSceneStatus") return status;
  Json deltas = Json::array();
  int n = 0;
  for (const auto& c : deltaChecksums) {
    // Counting up before use numbers the addresses from 1: two checksums give d1 and d2, in the
    // order passed.
    ++n;
    deltas.push_back(Json{{"delta_checksum", c},
                          {"delta_download_url", "https://cdn.example/d" + std::to_string(n) + "?Signature=d"},
                          {"delta_download_expire", "2030-01-01T00:00:00Z"}});
  }
  status["blend_src_checksum"] = srcChecksum;
  status["blend_src_download_url"] = "https://cdn.example/src.tar_zst?Signature=t";
  status["blend_src_download_expire"] = "2030-01-01T00:00:00Z";
  status["blend_deltas"] = std::move(deltas);
  // Repeats the source checksum even when there are deltas; a test that must tell the two apart
  // has to overwrite it.
  status["blend_final_checksum"] = srcChecksum;
  if (statusType == "ReadyBlendSceneStatus") {
    status["scene_performance_stats"] = {{"ram_usage_MiB", 1}, {"vram_usage_MiB", 1}, {"total_render_time_s", 2}};
  }
  return status;
}

inline Json blenderSceneTypeJson(Json blendStatus, Json scan = nullptr, Json fromVersionId = nullptr) {
  Json sceneType{{"scene_type_key", "BlenderComposableSceneType"}};
  // A null scan or version id leaves its key out instead of writing null, so a reader meets a
  // missing field.
  if (!scan.is_null()) sceneType["environment_scan"] = std::move(scan);
  sceneType["blend_scene_status"] = std::move(blendStatus);
  sceneType["proxy_status"] = {{"status_type", "GeneratingVariantsProxyStatus"}};
  if (!fromVersionId.is_null()) sceneType["from_composable_version_id"] = std::move(fromVersionId);
  return Json{{"composable_type_key", "SceneComposableType"}, {"scene_type", std::move(sceneType)}};
}

// The standard scene kind of the served fixture version.
inline Json standardSceneTypeJson() {
  // Read from disk at each call, so a caller may change its result freely. A missing file, broken
  // JSON or a record without composable_type throws.
  QFile file(QStringLiteral(VORLANE_TEST_DATA_DIR "/composable_versions/standard_scene.json"));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing standard_scene.json");
  return Json::parse(file.readAll().toStdString()).at("composable_type");
}

// Takes no parameters: both statuses are still generating, and the source checksum matches only
// empty content.
inline Json assetTypeJson() {
  return Json{{"composable_type_key", "AssetComposableType"},
              {"asset_type",
               {{"asset_type_key", "GltfComposableAssetType"},
                {"gltf_src_checksum", kChecksumEmptyMd5},
                {"gltf_src_download_url", "https://cdn.example/src.glb?Signature=s"},
                {"gltf_src_download_expire", "2030-01-01T00:00:00.000Z"},
                {"blend_gen_status", {{"status_type", "GeneratingBlendGenStatus"}}},
                {"proxy_status", {{"status_type", "GeneratingVariantsProxyStatus"}}}}}};
}

// A whole version record of the given kind.
inline Json versionJson(std::int64_t id, const std::string& uid, Json composableType, std::int64_t composableId = 42) {
  // created_at and updated_at are the same in every record, so versions made here cannot be
  // ordered by time unless a test changes them.
  return Json{{"id", id},
              {"uid", uid},
              {"name", "Blend Original"},
              {"content_version", 1},
              {"status", {{"status_type", "DefaultComposableVersionStatus"}}},
              {"created_at", "2024-05-01T12:00:00.000000Z"},
              {"updated_at", "2024-05-01T12:00:00.000000Z"},
              {"composable_type", std::move(composableType)},
              {"composable_id", composableId},
              {"builder_version", "1.0.0"},
              {"owner", {{"id", 5}, {"uid", "u-5"}, {"username", "ada"}}},
              {"updated_from", "DesktopAppPlatformType"}};
}

}  // namespace vorlane::fakes
