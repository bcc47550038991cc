/*
 * Reads the index's JSON text and picks out the versions of the two known add-ons by their ids.
 */
#include "app/state/blender_executable/addon_index.h"

#include <stdexcept>
#include <string>

#include "app/utils/json.h"

namespace vorlane {

PluginLatestVersions addonIndexLatestVersions(const QByteArray& body) {
  const Json index = json::parse(body.toStdString(), "index.json");
  if (!index.is_object() || !index.contains("data") || !index["data"].is_array()) {
    throw std::runtime_error("index.json has no \"data\" list");
  }
  PluginLatestVersions latest;
  for (const Json& entry : index["data"]) {
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) continue;
    const std::string id = entry["id"].get<std::string>();
    // Tested before the version, so another package's odd version text cannot make the whole index
    // fail.
    if (id != kAssetPrepPluginId && id != kLinkPluginId) continue;
    if (!entry.contains("version") || !entry["version"].is_string()) {
      throw std::runtime_error("index.json entry \"" + id + "\" has no version text");
    }
    // File order decides, not the higher number: 1.2.0 followed by 1.1.0 for one id leaves 1.1.0.
    const SemVer version = SemVer::parse(entry["version"].get<std::string>());
    (id == kAssetPrepPluginId ? latest.second : latest.first) = version;
  }
  return latest;
}

}  // namespace vorlane
