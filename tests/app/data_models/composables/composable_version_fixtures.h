/*
 * Supplies version JSON to the version tests, either read from the test data folder or built in
 * code. The builders nest: `readyBlendGen` goes into `gltfAssetType`, that into
 * `assetComposableType`, and the result into `smallVersion`, so a test replaces just the layer it
 * cares about. The functions are inline because several test sources include this header.
 */
#pragma once

// Version JSON for the version tests: the served fixtures and a small version to vary.

#include <QFile>
#include <QString>

#include <stdexcept>
#include <string>

#include "app/utils/json.h"

namespace vorlane::version_fixtures {

// A file of tests/data/composable_versions/, parsed.
inline Json servedVersion(const char* name) {
  // `VORLANE_TEST_DATA_DIR` must be defined by the build as a string literal, since it is joined
  // to the folder name at compile time.
  QFile file(QStringLiteral(VORLANE_TEST_DATA_DIR "/composable_versions/") + QString::fromUtf8(name));
  // Throwing makes a missing file fail the test by name instead of as a parse error on empty text.
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture " + std::string(name));
  return Json::parse(file.readAll().toStdString());
}

// A text form golden of tests/data/composable_versions/, without its final line break.
inline std::string golden(const char* name) {
  QFile file(QStringLiteral(VORLANE_TEST_DATA_DIR "/composable_versions/") + QString::fromUtf8(name));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing golden " + std::string(name));
  // `trimmed()` strips whitespace at both ends, so a golden cannot pin leading or trailing blanks.
  return file.readAll().trimmed().toStdString();
}

// Only the generation status varies, and the proxy is always still generating.
inline Json gltfAssetType(Json blendGenStatus) {
  return Json{{"asset_type_key", "GltfComposableAssetType"},
              {"gltf_src_checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="},
              {"gltf_src_download_url", "https://cdn.example/src.glb?Signature=s"},
              {"gltf_src_download_expire", "2024-05-01T12:00:00.000Z"},
              {"blend_gen_status", std::move(blendGenStatus)},
              {"proxy_status", {{"status_type", "GeneratingVariantsProxyStatus"}}}};
}

// The render time is the one value tests vary. The other stats are fixed, so expected results may
// rely on them.
inline Json readyBlendGen(double renderTimeS) {
  return Json{
      {"status_type", "ReadyBlendGenStatus"},
      {"blend_gen_stats", {{"vertices", 8}, {"faces", 6}, {"triangles", 12}, {"objects", 1}, {"memory_in_MiB", 1}}},
      {"asset_performance_stats", {{"ram_usage_MiB", 1}, {"vram_usage_MiB", 1}, {"total_render_time_s", renderTimeS}}},
      {"audio_exists", false}};
}

inline Json assetComposableType(Json assetType) {
  return Json{{"composable_type_key", "AssetComposableType"}, {"asset_type", std::move(assetType)}};
}

// A version with only its required keys, of the given kind.
inline Json smallVersion(Json composableType = assetComposableType(gltfAssetType(readyBlendGen(25)))) {
  return Json{{"id", 1},
              {"uid", "cv-1"},
              {"name", "Chair"},
              {"content_version", 1},
              {"status", {{"status_type", "DefaultComposableVersionStatus"}}},
              {"created_at", "2024-05-01T12:00:00.000Z"},
              {"updated_at", "2024-05-01T12:00:00.000Z"},
              {"composable_type", std::move(composableType)},
              {"composable_id", 2},
              {"builder_version", "1.0.0"},
              {"owner", {{"id", 5}, {"uid", "u-5"}, {"username", "ada"}}},
              {"updated_from", "BlenderPlatformType"}};
}

}  // namespace vorlane::version_fixtures
