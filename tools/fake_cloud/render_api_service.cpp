/*
 * Serves the take and render endpoints from the records in CloudState, and offers control actions
 * that change those records directly. A request is first tried as a generated take, which any
 * signed-in user may have; after that the held records answer to the seeded account alone. The
 * "detail-ws/" paths answer with an empty object and send the record as an event instead. Signing,
 * pushing and the notice of a new render go through callbacks that may be unset, in which case
 * that step is skipped. Takes are signed on their way out, so the held records keep their own file
 * entries.
 */
#include "tools/fake_cloud/render_api_service.h"

#include <algorithm>

#include "tools/fake_cloud/account_directory.h"
#include "tools/fake_cloud/backend_errors.h"
#include "tools/fake_cloud/generated_scenes.h"
#include "tools/fake_cloud/render_pricing.h"

namespace vorlane::fake_cloud {

namespace render_api {
namespace {

// Used both to recognise a path and to cut it, so what handleTake and handleRender receive starts
// right after the slash, as in "detail/12".
const QString kTakes = QStringLiteral("/render-api/v2/takes/");
const QString kRenders = QStringLiteral("/render-api/v2/renders/");

// Replaces a record with the same id as a whole, without merging, or else appends it. The new
// record must have an id: reading a missing key of a const Json is undefined, which is why control
// checks for it first.
void upsert(std::vector<Json>& records, const Json& record) {
  for (Json& r : records) {
    if (r["id"] == record["id"]) {
      r = record;
      return;
    }
  }
  records.push_back(record);
}

}  // namespace
}  // namespace render_api

bool RenderApiService::handles(const QString& path) {
  return path.startsWith(render_api::kTakes) || path.startsWith(render_api::kRenders);
}

// Returns a pointer into the vector, or null when no record has the id. It stays valid only until
// the vector grows, so it must not be kept across a push_back. Records whose id is not a number
// are passed over.
Json* RenderApiService::record(std::vector<Json>& records, qint64 id) {
  for (Json& r : records) {
    if (r["id"].is_number() && r["id"].get<qint64>() == id) return &r;
  }
  return nullptr;
}

std::string RenderApiService::nowText() const { return core_.isoNow(); }

Json RenderApiService::served(const Json& take) const {
  // One day, 86400 seconds. The expiry written into the take is the same span from now, turned
  // into milliseconds for isoTime.
  constexpr qint64 kValid = 24 * 3600;
  if (!sign_) return take;
  return signTakeFiles(take, sign_, kValid, core_.isoTime((core_.nowSeconds() + kValid) * 1000));
}

// Addresses the event to the creator of the seeded account and copies the correlation id out of
// the data, so both always agree. Returns what push_ reports, or 0 when no push_ is set.
int RenderApiService::pushEvent(const std::string& type, const Json& data) {
  if (!push_) return 0;
  Json match = Json::object();
  match["correlation_id"] = data.value("correlation_id", Json());
  const Json* owner = creatorOf(core_.state, core_.state.accountFirebaseUid);
  match["owner_id"] = owner ? owner->value("id", Json()) : Json();
  match["workspace_id"] = Json();
  return push_(type, data, match);
}

// Expects a path that handles() accepts; what does not start with the takes prefix is treated as a
// render path.
HttpResponse RenderApiService::handle(const HttpRequest& request, const AuthUser& user) {
  // Comes before the account check, because generated takes belong to whichever user is asking.
  if (auto generated = generatedTake(request, user)) return *generated;
  // Only the seeded account owns the held takes and renders; to anybody else they do not exist.
  if (user.localId != core_.state.accountFirebaseUid) {
    return request.path.startsWith(render_api::kTakes)
               ? backendErrorResponse(404, "Take not found", error_code::kTakeNotFound)
               : backendErrorResponse(404, "Render not found", error_code::kRenderNotFound);
  }
  if (request.path.startsWith(render_api::kTakes))
    return handleTake(request, request.path.mid(render_api::kTakes.size()));
  return handleRender(request, request.path.mid(render_api::kRenders.size()));
}

// An empty result means "not mine" and lets handle() go on. That includes an id that does not
// parse, so the seeded account still gets its error from handleTake.
std::optional<HttpResponse> RenderApiService::generatedTake(const HttpRequest& request, const AuthUser& user) {
  if (!request.path.startsWith(render_api::kTakes)) return std::nullopt;
  const QString rest = request.path.mid(render_api::kTakes.size());
  for (const bool ws : {false, true}) {
    const QString prefix = ws ? QStringLiteral("detail-ws/") : QStringLiteral("detail/");
    if (!rest.startsWith(prefix)) continue;
    const auto id = pathId(rest.mid(prefix.size()));
    const std::optional<Json> take = id ? generated_scenes::take(core_.state, user.localId, *id) : std::nullopt;
    if (!take) return std::nullopt;
    if (!ws) return HttpResponse::json(200, served(*take));
    if (push_) {
      // Calls push_ directly, since pushEvent would address the event to the seeded account and
      // not to the user who asked.
      const Json* owner = creatorOf(core_.state, user.localId);
      const std::string correlationId = request.queryItem(QStringLiteral("correlation_id")).toStdString();
      push_("take-full-update", Json{{"correlation_id", correlationId}, {"take", served(*take)}},
            Json{{"correlation_id", correlationId},
                 {"owner_id", owner ? owner->value("id", Json()) : Json()},
                 {"workspace_id", nullptr}});
    }
    return HttpResponse::json(200, Json::object());
  }
  return std::nullopt;
}

HttpResponse RenderApiService::handleTake(const HttpRequest& request, const QString& rest) {
  const std::string correlationId = request.queryItem(QStringLiteral("correlation_id")).toStdString();
  // The order of the two prefixes does not matter: "detail-ws/12" does not start with "detail/".
  for (const bool ws : {false, true}) {
    const QString prefix = ws ? QStringLiteral("detail-ws/") : QStringLiteral("detail/");
    if (!rest.startsWith(prefix)) continue;
    const auto id = pathId(rest.mid(prefix.size()));
    if (!id) return pathIdInvalid("take_id");
    const Json* take = record(core_.state.takes, *id);
    if (!take) return backendErrorResponse(404, "Take not found", error_code::kTakeNotFound);
    if (!ws) return HttpResponse::json(200, served(*take));
    pushEvent("take-full-update", Json{{"correlation_id", correlationId}, {"take", served(*take)}});
    return HttpResponse::json(200, Json::object());
  }
  if (rest.endsWith(QLatin1String("/update"))) {
    // Cuts the 7 characters of the suffix, so "12/update" leaves "12" for pathId.
    const auto id = pathId(rest.chopped(int(strlen("/update"))));
    if (!id) return pathIdInvalid("take_id");
    Json* take = record(core_.state.takes, *id);
    if (!take) return backendErrorResponse(404, "Take not found", error_code::kTakeNotFound);
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    // The take is looked up before the body is checked, so an unknown take gives 404 even with a
    // bad body. Of the body only the name is used; other keys have no effect.
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) {
      return HttpResponse::json(422, Json{{"detail", Json::array({{{"loc", Json::array({"body", "name"})},
                                                                   {"msg", "field required"},
                                                                   {"type", "value_error.missing"}}})}});
    }
    (*take)["name"] = body["name"];
    (*take)["updated_at"] = nowText();
    return HttpResponse::json(200, served(*take));
  }
  return HttpResponse::json(404, Json{{"detail", "Not Found"}});
}

HttpResponse RenderApiService::handleRender(const HttpRequest& request, const QString& rest) {
  const std::string correlationId = request.queryItem(QStringLiteral("correlation_id")).toStdString();
  if (rest == QLatin1String("create-video")) return createRender(request, true);
  if (rest == QLatin1String("create-still")) return createRender(request, false);
  for (const bool ws : {false, true}) {
    const QString prefix = ws ? QStringLiteral("detail-ws/") : QStringLiteral("detail/");
    if (!rest.startsWith(prefix)) continue;
    const auto id = pathId(rest.mid(prefix.size()));
    if (!id) return pathIdInvalid("render_id");
    const Json* render = record(core_.state.renders, *id);
    if (!render) return backendErrorResponse(404, "Render not found", error_code::kRenderNotFound);
    if (!ws) return HttpResponse::json(200, *render);
    pushEvent("render-full-update", Json{{"correlation_id", correlationId}, {"render", *render}});
    return HttpResponse::json(200, Json::object());
  }
  // Both commands work alike: "12/retry" and "12/cancel" lose their suffix and the rest is the id.
  // The render's present status is not consulted, so a finished render can be queued again or
  // cancelled. The changed record is returned but no event is pushed.
  for (const char* command : {"/retry", "/cancel"}) {
    if (!rest.endsWith(QLatin1String(command))) continue;
    const auto id = pathId(rest.chopped(int(strlen(command))));
    if (!id) return pathIdInvalid("render_id");
    Json* render = record(core_.state.renders, *id);
    if (!render) return backendErrorResponse(404, "Render not found", error_code::kRenderNotFound);
    // Compared as a std::string because comparing the two char pointers would compare addresses,
    // not text.
    const bool retry = std::string(command) == "/retry";
    (*render)["status"] =
        Json{{"status_type", retry ? "QueuedRenderStatus" : "CancelledRenderStatus"}, {"message", nullptr}};
    (*render)["updated_at"] = nowText();
    return HttpResponse::json(200, *render);
  }
  return HttpResponse::json(404, Json{{"detail", "Not Found"}});
}

HttpResponse RenderApiService::createRender(const HttpRequest& request, bool video) {
  const Json body = Json::parse(request.body.toStdString(), nullptr, false);
  const auto missing = [](const char* key) {
    return HttpResponse::json(422, Json{{"detail", Json::array({{{"loc", Json::array({"body", key})},
                                                                 {"msg", "field required"},
                                                                 {"type", "value_error.missing"}}})}});
  };
  // A body that does not parse is not an object either, so it is answered as if take_id were
  // missing.
  if (!body.is_object()) return missing("take_id");
  for (const char* key :
       {"take_id", "composable_version_id", "frame_start", "render_resolution", "render_frame_file_format"}) {
    if (!body.contains(key)) return missing(key);
  }
  if (video && !body.contains("frame_end")) return missing("frame_end");
  // The frame_end key decides against the endpoint: a video must have it and a still must not,
  // even if its value is null.
  if (!video && body.contains("frame_end")) {
    return backendErrorResponse(422, "A still render takes no frame_end", error_code::kRenderInvalid);
  }
  // A take_id that is not an integer is answered like an unknown take, with 404, instead of
  // throwing in get.
  const Json* take =
      body["take_id"].is_number_integer() ? record(core_.state.takes, body["take_id"].get<qint64>()) : nullptr;
  if (!take) return backendErrorResponse(404, "Take not found", error_code::kTakeNotFound);
  // Recorded once the checks have passed, so "render-api/state" lists accepted requests only. The
  // render's id is added to the entry further down.
  createBodies_.push_back(Json{{"path", video ? "create-video" : "create-still"}, {"body", body}});
  Json& created = createBodies_.back();
  // A new render shaped as the seeded ones of its kind, queued.
  const std::string typeKey = video ? "VideoRenderType" : "StillRenderType";
  // Copies the first held render of the same kind, else the first of any kind, else starts from an
  // empty object. Fields not overwritten below keep the copied value, so whatever belongs to one
  // render alone has to be reset here.
  Json render = Json::object();
  for (const Json& r : core_.state.renders) {
    if (r.contains("render_type") && r["render_type"].is_object() &&
        r["render_type"].value("render_type_key", "") == typeKey) {
      render = r;
      break;
    }
  }
  if (render.empty() && !core_.state.renders.empty()) render = core_.state.renders.front();
  // Takes the larger of the counter and the highest held id plus 1, because the control call can
  // add records with any id. With the counter at 100 and a held render 250, the new one gets 251
  // and the counter moves to 252.
  qint64 id = nextRenderId_;
  for (const Json& r : core_.state.renders) {
    if (r["id"].is_number_integer()) id = std::max(id, r["id"].get<qint64>() + 1);
  }
  nextRenderId_ = id + 1;
  const std::string now = nowText();
  render["id"] = id;
  render["uid"] = "rd_created_" + std::to_string(id);
  created["render_id"] = id;
  render["take_id"] = body["take_id"];
  render["composable_version_id"] = body["composable_version_id"];
  render["created_at"] = now;
  render["updated_at"] = now;
  render["status"] = Json{{"status_type", "QueuedRenderStatus"}, {"message", nullptr}};
  // The copied render's files and, below, its duration are results of another render, so a queued
  // one starts without them.
  render["artifacts"] = Json::array();
  // What was asked, and what the take says of itself.
  render["render_type"] =
      video ? Json{{"frame_start", body["frame_start"]}, {"frame_end", body["frame_end"]}, {"render_type_key", typeKey}}
            : Json{{"frame_index", body["frame_start"]}, {"render_type_key", typeKey}};
  render["renderer_settings"] = {{"render_resolution", body["render_resolution"]},
                                 {"render_frame_file_format", body["render_frame_file_format"]}};
  render["scene_name"] = take->value("scene_name", Json());
  render["take_sequence_number"] = take->value("sequence_number", Json());
  render["take_name"] = take->value("name", Json());
  render["render_duration_seconds"] = nullptr;
  if (const Json* version = recordById(core_.state.composableVersions, body["composable_version_id"])) {
    render["composable_version_content_version"] = version->value("content_version", Json());
  }
  const Json& aspect = take->value("frame_settings", Json::object()).value("aspect_ratio", Json::object());
  // Guards the division when the take has no aspect ratio or a zero height. With x 16 and y 9 the
  // fraction is about 1.78.
  if (aspect.value("y", 0.0) != 0.0)
    render["aspect_ratio_as_fraction"] = aspect.value("x", 0.0) / aspect.value("y", 0.0);
  // Priced as it is created, so the answer already says what the wallet is charged.
  render["flow_consumed"] = renderCredits(core_.state, render, *take);
  // Stored before created_ is called, so the callback already finds the render among the held
  // ones.
  core_.state.renders.push_back(render);
  if (created_) created_(render);
  return HttpResponse::json(200, render);
}

// Returns nothing for an action it does not know, which leaves the action open to another handler.
std::optional<HttpResponse> RenderApiService::control(const QString& action, const Json& body) {
  if (action == QLatin1String("render-api/records")) {
    for (const char* kind : {"takes", "renders"}) {
      if (!body.contains(kind)) continue;
      for (const Json& r : body[kind]) {
        // Ends the call at the first record without an id; those before it have already been
        // stored.
        if (!r.is_object() || !r.contains("id")) return HttpResponse::json(400, Json{{"error", "records need ids"}});
        render_api::upsert(std::string(kind) == "takes" ? core_.state.takes : core_.state.renders, r);
      }
    }
    return HttpResponse::json(200, Json{{"ok", true}});
  }
  if (action == QLatin1String("render-api/update")) {
    const bool take = body.contains("take_id");
    // A take_id wins when both ids are given. With neither, or with an id that is not a number,
    // the Json access throws instead of returning an answer.
    const qint64 id = body.at(take ? "take_id" : "render_id").get<qint64>();
    Json* found = record(take ? core_.state.takes : core_.state.renders, id);
    if (!found) return HttpResponse::json(404, Json{{"error", "no such record"}});
    const Json diff = body.value("diff", Json::object());
    // The merge happens before the push, so a "full" event carries the changed record, while a
    // "delta" sends just the diff as it was given. Any other push value changes the record
    // silently and reports reached as 0.
    mergeInto(*found, diff);
    const std::string push = body.value("push", std::string());
    int reached = 0;
    if (push_ && push == "full") {
      reached = take ? pushEvent("take-full-update", Json{{"correlation_id", ""}, {"take", served(*found)}})
                     : pushEvent("render-full-update", Json{{"correlation_id", ""}, {"render", *found}});
    } else if (push_ && push == "delta") {
      reached =
          take ? pushEvent("take-delta-update", Json{{"correlation_id", ""}, {"take_id", id}, {"result_diff", diff}})
               : pushEvent("render-delta-update",
                           Json{{"correlation_id", ""}, {"render_id", id}, {"result_diff", diff}});
    }
    return HttpResponse::json(200,
                              Json{{"ok", true}, {"reached", reached}, {"record", take ? served(*found) : *found}});
  }
  if (action == QLatin1String("render-api/state")) {
    return HttpResponse::json(200, Json{{"ok", true}, {"created", createBodies_}});
  }
  return std::nullopt;
}

}  // namespace vorlane::fake_cloud
