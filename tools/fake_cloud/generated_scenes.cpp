/*
 * Builds the full records behind the feed's numbered scenes without storing any of them. An id
 * gives a scene's index, the index picks that scene's entry in the account's feed, and the entry's
 * values are laid over a copy of a seeded record that supplies the remaining fields. Names, dates
 * and the links between scene, version and take come from the same feed entry, so the three kinds
 * of record agree with one another. The state is only read, and a lookup by id answers nullopt
 * when its seeded record is missing.
 */
#include "tools/fake_cloud/generated_scenes.h"

#include "tools/fake_cloud/account_directory.h"
#include "tools/fake_cloud/feed_service.h"
#include "tools/fake_cloud/take_seed.h"

namespace vorlane::fake_cloud::generated_scenes {

namespace {

// The seeded records they are shaped as.
constexpr qint64 kSceneShape = 310;
constexpr qint64 kVersionShape = 3112;
constexpr qint64 kTakeShape = 7010;

// Ids: scene i is 100 + i with version 1000 + i (as the feed lists them); its take k is
// 100000 + 100 i + k, so that no two scenes share a take.
constexpr qint64 kFirstScene = 100;
constexpr qint64 kFirstVersion = 1000;
constexpr qint64 kFirstTake = 100000;

// The range is half-open: with first 100 and N scenes, ids 100 to 99 + N give 0 to N - 1.
std::optional<int> sceneIndex(qint64 id, qint64 first) {
  if (id < first || id >= first + FeedService::kComposablesPerAccount) return std::nullopt;
  return static_cast<int>(id - first);
}

// Falls back to the seeded record's own owner when the account has no creator entry; a key the
// creator lacks is written as null.
Json ownerOf(const CloudState& state, const std::string& accountUid, const Json& shaped) {
  const Json* creator = creatorOf(state, accountUid);
  if (!creator) return shaped.value("owner", Json());
  Json owner = Json::object();
  for (const char* key :
       {"id", "uid", "name", "username", "profile_picture_download_url", "profile_picture_download_expire"})
    owner[key] = creator->value(key, Json());
  return owner;
}

// The index must come from sceneIndex, since at() throws past the end of the list.
Json peekOf(const std::string& accountUid, int index) {
  return FeedService::composablesOf(accountUid).at(static_cast<std::size_t>(index));
}

}  // namespace

std::optional<Json> composable(const CloudState& state, const std::string& accountUid, qint64 id) {
  const auto index = sceneIndex(id, kFirstScene);
  const Json* shape = recordById(state.composables, kSceneShape);
  if (!index || !shape) return std::nullopt;
  const Json peek = peekOf(accountUid, *index);
  Json scene = *shape;
  // The feed entry is const, so each of these keys must exist in it: the const operator[] of
  // nlohmann json adds nothing for a missing key.
  for (const char* key :
       {"id", "uid", "name", "created_at", "updated_at", "current_composable_version_id",
        "updating_composable_version_id", "reprocessing_composable_version_id", "take_count", "completed_take_count",
        "in_default_collection", "in_favourites_collection", "editing_enabled"})
    scene[key] = peek[key];
  scene["owner"] = ownerOf(state, accountUid, *shape);
  scene["previous_composable_version_id"] = nullptr;
  scene["workspace_id"] = nullptr;
  scene["status"] = Json{{"status_type", "PrivateComposableStatus"}};
  return scene;
}

std::optional<Json> version(const CloudState& state, const std::string& accountUid, qint64 id) {
  const auto index = sceneIndex(id, kFirstVersion);
  const Json* shape = recordById(state.composableVersions, kVersionShape);
  if (!index || !shape) return std::nullopt;
  const Json peek = peekOf(accountUid, *index);
  Json made = *shape;
  made["id"] = id;
  made["uid"] = peek["uid"].get<std::string>() + "-v1";
  made["name"] = peek["name"].get<std::string>() + " v1";
  made["content_version"] = 1;
  made["created_at"] = peek["created_at"];
  made["updated_at"] = peek["updated_at"];
  made["composable_id"] = peek["id"];
  made["owner"] = ownerOf(state, accountUid, *shape);
  return made;
}

std::optional<Json> take(const CloudState& state, const std::string& accountUid, qint64 id) {
  const qint64 perScene = 100;
  // Needed before the division, which truncates toward zero: 99999 would give scene index 0 and
  // take number -1, and pass the checks below.
  if (id < kFirstTake) return std::nullopt;
  // Id 100203 lies 203 past the first, so it means scene index 2 and take number 3, which is named
  // "Take 4".
  const auto index = sceneIndex(kFirstScene + (id - kFirstTake) / perScene, kFirstScene);
  const qint64 number = (id - kFirstTake) % perScene;
  const Json* shape = recordById(state.takes, kTakeShape);
  if (!index || number >= FeedService::kTakesPerComposable || !shape) return std::nullopt;
  const Json peek = peekOf(accountUid, *index);
  Json made = *shape;
  made["id"] = id;
  made["uid"] = peek["uid"].get<std::string>() + "-take-" + std::to_string(number);
  made["sequence_number"] = number + 1;
  made["name"] = "Take " + std::to_string(number + 1);
  made["created_at"] = peek["created_at"];
  made["updated_at"] = peek["updated_at"];
  made["composable_id"] = peek["id"];
  made["composable_version_id"] = peek["current_composable_version_id"];
  made["scene_name"] = peek["name"];
  made["render_count"] = 0;
  return made;
}

std::optional<Json> takePeeks(const CloudState& state, const std::string& accountUid,
                              const std::string& composableUid) {
  const std::string prefix = accountUid + "-scene-";
  if (composableUid.rfind(prefix, 0) != 0) return std::nullopt;
  const Json scenes = FeedService::composablesOf(accountUid);
  for (const Json& scene : scenes) {
    if (scene["uid"] != Json(composableUid)) continue;
    // The factor 100 must stay equal to perScene in take(), which undoes this sum; the takes of
    // scene 102 start at 100200.
    const qint64 first = kFirstTake + (scene["id"].get<qint64>() - kFirstScene) * 100;
    Json items = Json::array();
    for (int k = 0; k < FeedService::kTakesPerComposable; ++k) {
      // Without the seeded take shape the result is an empty list, not nullopt.
      if (const auto made = take(state, accountUid, first + k)) items.push_back(takeFeedPeek(*made));
    }
    return items;
  }
  return std::nullopt;
}

}  // namespace vorlane::fake_cloud::generated_scenes
