/*
 * Answers the render feed query from the renders in the cloud state, and describes the query's
 * input in three tables: input types, enum values and root arguments. A request is checked against
 * the seeded account, its renders pass through one filter function that follows ids to take, scene
 * and version, and the survivors are sorted before they are converted and paged. The state is only
 * read.
 */
#include "tools/fake_cloud/render_feed_service.h"

#include <algorithm>

#include "tools/fake_cloud/feed_service.h"
#include "tools/fake_cloud/render_seed.h"

namespace vorlane::fake_cloud {

namespace {

// Whether `value` is among the strings of the filter's list; an absent or null
// list lets all in.
bool listed(const Json& filter, const char* key, const Json& value) {
  // An empty list is still a list, so it lets nothing in, unlike an absent or null one.
  const Json list = filter.value(key, Json());
  if (!list.is_array()) return true;
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Every filter that is set has to hold. The scene is reached from the render through its take, so
// a render whose take is not held has no scene and a null take uid, and passes only when nothing
// is asked of either.
bool matches(const CloudState& state, const Json& render, const Json& filter) {
  const Json* take = recordById(state.takes, render.value("take_id", Json()));
  const Json* scene = take ? recordById(state.composables, take->value("composable_id", Json())) : nullptr;
  const Json takeUid = take ? take->value("uid", Json()) : Json();
  // A render without a status counts as DefaultRenderStatus, whereas one without a type stays null
  // and fails a list of type names.
  const Json status = render.value("status", Json::object()).value("status_type", Json("DefaultRenderStatus"));
  const Json type = render.value("render_type", Json::object()).value("render_type_key", Json());
  if (!listed(filter, "status_types", status) || !listed(filter, "render_types", type)) return false;
  if (!listed(filter, "take_uids", takeUid)) return false;
  const Json oneTake = filter.value("take_uid", Json());
  if (!oneTake.is_null() && oneTake != takeUid) return false;
  const Json sceneUid = filter.value("composable_uid", Json());
  if (!sceneUid.is_null() && (!scene || scene->value("uid", Json()) != sceneUid)) return false;
  const Json versionUid = filter.value("composable_version_uid", Json());
  if (!versionUid.is_null()) {
    // The version comes from the id on the render itself, not through the take.
    const Json* version = recordById(state.composableVersions, render.value("composable_version_id", Json()));
    if (!version || version->value("uid", Json()) != versionUid) return false;
  }
  // No workspace asked: every workspace of the account.
  const Json workspace = filter.value("workspace_id", Json());
  if (!workspace.is_null() && (!scene || scene->value("workspace_id", Json()) != workspace)) return false;
  return true;
}

}  // namespace

const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& renderFeedInputTypes() {
  static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> types = {
      {"RenderFeedFilterInput",
       {{"take_uid", "String"},
        {"take_uids", "[String!]"},
        {"composable_uid", "String"},
        {"composable_version_uid", "String"},
        {"status_types", "[RenderStatusType!]"},
        {"render_types", "[RenderTypeKey!]"},
        {"ordering", "Ordering"},
        {"workspace_id", "Int"}}},
  };
  return types;
}

const std::map<std::string, std::set<std::string>>& renderFeedEnumTypes() {
  static const std::map<std::string, std::set<std::string>> enums = {
      {"RenderStatusType",
       {"DefaultRenderStatus", "QueuedRenderStatus", "QueuedForPreparationRenderStatus", "PreparingRenderStatus",
        "QueuedForRenderingRenderStatus", "RenderingRenderStatus", "DeletedRenderStatus", "FailedRenderStatus",
        "CancelledRenderStatus", "QueuedForPackagingRenderStatus", "PackagingRenderStatus",
        "QueuedForVODPackagingRenderStatus", "VODPackagingRenderStatus", "QueuedForStabilizingRenderStatus",
        "StabilizingRenderStatus", "BuildingRenderStatus"}},
      {"RenderTypeKey",
       {"ThumbnailRenderType", "StillRenderType", "VideoRenderType", "TestRenderType", "SplatRenderType"}},
  };
  return enums;
}

const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& renderFeedArguments() {
  static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> args = {
      {"Query.getRenderPeekFeed", {{"skip", "Int"}, {"limit", "Int"}, {"feed_filter_in", "RenderFeedFilterInput!"}}},
  };
  return args;
}

Json answerRenderFeed(const CloudState& state, const Json& args, const std::string& callerUid) {
  // Another account gets an empty array, not an error.
  if (callerUid != state.accountFirebaseUid) return Json::array();
  const Json filter = args.value("feed_filter_in", Json::object());
  std::vector<const Json*> found;
  for (const Json& r : state.renders) {
    if (matches(state, r, filter)) found.push_back(&r);
  }
  // Newest first by creation, the id breaking ties; "ascending" turns it round.
  const bool ascending = filter.value("ordering", Json("descending")) == "ascending";
  std::stable_sort(found.begin(), found.end(), [ascending](const Json* a, const Json* b) {
    // created_at is compared as text, so the stamps need one common format to sort by time. With
    // equal stamps, ids 7 and 9 come out as 9, 7 by default and as 7, 9 when ascending.
    const auto key = [](const Json* r) {
      return std::make_pair(r->value("created_at", std::string()), r->value("id", std::int64_t(0)));
    };
    return ascending ? key(a) < key(b) : key(b) < key(a);
  });
  Json items = Json::array();
  for (const Json* r : found) items.push_back(renderSeedGqlPeek(*r));
  // The whole sorted list is handed over, since what falls on a page depends on the order.
  return feedPage(items, args);
}

}  // namespace vorlane::fake_cloud
