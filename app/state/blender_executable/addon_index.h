#pragma once

// The add-on index (the repository's index.json): the latest versions of the two add-ons.

#include <QByteArray>

#include <optional>
#include <utility>

#include "app/data_models/common/sem_ver.h"

namespace vorlane {

inline constexpr char kLinkPluginName[] = "Vorlane Link";
inline constexpr char kLinkPluginId[] = "vorlane_link";
inline constexpr char kAssetPrepPluginName[] = "Vorlane Asset Preparation";
inline constexpr char kAssetPrepPluginId[] = "vorlane_asset_prep";

// Latest versions by the index: (link, asset preparation).
using PluginLatestVersions = std::pair<std::optional<SemVer>, std::optional<SemVer>>;

// The index's latest versions; the last entry of an id counts. Raises on anything malformed (not
// JSON, "data" not a list, a version not text or not three numbers).
PluginLatestVersions addonIndexLatestVersions(const QByteArray& body);

}  // namespace vorlane
