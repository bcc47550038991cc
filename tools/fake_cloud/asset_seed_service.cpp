/*
 * Makes many assets at once out of one seeded asset, with helpers for copying it, listing it in a
 * feed and filtering a feed by name. Seeding copies the template records, varies them from the
 * request's lists, builds the feed item from the finished pair and then moves both records into
 * the state. The new feed items are gathered apart and put ahead of the existing ones at the end.
 * Creating a single asset uses the same copy and feed helpers, so both ways give records of one
 * shape.
 */
#include "tools/fake_cloud/asset_seed_service.h"

#include <QString>

#include <stdexcept>

namespace vorlane::fake_cloud {

namespace asset_seeding {
namespace {

// Picks the list entry for asset i, starting over at the end: with three entries, asset 4 gets
// entry 1. A key that is absent, no list or an empty list gives the fallback, whereas a null
// inside the list is passed on as a value.
template <typename T>
T cycled(const Json& body, const char* key, size_t i, T fallback) {
  if (!body.contains(key) || !body[key].is_array() || body[key].empty()) return fallback;
  return body[key][i % body[key].size()];
}

Json seedAssets(CloudCore& core, const Json& body) {
  CloudState& state = core.state;
  // The one required field; at() throws when it is absent.
  const int count = body.at("count").get<int>();
  const qint64 firstId = body.value("first_id", qint64(90000));
  const std::string prefix = body.value("name_prefix", std::string("Asset"));
  Json composableIds = Json::array(), versionIds = Json::array();
  Json items = Json::array();
  // Read once, so that the assets lie exactly one minute apart however long the loop takes.
  const qint64 now = core.nowMs();
  for (int i = 0; i < count; ++i) {
    // Version ids count up from ten times the first asset id. With the default 90000, the third
    // asset (i = 2) is 90002 with version 900002, and its time is two minutes before now.
    const qint64 id = firstId + i, versionId = firstId * 10 + i;
    // Newest first: the first asset was updated last.
    const std::string time = core.isoTime(now - static_cast<qint64>(i) * 60'000);
    const std::string name = prefix + " " + std::to_string(i + 1);
    TemplateAsset made = assetFromTemplate(
        state, {id, "c_seed_" + std::to_string(id), versionId, "cv_seed_" + std::to_string(versionId), name, time});
    Json& version = made.version;
    // Kept whole because the splat is erased below and may have to be put back.
    const Json versionTemplate = version;
    version["status"] = cycled<Json>(body, "statuses", static_cast<size_t>(i), version["status"]);
    version["builder_version"] =
        cycled<Json>(body, "builder_versions", static_cast<size_t>(i), version["builder_version"]);
    if (body.contains("owner_uid")) version["owner"]["uid"] = body["owner_uid"];
    // Erasing moves the members of an ordered object: no references into it across this.
    version.erase("splat");
    if (body.value("with_splat", false)) version["splat"] = versionTemplate["splat"];
    // Taken only after the splat is settled, since putting that key back can move the members as
    // well.
    Json& asset = version["composable_type"]["asset_type"];
    asset["thumbnail_download_url"] = cycled<Json>(body, "thumbnail_urls", static_cast<size_t>(i), Json());
    asset["background_hex"] = cycled<Json>(body, "background_hexes", static_cast<size_t>(i), asset["background_hex"]);
    made.composable["status"] = cycled<Json>(body, "composable_statuses", static_cast<size_t>(i),
                                             Json{{"status_type", "PrivateComposableStatus"}});

    // Built while both records are still complete; the next two lines move them away. It also has
    // to follow the changes above, because it copies the thumbnail, background and owner.
    items.push_back(assetFeedItem(made.composable, version));
    state.composables.push_back(std::move(made.composable));
    state.composableVersions.push_back(std::move(made.version));
    composableIds.push_back(id);
    versionIds.push_back(versionId);
  }
  // Replacing empties just the feed of its older items. The older composables and versions stay in
  // the state and can still be found by id.
  if (!body.value("replace", false)) {
    for (Json& item : state.composableFeed) items.push_back(std::move(item));
  }
  state.composableFeed = std::move(items);
  return Json{{"composable_ids", composableIds}, {"composable_version_ids", versionIds}};
}

}  // namespace
}  // namespace asset_seeding

// Looks up both template records before copying, then overwrites identity, times and status. What
// is not overwritten, such as the version's status and its splat, comes from the template, and
// callers change it where they need to.
TemplateAsset assetFromTemplate(const CloudState& state, const TemplateAssetIds& ids) {
  const Json* composableSeed = recordById(state.composables, 303);
  const Json* versionSeed = recordById(state.composableVersions, 3301);
  if (!composableSeed || !versionSeed) throw std::runtime_error("the seed has no asset 303 to copy");
  TemplateAsset out{*composableSeed, *versionSeed};
  Json& version = out.version;
  version["id"] = ids.versionId;
  version["uid"] = ids.versionUid;
  version["name"] = ids.name;
  version["composable_id"] = ids.id;
  version["created_at"] = ids.time;
  version["updated_at"] = ids.time;
  Json& composable = out.composable;
  composable["id"] = ids.id;
  composable["uid"] = ids.uid;
  composable["name"] = ids.name;
  composable["status"] = Json{{"status_type", "PrivateComposableStatus"}};
  composable["created_at"] = ids.time;
  composable["updated_at"] = ids.time;
  // Together with the version's composable_id this links the pair in both directions.
  composable["current_composable_version_id"] = ids.versionId;
  composable["tags"] = Json::array();
  return out;
}

// Copies values out of both records, so later changes to them do not show in the item. The fields
// read with plain brackets must exist, updated_at as a string; the thumbnail and background may be
// absent and then become null.
Json assetFeedItem(const Json& composable, const Json& version) {
  const std::string time = composable["updated_at"].get<std::string>();
  const Json& asset = version["composable_type"]["asset_type"];
  const Json versionPeek = {
      {"__typename", "ComposableVersionPeek"}, {"id", version["id"]}, {"updated_at", version["updated_at"]}};
  return {{"__typename", "ComposablePeek"},
          {"id", composable["id"]},
          {"uid", composable["uid"]},
          {"updated_at", time},
          {"nested_updated_at", time},
          {"created_at", composable["created_at"]},
          {"name", composable["name"]},
          {"current_composable_version_id", version["id"]},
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
          {"thumbnail_download_url", asset.value("thumbnail_download_url", Json())},
          {"background_hex", asset.value("background_hex", Json())},
          {"has_audio", false},
          {"has_animations", false},
          {"license_type", nullptr},
          {"owner_uid", version["owner"]["uid"]},
          {"editing_enabled", true}};
}

std::optional<HttpResponse> assetSeedControl(CloudCore& core, const QString& action, const Json& body) {
  // No value means the action is not this one, so the caller can try another handler.
  if (action != QLatin1String("assets/seed")) return std::nullopt;
  return HttpResponse::json(200, asset_seeding::seedAssets(core, body));
}

Json itemsMatchingName(const Json& items, const Json& filter) {
  // A filter without a usable name_match lets all items through.
  if (!filter.is_object() || !filter.contains("name_match") || !filter["name_match"].is_string()) return items;
  const QString match = QString::fromStdString(filter["name_match"].get<std::string>());
  Json out = Json::array();
  for (const Json& item : items) {
    const QString name = QString::fromStdString(item.value("name", std::string()));
    // "set 1" finds "Asset 1" and also "Asset 10". An item without a name is compared as an empty
    // text.
    if (name.contains(match, Qt::CaseInsensitive)) out.push_back(item);
  }
  return out;
}

}  // namespace vorlane::fake_cloud
