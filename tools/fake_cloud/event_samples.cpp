/*
 * Supplies ready-made event bodies for the record-update kinds and the envelope they travel in.
 * sampleEventPayload picks a branch by the kind's name, takes the first record of the matching
 * list in CloudState and fills the rest with fixed values. eventEnvelope then wraps a payload,
 * whatever its kind. Nothing here changes the state: payloads are copies, so a caller may edit one
 * freely.
 */
#include "tools/fake_cloud/event_samples.h"

namespace vorlane::fake_cloud {

namespace {

// Members the creator lacks come out as null rather than being left out, and both picture fields
// are null in every sample. `creator` must be a JSON object, because value() throws on other
// types.
Json sampleCreatorBase(const Json& creator) {
  return {{"id", creator.value("id", Json())},       {"uid", creator.value("uid", Json())},
          {"name", creator.value("name", Json())},   {"username", creator.value("username", Json())},
          {"profile_picture_download_url", nullptr}, {"profile_picture_download_expire", nullptr}};
}

// The id and uid are the ones the other samples use: 7001 is the fallback take_id of
// take-delta-update, and "tk_courtyard_1" is the take_uid of the balance and jobs samples.
Json sampleTakePeek() {
  return {{"id", 7001},
          {"uid", "tk_courtyard_1"},
          {"sequence_number", 1},
          {"created_at", "2024-06-01T09:00:00.000Z"},
          {"updated_at", "2024-06-01T09:05:00.000Z"},
          {"nested_updated_at", "2024-06-01T09:05:00.000Z"},
          {"thumbnail_download_url", nullptr},
          {"aspect_ratio_as_fraction", 0.5625},
          {"take_type_key", "ARTakeType"},
          {"take_duration_seconds", 12},
          {"status", {{"status_type", "ProcessingTakeStatus"}}}};
}

// An empty list gives an empty object, not null: callers go on to call value() on the result,
// which would throw on null.
Json firstOr(const std::vector<Json>& list) { return list.empty() ? Json::object() : list.front(); }

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. A name added here also needs a branch in sampleEventPayload, or its payload is null.
const std::vector<std::string>& recordEventTypes() {
  static const std::vector<std::string> types = {"render-token-balance-update",
                                                 "creator-delta-update",
                                                 "composable-full-update",
                                                 "composable-delta-update",
                                                 "composable-version-full-update",
                                                 "composable-version-delta-update",
                                                 "take-full-update",
                                                 "take-delta-update",
                                                 "render-full-update",
                                                 "render-delta-update",
                                                 "jobs-full-update",
                                                 "workspace-full-update",
                                                 "workspace-delta-update"};
  return types;
}

Json sampleEventPayload(const CloudState& state, const std::string& type) {
  const Json& creator = state.creator;
  // The account's uid serves as correlation id. The creator and workspace kinds carry an owner_id
  // instead and leave it out.
  const Json correlation = creator.value("uid", Json(""));
  const Json wallet = creator.value("render_token_balance", Json::object());
  const Json composable = firstOr(state.composables);
  const Json version = firstOr(state.composableVersions);
  const Json workspace = firstOr(state.workspaces);
  if (type == "render-token-balance-update") {
    const Json base = sampleCreatorBase(creator);
    return {
        {"correlation_id", correlation},
        {"balance", wallet},
        {"transaction",
         {{"uid", "rtt_sample"},
          {"amount", 5},
          {"transaction_type", {{"burn_reason", "BurnReasonRendering"}, {"__typename", "BurnTokenTransactionType"}}},
          {"created_at", "2024-06-01T09:10:00.000Z"},
          {"from_creator", base},
          {"to_creator", base}}},
        {"take_uid", "tk_courtyard_1"}};
  }
  if (type == "creator-delta-update") {
    // A delta names its record and puts only the changed members in result_diff. The braces decide
    // the JSON type: {"lines", {1, 2}} inside its own pair makes "bio" an object, while {1, 2}
    // stays an array because its first element is no string.
    return {{"owner_id", creator.value("id", Json(0))},
            {"result_diff", {{"name", "Ada L."}, {"bio", {{"lines", {1, 2}}}}}}};
  }
  if (type == "composable-full-update") return {{"correlation_id", correlation}, {"composable", composable}};
  if (type == "composable-delta-update") {
    return {{"correlation_id", correlation},
            {"composable_id", composable.value("id", Json(0))},
            {"result_diff", {{"name", "Courtyard at Night"}}}};
  }
  if (type == "composable-version-full-update")
    return {{"correlation_id", correlation}, {"composable_version", version}};
  if (type == "composable-version-delta-update") {
    return {{"correlation_id", correlation},
            {"composable_version_id", version.value("id", Json(0))},
            {"result_diff", {{"updated_at", "2024-06-02T00:00:00.000Z"}}}};
  }
  if (type == "take-full-update") return {{"correlation_id", correlation}, {"take", firstOr(state.takes)}};
  if (type == "take-delta-update") {
    return {{"correlation_id", correlation},
            {"take_id", firstOr(state.takes).value("id", Json(7001))},
            {"result_diff", {{"status", {{"status_type", "DefaultTakeStatus"}}}}}};
  }
  if (type == "render-full-update") return {{"correlation_id", correlation}, {"render", firstOr(state.renders)}};
  if (type == "render-delta-update") {
    return {{"correlation_id", correlation},
            {"render_id", firstOr(state.renders).value("id", Json(8001))},
            {"result_diff", {{"progress", 0.5}}}};
  }
  if (type == "jobs-full-update") {
    const Json job = {
        {"job_type",
         {{"take_uid", "tk_courtyard_1"}, {"take_peek", sampleTakePeek()}, {"job_type_key", "TakeJobType"}}}};
    // Json::array spells out the one-element list; plain braces around a single Json may be read
    // as a copy of it.
    return {{"correlation_id", correlation},
            {"processing_jobs", Json::array({job})},
            {"timestamp", "2024-06-01T09:06:00.000Z"},
            {"render_token_balance", wallet}};
  }
  if (type == "workspace-full-update") {
    return {{"workspace_id", workspace.value("id", Json(0))},
            {"owner_id", workspace.value("owner_id", Json(0))},
            {"workspace", workspace}};
  }
  if (type == "workspace-delta-update") {
    return {{"owner_id", workspace.value("owner_id", Json(0))},
            {"workspace_id", workspace.value("id", Json(0))},
            {"result_diff", {{"scene_count", 4}}}};
  }
  return Json();
}

Json eventEnvelope(const std::string& type, const Json& data, const std::string& id, const std::string& time) {
  // rfind with position 0 looks at the start of the text only, so this is a prefix test.
  // "take-full-update" fails it: its source is "vorlane-backend" and `time` is ignored.
  const bool gateway = type.rfind("rig.", 0) == 0;
  Json e = {{"data", data}, {"id", id}, {"source", gateway ? "rig" : "vorlane-backend"}, {"specversion", "0.2"}};
  if (gateway) e["time"] = time;
  e["type"] = type;
  return e;
}

}  // namespace vorlane::fake_cloud
