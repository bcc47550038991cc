#pragma once

// The versions the dependency tests list and look for: a Blender scene with a sky, a mesh, a
// source and two deltas, and the file names their lists give.

#include <QFileInfo>

#include <string>
#include <vector>

#include "app/data_models/composables/composable_version.h"
#include "app/data_models/composables/dep_helpers.h"
#include "tests/support/blender_version_json.h"

namespace vorlane::test {

inline const std::string kCountingHex = "000102030405060708090a0b0c0d0e0f";
inline const std::string kEmptyMd5Hex = "d41d8cd98f00b204e9800998ecf8427e";
inline const std::string kZeroHex = "00000000000000000000000000000000";

inline ComposableVersion depVersion(Json composableType, Json sky = nullptr) {
  Json json = fakes::versionJson(7, "cv-studio", std::move(composableType));
  if (!sky.is_null()) json["ar_sky"] = std::move(sky);
  return ComposableVersion::fromJson(json);
}

// The Blender scene version of the fixture folder "Studio": sky HDR, mesh, source and two deltas.
inline ComposableVersion studioVersion(const std::string& statusType = "ReadyBlendSceneStatus") {
  return depVersion(fakes::blenderSceneTypeJson(
                        fakes::blendStatusJson(statusType, fakes::kChecksumZero,
                                               Json::array({fakes::kChecksumCounting, fakes::kChecksumEmptyMd5})),
                        fakes::versionScanJson(fakes::kChecksumCounting)),
                    fakes::versionSkyJson(Json::array({Json::array({"mask_asset", fakes::kChecksumZero}),
                                                       Json::array({"hdr_asset", fakes::kChecksumEmptyMd5}),
                                                       Json::array({"hdr_asset", fakes::kChecksumCounting})})));
}

inline std::vector<std::string> depHelpersNames(const std::vector<FileDownloadRequest>& deps) {
  std::vector<std::string> names;
  for (const auto& d : deps) {
    names.push_back(QFileInfo(DepHelpers::depPath(d, "/deps/")).fileName().toStdString() + " " + d.url);
  }
  return names;
}

}  // namespace vorlane::test
