/*
 * Answers pages of the composable feed and lets a control action seed scenes in large numbers. A
 * feed joins the account's own items, the seeded scenes of the user and the generated ones, then
 * filters and perhaps sorts them. SceneFeed keeps the outcome per user and filter as a list of
 * (source, position) pairs instead of copies, and builds it again only when a fingerprint of the
 * state differs. Seeded scenes enter that fingerprint only by their number and a generation
 * counter, so code that changes them in place must raise the counter, as sceneFeedControl does.
 */
#include "tools/fake_cloud/scene_feed_service.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/fake_cloud/feed_service.h"

namespace vorlane::fake_cloud {

namespace scene_feed {
namespace {

// The held composables by id (the first of an id), the kinds of the held versions by id (the
// last of an id) and the seeded scenes by uid (the last of a uid): built once per answer, so a
// page of a large feed costs no scan of the whole state per item.
struct Index {
  // The maps hold pointers into the state's lists, so an Index must not outlive a change to them;
  // answer() makes one for a single rebuild and drops it.
  explicit Index(const CloudState& state) {
    for (const Json& c : state.composables) {
      const Json id = c.value("id", Json());
      // emplace leaves an existing entry alone, whereas the assignments below overwrite it; this
      // is what makes the first composable but the last version and scene count.
      if (id.is_number_integer()) held.emplace(id.get<qint64>(), &c);
    }
    for (const Json& v : state.composableVersions) {
      const Json id = v.value("id", Json());
      if (id.is_number_integer())
        versionKinds[id.get<qint64>()] =
            v.value("composable_type", Json::object()).value("composable_type_key", std::string());
    }
    for (const Json& seeded : state.seededScenes) {
      const Json uid = seeded["item"].value("uid", Json());
      if (uid.is_string()) seededByUid[uid.get<std::string>()] = &seeded;
    }
  }
  std::unordered_map<qint64, const Json*> held;
  std::unordered_map<qint64, std::string> versionKinds;
  std::unordered_map<std::string, const Json*> seededByUid;
};

const Json* heldRecord(const Index& index, const Json& id) {
  if (!id.is_number_integer()) return nullptr;
  const auto it = index.held.find(id.get<qint64>());
  return it == index.held.end() ? nullptr : it->second;
}

// The kind, status and workspace of an item: a held composable's own, else the seeded scene's,
// else those of a generated scene.
struct Facts {
  // The defaults describe a generated scene. Its workspace stays null, so it drops out as soon as
  // a filter names a workspace.
  std::string kind = "SceneComposableType";
  std::string status = "PrivateComposableStatus";
  Json workspace;
};

Facts factsOf(const Index& index, const Json& item) {
  Facts facts;
  // A held composable is matched by id and goes before a seeded scene, which is matched by uid.
  if (const Json* held = heldRecord(index, item.value("id", Json()))) {
    facts.status = held->value("status", Json::object()).value("status_type", facts.status);
    facts.workspace = held->value("workspace_id", Json());
    const qint64 versionId = held->value("current_composable_version_id", Json(0)).is_number_integer()
                                 ? (*held)["current_composable_version_id"].get<qint64>()
                                 : 0;
    const auto kind = index.versionKinds.find(versionId);
    // A held composable whose version is unknown gets an empty kind, not the scene default. It
    // then passes only filters that list no composable types.
    facts.kind = kind == index.versionKinds.end() ? std::string() : kind->second;
    return facts;
  }
  const Json uid = item.value("uid", Json());
  if (uid.is_string()) {
    // Only workspace and status come from the seeded record; the kind remains the default scene
    // kind.
    if (const auto it = index.seededByUid.find(uid.get<std::string>()); it != index.seededByUid.end()) {
      facts.workspace = it->second->value("workspace_id", Json());
      facts.status = it->second->value("status_type", facts.status);
    }
  }
  return facts;
}

bool listed(const Json& filter, const char* key, const std::string& value) {
  // A filter member that is absent, no array or empty restricts nothing.
  if (!filter.contains(key) || !filter[key].is_array() || filter[key].empty()) return true;
  return std::find(filter[key].begin(), filter[key].end(), Json(value)) != filter[key].end();
}

bool passes(const Index& index, const Json& item, const Json& filter) {
  const Facts facts = factsOf(index, item);
  if (!listed(filter, "composable_types", facts.kind)) return false;
  if (!listed(filter, "status_types", facts.status)) return false;
  // No workspace asked: every workspace of the account.
  const Json workspace = filter.value("workspace_id", Json());
  if (!workspace.is_null() && facts.workspace != workspace) return false;
  const Json match = filter.value("name_match", Json());
  if (match.is_string()) {
    std::string name = item.value("name", std::string());
    std::string needle = match.get<std::string>();
    // Both copies are lowercased, so "scene 1" finds "Seeded Scene 12". An empty needle matches
    // every name.
    for (std::string* s : {&name, &needle}) std::transform(s->begin(), s->end(), s->begin(), ::tolower);
    if (name.find(needle) == std::string::npos) return false;
  }
  return true;
}

// The sources of the feed, in feed order.
enum Source { kOwn = 0, kSeeded = 1, kGenerated = 2 };

// Everything outside the scenes seeded in numbers that decides which items pass and in what order:
// the account's own items and the facts of the held composables. Small, so made for every page.
std::string fingerprintOf(const CloudState& state, const AuthUser& user) {
  Json facts = Json::array();
  for (const Json& c : state.composables) {
    const Json version = c.value("current_composable_version_id", Json());
    const Json* held =
        version.is_number_integer() ? recordById(state.composableVersions, version.get<qint64>()) : nullptr;
    // These are the facts that passes() reads from a held composable, including the kind of its
    // version. A new filter on another held field needs that field here too, or cached listings
    // would miss its changes.
    facts.push_back(Json::array(
        {c.value("id", Json()), c.value("status", Json()), c.value("workspace_id", Json()), version,
         held ? held->value("composable_type", Json::object()).value("composable_type_key", Json()) : Json()}));
  }
  // The account's own feed goes in as full text, so any edit to an item shows. Seeded scenes give
  // only generation and count, which avoids writing out up to many thousands of items for each
  // page.
  return std::to_string(state.seededScenesGeneration) + "|" + std::to_string(state.seededScenes.size()) + "|" +
         state.accountFirebaseUid + "|" + user.localId + "|" + state.composableFeed.dump() + "|" + facts.dump();
}

}  // namespace
}  // namespace scene_feed

Json SceneFeed::answer(const CloudState& state, const Json& args, const AuthUser& user) {
  const Json filter = args.value("feed_filter_in", Json::object());
  // Paging and ordering outside the filter are not in the key, so all pages of one filter share a
  // listing.
  const std::string key = user.localId + "|" + filter.dump();
  const std::string fingerprint = scene_feed::fingerprintOf(state, user);
  // Old filters are rarely asked again: past a few, start over.
  if (!listings_.contains(key) && listings_.size() >= 32) listings_.clear();
  // A new entry has an empty fingerprint, which no real one equals, so it is built below. The
  // clearing has to come before this reference is taken, as it would otherwise refer to a removed
  // entry.
  Listing& listing = listings_[key];
  const bool own = user.localId == state.accountFirebaseUid;
  // Positions are resolved against the present state. That holds because a listing is read only
  // after its fingerprint matched or it was rebuilt; generated items come from the listing's own
  // copy.
  const auto itemAt = [&](const std::pair<int, std::size_t>& ref) -> const Json& {
    if (ref.first == scene_feed::kOwn) return state.composableFeed[ref.second];
    if (ref.first == scene_feed::kSeeded) return state.seededScenes[ref.second]["item"];
    return listing.generated[ref.second];
  };
  if (listing.fingerprint != fingerprint) {
    Listing& fresh = listing;  // made again from the state as it is now
    fresh.fingerprint = fingerprint;
    // Must be filled before the filter loop, since itemAt reads generated items from here.
    fresh.generated = FeedService::composablesOf(user.localId);
    fresh.order.clear();
    std::vector<std::pair<int, std::size_t>> all;
    // The account's own items appear only to its own user; seeded scenes are chosen by the account
    // stored with each of them.
    if (own) {
      for (std::size_t i = 0; i < state.composableFeed.size(); ++i) all.emplace_back(scene_feed::kOwn, i);
    }
    for (std::size_t i = 0; i < state.seededScenes.size(); ++i) {
      if (state.seededScenes[i].value("account", std::string()) == user.localId)
        all.emplace_back(scene_feed::kSeeded, i);
    }
    for (std::size_t i = 0; i < fresh.generated.size(); ++i) all.emplace_back(scene_feed::kGenerated, i);
    const scene_feed::Index index(state);
    for (const auto& ref : all) {
      if (scene_feed::passes(index, itemAt(ref), filter)) fresh.order.push_back(ref);
    }
    // Descending: the newest first, as the service sorts by update time.
    if (filter.value("ordering", Json()) == Json("descending")) {
      // The times are read once up front, so that comparisons need no JSON lookups. They compare
      // as text, which orders timestamps of one fixed format correctly.
      std::vector<std::string> updatedAt;
      updatedAt.reserve(fresh.order.size());
      for (const auto& ref : fresh.order) updatedAt.push_back(itemAt(ref).value("updated_at", std::string()));
      std::vector<std::size_t> positions(fresh.order.size());
      for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
      // Sorts positions and leaves the pairs in place until the end: times 10:00, 12:00, 11:00
      // give positions 1, 2, 0. Being stable, it keeps feed order among equal times.
      std::stable_sort(positions.begin(), positions.end(),
                       [&](std::size_t a, std::size_t b) { return updatedAt[a] > updatedAt[b]; });
      std::vector<std::pair<int, std::size_t>> sorted;
      sorted.reserve(positions.size());
      for (std::size_t p : positions) sorted.push_back(fresh.order[p]);
      fresh.order = std::move(sorted);
    }
  }
  // The slice feedPage would take, read in place.
  const int64_t skip = integerArgument(args, "skip", 0);
  const int64_t limit = integerArgument(args, "limit", 20);
  Json page = Json::array();
  // Of 45 items, skip 20 and limit 20 give positions 20 to 39, and a skip past the end gives an
  // empty page. A negative skip starts at 0 but still ends at skip + limit: -5 and 20 give
  // positions 0 to 14.
  for (int64_t i = std::max<int64_t>(skip, 0); i < static_cast<int64_t>(listing.order.size()) && i < skip + limit;
       ++i) {
    const auto& ref = listing.order[static_cast<std::size_t>(i)];
    page.push_back(itemAt(ref));
  }
  return page;
}

// An action other than these two yields nullopt, which tells the caller that it was not handled
// here.
std::optional<HttpResponse> sceneFeedControl(CloudState& state, const QString& action, const Json& body) {
  if (action == QLatin1String("scenes/seed/clear")) {
    state.seededScenes.clear();
    // Needed because clearing and then seeding the same number again gives the same count; only
    // the generation shows that the scenes are different ones.
    ++state.seededScenesGeneration;
    return HttpResponse::json(200, Json{{"ok", true}});
  }
  if (action != QLatin1String("scenes/seed")) return std::nullopt;
  const int count = body.value("count", 0);
  if (count < 0 || count > 100000) return HttpResponse::json(400, Json{{"error", "count must be 0 to 100000"}});
  const std::string account = body.value("account", state.accountFirebaseUid);
  const Json workspace = body.value("workspace_id", Json());
  const std::string prefix = body.value("name_prefix", std::string("Seeded Scene "));
  const Json overrides = body.value("item", Json::object());
  // By default ids continue after the scenes already there: with 50 seeded the next is 900050. A
  // given first_id that repeats an id also repeats its uid, and Index then uses the later scene's
  // facts for both.
  qint64 id = body.value("first_id", qint64(900000) + static_cast<qint64>(state.seededScenes.size()));
  Json uids = Json::array();
  for (int i = 0; i < count; ++i, ++id) {
    const std::string uid = "c_seeded_" + std::to_string(id);
    // One minute apart, newest first, on a fixed day.
    const int minute = 24 * 60 - 1 - static_cast<int>(state.seededScenes.size() % (24 * 60));
    char time[32];
    std::snprintf(time, sizeof time, "2026-02-01T%02d:%02d:00.000Z", minute / 60, minute % 60);
    // The version id is derived as ten times the scene id, 9000010 for 900001, and must equal the
    // item's current_composable_version_id below.
    const Json version = {{"__typename", "ComposableVersionPeek"}, {"id", id * 10}, {"updated_at", time}};
    Json item = {{"__typename", "ComposablePeek"},
                 {"id", id},
                 {"uid", uid},
                 {"updated_at", time},
                 {"nested_updated_at", time},
                 {"created_at", time},
                 {"name", prefix + std::to_string(i + 1)},
                 {"current_composable_version_id", id * 10},
                 {"updating_composable_version_id", nullptr},
                 {"reprocessing_composable_version_id", nullptr},
                 {"current_composable_version", version},
                 {"updating_composable_version", nullptr},
                 {"reprocessing_composable_version", nullptr},
                 {"asset_tags", Json::array()},
                 {"reality_bridge", false},
                 {"take_count", i % 7},
                 {"completed_take_count", i % 5},
                 {"in_default_collection", true},
                 {"in_favourites_collection", false},
                 {"thumbnail_download_url", nullptr},
                 {"background_hex", "#202020"},
                 {"has_audio", false},
                 {"has_animations", false},
                 {"license_type", nullptr},
                 {"owner_uid", account},
                 {"editing_enabled", i % 2 == 0}};
    // Applied last, so members of the body's "item" replace the defaults above. An "updated_at"
    // given there makes all scenes of the call equally new, and a descending feed then keeps them
    // in seeding order.
    for (const auto& [key, value] : overrides.items()) item[key] = value;
    state.seededScenes.push_back(Json{{"account", account}, {"workspace_id", workspace}, {"item", item}});
    uids.push_back(uid);
  }
  // Raised once after the whole batch, so that the next page asked rebuilds its listing with the
  // new scenes.
  ++state.seededScenesGeneration;
  return HttpResponse::json(200, Json{{"ok", true}, {"uids", uids}});
}

}  // namespace vorlane::fake_cloud
