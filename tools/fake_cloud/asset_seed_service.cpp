#include "tools/fake_cloud/asset_seed_service.h"

#include <QString>

#include <stdexcept>


namespace vorlane::fake_cloud {

namespace {

const Json* assetSeedFind(const std::vector<Json>& records, qint64 id) {
  for (const Json& r : records) {
    if (r.value("id", qint64(0)) == id) return &r;
  }
  return nullptr;
}

template <typename T>
T assetSeedCycled(const Json& body, const char* key, size_t i, T fallback) {
  if (!body.contains(key) || !body[key].is_array() || body[key].empty()) return fallback;
  return body[key][i % body[key].size()];
}

Json seedAssets(CloudCore& core, const Json& body) {
  CloudState& state = core.state;
  // Copies: the lists grow below.
  const Json* composableSeed = assetSeedFind(state.composables, 303);
  const Json* versionSeed = assetSeedFind(state.composableVersions, 3301);
  if (!composableSeed || !versionSeed) throw std::runtime_error("the seed has no asset 303 to copy");
  const Json composableTemplate = *composableSeed, versionTemplate = *versionSeed;
  const int count = body.at("count").get<int>();
  const qint64 firstId = body.value("first_id", qint64(90000));
  const std::string prefix = body.value("name_prefix", std::string("Asset"));
  Json composableIds = Json::array(), versionIds = Json::array();
  Json items = Json::array();
  const qint64 now = core.nowMs();
  for (int i = 0; i < count; ++i) {
    const qint64 id = firstId + i, versionId = firstId * 10 + i;
    const std::string uid = "c_seed_" + std::to_string(id);
    // Newest first: the first asset was updated last.
    const std::string time = core.isoTime(now - static_cast<qint64>(i) * 60'000);
    const std::string name = prefix + " " + std::to_string(i + 1);
    Json version = versionTemplate;
    version["id"] = versionId;
    version["uid"] = "cv_seed_" + std::to_string(versionId);
    version["name"] = name;
    version["composable_id"] = id;
    version["created_at"] = time;
    version["updated_at"] = time;
    version["status"] = assetSeedCycled<Json>(body, "statuses", static_cast<size_t>(i), version["status"]);
    version["builder_version"] = assetSeedCycled<Json>(body, "builder_versions", static_cast<size_t>(i), version["builder_version"]);
    if (body.contains("owner_uid")) version["owner"]["uid"] = body["owner_uid"];
    // Erasing moves the members of an ordered object: no references into it across this.
    version.erase("splat");
    if (body.value("with_splat", false)) version["splat"] = versionTemplate["splat"];
    Json& asset = version["composable_type"]["asset_type"];
    const Json thumbnail = assetSeedCycled<Json>(body, "thumbnail_urls", static_cast<size_t>(i), Json());
    asset["thumbnail_download_url"] = thumbnail;
    asset["background_hex"] = assetSeedCycled<Json>(body, "background_hexes", static_cast<size_t>(i), asset["background_hex"]);
    const Json background = asset["background_hex"];

    Json composable = composableTemplate;
    composable["id"] = id;
    composable["uid"] = uid;
    composable["name"] = name;
    composable["status"] = Json{{"status_type", "PrivateComposableStatus"}};
    composable["created_at"] = time;
    composable["updated_at"] = time;
    composable["current_composable_version_id"] = versionId;
    composable["tags"] = Json::array();

    const Json versionPeek = {{"__typename", "ComposableVersionPeek"}, {"id", versionId}, {"updated_at", time}};
    items.push_back({{"__typename", "ComposablePeek"},
                     {"id", id},
                     {"uid", uid},
                     {"updated_at", time},
                     {"nested_updated_at", time},
                     {"created_at", time},
                     {"name", name},
                     {"current_composable_version_id", versionId},
                     {"updating_composable_version_id", nullptr},
                     {"reprocessing_composable_version_id", nullptr},
                     {"current_composable_version", versionPeek},
                     {"updating_composable_version", nullptr},
                     {"reprocessing_composable_version", nullptr},
                     {"asset_tags", Json::array()},
                     {"reality_bridge", false},
                     {"take_count", 0},
                     {"completed_take_count", 0},
                     {"in_default_collection", true},
                     {"in_favourites_collection", false},
                     {"thumbnail_download_url", thumbnail},
                     {"background_hex", background},
                     {"has_audio", false},
                     {"has_animations", false},
                     {"license_type", nullptr},
                     {"owner_uid", version["owner"]["uid"]},
                     {"editing_enabled", true}});
    state.composables.push_back(std::move(composable));
    state.composableVersions.push_back(std::move(version));
    composableIds.push_back(id);
    versionIds.push_back(versionId);
  }
  if (!body.value("replace", false)) {
    for (Json& item : state.composableFeed) items.push_back(std::move(item));
  }
  state.composableFeed = std::move(items);
  return Json{{"composable_ids", composableIds}, {"composable_version_ids", versionIds}};
}

}  // namespace

std::optional<HttpResponse> assetSeedControl(CloudCore& core, const QString& action, const Json& body) {
  if (action != QLatin1String("assets/seed")) return std::nullopt;
  return HttpResponse::json(200, seedAssets(core, body));
}

Json itemsMatchingName(const Json& items, const Json& filter) {
  if (!filter.is_object() || !filter.contains("name_match") || !filter["name_match"].is_string()) return items;
  const QString match = QString::fromStdString(filter["name_match"].get<std::string>());
  Json out = Json::array();
  for (const Json& item : items) {
    const QString name = QString::fromStdString(item.value("name", std::string()));
    if (name.contains(match, Qt::CaseInsensitive)) out.push_back(item);
  }
  return out;
}

}  // namespace vorlane::fake_cloud
