/*
 * Describes two peek feeds to the GraphQL layer and answers them one page at a time. addSchema
 * registers the result types, while inputTypes, enumTypes and arguments hold the tables for what a
 * query may pass in. A feed call gathers its items, filters them and then cuts the page with
 * feedPage, so skip and limit count only what the filter let through. No items are stored between
 * calls: composablesOf derives the same ones from the account uid each time. Type and field names
 * are repeated as plain strings across the tables and the items, so a rename has to reach all of
 * them.
 */
#include "tools/fake_cloud/feed_service.h"

#include <algorithm>

#include "tools/fake_cloud/asset_seed_service.h"
#include "tools/fake_cloud/take_feed_filter.h"

namespace vorlane::fake_cloud {

namespace {

// Seed times: a fixed day, one minute apart, so pages read the same in every run.
std::string feedSeedTime(int minute) {
  char text[32];
  // Minute 75 gives 01:15. The hour wraps at 24, so minute 1440 would read 00:00 again and times
  // would no longer rise with the index; the 45 scenes stop at minute 44.
  std::snprintf(text, sizeof text, "2026-01-01T%02d:%02d:00.000Z", (minute / 60) % 24, minute % 60);
  return text;
}

}  // namespace

// value() throws on JSON that is not an object, hence the check first. The null default sends an
// absent key and an explicit null the same way, to the fallback. A number such as 20.0 ends there
// too, because it is held as a float.
int64_t integerArgument(const Json& args, const char* key, int64_t fallback) {
  const Json value = args.is_object() ? args.value(key, Json()) : Json();
  return value.is_number_integer() ? value.get<int64_t>() : fallback;
}

Json feedPage(const Json& items, const Json& args) {
  const int64_t skip = integerArgument(args, "skip", 0);
  const int64_t limit = integerArgument(args, "limit", 20);
  Json page = Json::array();
  // The start is held at 0 but the end stays skip + limit. With 45 items, skip 40 and limit 20
  // give items 40 to 44, and skip -5 with limit 20 gives items 0 to 14. A skip past the last item,
  // or a limit of 0, gives an empty array and no error.
  for (int64_t i = std::max<int64_t>(skip, 0); i < static_cast<int64_t>(items.size()) && i < skip + limit; ++i) {
    page.push_back(items[static_cast<size_t>(i)]);
  }
  return page;
}

void FeedService::addSchema(GqlSchema& schema) const {
  const GqlFieldType str{"String"}, integer{"Int"}, boolean{"Boolean"}, real{"Float"};
  schema.addObject("ComposableVersionPeek", {{"id", integer}, {"updated_at", str}});
  schema.addObject("TagPeek",
                   {{"uid", str}, {"key", str}, {"weight", integer}, {"value", str}, {"featured_collection_uid", str}});
  // Declares the same fields that composablesOf fills in, apart from __typename, so a field added
  // in one place belongs in the other as well.
  schema.addObject("ComposablePeek", {{"id", integer},
                                      {"uid", str},
                                      {"updated_at", str},
                                      {"nested_updated_at", str},
                                      {"created_at", str},
                                      {"name", str},
                                      {"current_composable_version_id", integer},
                                      {"updating_composable_version_id", integer},
                                      {"reprocessing_composable_version_id", integer},
                                      {"current_composable_version", {"ComposableVersionPeek"}},
                                      {"updating_composable_version", {"ComposableVersionPeek"}},
                                      {"reprocessing_composable_version", {"ComposableVersionPeek"}},
                                      {"asset_tags", {"TagPeek", true}},
                                      {"reality_bridge", boolean},
                                      {"take_count", integer},
                                      {"completed_take_count", integer},
                                      {"in_default_collection", boolean},
                                      {"in_favourites_collection", boolean},
                                      {"thumbnail_download_url", str},
                                      {"background_hex", str},
                                      {"has_audio", boolean},
                                      {"has_animations", boolean},
                                      {"license_type", str},
                                      {"owner_uid", str},
                                      {"editing_enabled", boolean}});
  // These five carry a message and nothing else; FailedTakeStatus has more fields and is
  // registered apart. A new status needs its object and also a place in the union below.
  for (const char* status : {"DefaultTakeStatus", "DeletedTakeStatus", "ProcessingTakeStatus",
                             "QueuedForProcessingTakeStatus", "PendingDeleteTakeStatus"}) {
    schema.addObject(status, {{"message", str}});
  }
  schema.addObject("FailedTakeStatus", {{"message", str}, {"error", str}, {"stack_trace", str}});
  // A take's status is one of these six objects, so a query reaches fields such as error through a
  // fragment on the concrete type.
  schema.addUnion("TakeStatus", {"DefaultTakeStatus", "DeletedTakeStatus", "FailedTakeStatus", "ProcessingTakeStatus",
                                 "QueuedForProcessingTakeStatus", "PendingDeleteTakeStatus"});
  schema.addObject("TakePeek", {{"id", integer},
                                {"uid", str},
                                {"content_version", integer},
                                {"sequence_number", integer},
                                {"created_at", str},
                                {"updated_at", str},
                                {"nested_updated_at", str},
                                {"status", {"TakeStatus"}},
                                {"thumbnail_download_url", str},
                                {"aspect_ratio_as_fraction", real},
                                {"take_type_key", str},
                                {"take_duration_seconds", real}});
}

// Types are in GraphQL notation: [String!] is a list that may be left out or null but may not
// contain a null. Each enumeration named here has its values in enumTypes. The table is built on
// the first call and lives until the program ends, so the returned reference stays valid.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& FeedService::inputTypes() {
  static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> types = {
      {"ComposableFeedFilterInput",
       {{"feed_scope", "FeedScope"},
        {"status_types", "[ComposableStatusType!]"},
        {"composable_types", "[ComposableTypeKey!]"},
        {"collection_filter", "[String!]"},
        {"ordering", "Ordering"},
        {"license_filter", "[ComposableLicenseType!]"},
        {"post_uid", "String"},
        {"workspace_id", "Int"},
        {"name_match", "String"},
        {"description_match", "String"},
        {"composable_asset_tag_value_match", "String"}}},
      {"TakeFeedFilterInput",
       {{"status_types", "[TakeStatusType!]"},
        {"take_types", "[TakeTypeKey!]"},
        {"composable_uid", "String"},
        {"composable_version_uid", "String"},
        {"ordering", "Ordering"},
        {"workspace_id", "Int"}}},
  };
  return types;
}

// SceneComposableType is also the literal that composableFeed looks for. Renamed only here, a
// filter using the new name would lose the generated scenes.
const std::map<std::string, std::set<std::string>>& FeedService::enumTypes() {
  static const std::map<std::string, std::set<std::string>> enums = {
      {"FeedScope", {"public", "owned", "all"}},
      {"ComposableStatusType",
       {"DraftComposableStatus", "PrivateComposableStatus", "PublishedComposableStatus", "DeletedComposableStatus"}},
      {"ComposableTypeKey", {"SceneComposableType", "AssetComposableType"}},
      {"Ordering",
       {"ascending", "descending", "asset_render_count_asc", "asset_render_count_desc",
        "favourite_collection_count_asc", "favourite_collection_count_desc"}},
      {"ComposableLicenseType",
       {"VorlaneOpen", "VorlaneCommercial", "CC0", "CCBY4", "Editorial", "AfterMarket", "AfterMarketOpen",
        "AfterMarketCC0", "AfterMarketCCBY4"}},
      {"TakeStatusType",
       {"DefaultTakeStatus", "DeletedTakeStatus", "FailedTakeStatus", "ProcessingTakeStatus",
        "QueuedForProcessingTakeStatus"}},
      {"TakeTypeKey", {"StillARTakeType", "VideoARTakeType", "PlaceholderTakeType"}},
  };
  return enums;
}

// Keys join the parent type and the field with a dot. The "!" makes the filter required, while
// skip and limit may be missing, and feedPage then uses 0 and 20. The filter types are keys of
// inputTypes.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& FeedService::arguments() {
  static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> args = {
      {"Query.getComposablesPeekFeed",
       {{"skip", "Int"}, {"limit", "Int"}, {"feed_filter_in", "ComposableFeedFilterInput!"}}},
      {"Query.getTakePeekFeed", {{"skip", "Int"}, {"limit", "Int"}, {"feed_filter_in", "TakeFeedFilterInput!"}}},
  };
  return args;
}

// Items run from oldest to newest. For account u1, index 2 gives uid u1-scene-2, id 102, version
// 1002, the name "Scene 3" and the time 00:02. Only uid and owner_uid depend on the account; the
// numeric ids repeat from one account to the next, so they cannot tell two accounts' scenes apart.
Json FeedService::composablesOf(const std::string& accountUid) {
  Json items = Json::array();
  for (int i = 0; i < kComposablesPerAccount; ++i) {
    const std::string uid = accountUid + "-scene-" + std::to_string(i);
    // The id here has to equal current_composable_version_id below; both are 1000 + i.
    const Json version = {{"__typename", "ComposableVersionPeek"}, {"id", 1000 + i}, {"updated_at", feedSeedTime(i)}};
    items.push_back({{"__typename", "ComposablePeek"},
                     {"id", 100 + i},
                     {"uid", uid},
                     {"updated_at", feedSeedTime(i)},
                     {"nested_updated_at", feedSeedTime(i)},
                     {"created_at", feedSeedTime(i)},
                     {"name", "Scene " + std::to_string(i + 1)},
                     {"current_composable_version_id", 1000 + i},
                     {"updating_composable_version_id", nullptr},
                     {"reprocessing_composable_version_id", nullptr},
                     {"current_composable_version", version},
                     {"updating_composable_version", nullptr},
                     {"reprocessing_composable_version", nullptr},
                     {"asset_tags", Json::array()},
                     {"reality_bridge", false},
                     {"take_count", kTakesPerComposable},
                     {"completed_take_count", kTakesPerComposable},
                     {"in_default_collection", true},
                     {"in_favourites_collection", false},
                     {"thumbnail_download_url", nullptr},
                     {"background_hex", "#202020"},
                     {"has_audio", false},
                     {"has_animations", false},
                     {"license_type", "VorlaneOpen"},
                     {"owner_uid", accountUid},
                     {"editing_enabled", true}});
  }
  return items;
}

Json FeedService::composableFeed(const Json& args, const AuthUser& user, const Json& seeded) const {
  Json items = seeded;
  // The generated items are scenes: a feed of other kinds only has the seeded ones.
  const Json filter = args.value("feed_filter_in", Json::object());
  // value() falls back only when the key is absent, so an explicit null filter arrives here as
  // null and needs the is_object check.
  const Json kinds = filter.is_object() ? filter.value("composable_types", Json::array()) : Json::array();
  // A missing, null or empty composable_types means no restriction and keeps the scenes. With
  // AssetComposableType alone in the list, only the seeded items remain; their own kind is not
  // checked here.
  const bool scenes = !kinds.is_array() || kinds.empty() ||
                      std::find(kinds.begin(), kinds.end(), Json("SceneComposableType")) != kinds.end();
  if (scenes) {
    // The temporary array lives until the loop ends, so its items can be moved out instead of
    // copied.
    for (Json& item : composablesOf(user.localId)) items.push_back(std::move(item));
  }
  // Matching comes before paging; the other way round, a page could come back short or empty
  // although later items match.
  return feedPage(itemsMatchingName(items, filter), args);
}

// Generates nothing itself: the given takes are filtered, then paged. An absent filter becomes an
// empty object, which leaves the filter function without conditions to read.
Json FeedService::takeFeed(const Json& args, const Json& takes) const {
  return feedPage(takeFeedMatching(takes, args.value("feed_filter_in", Json::object())), args);
}

}  // namespace vorlane::fake_cloud
