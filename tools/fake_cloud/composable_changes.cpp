/*
 * Renames, deletes or resets a held composable for its owner, and lets a test alter a held record
 * and push the alteration. Both routes write in place to the records in the shared state, through
 * the pointer that held() returns, so later reads see the change at once. A request is matched by
 * path, then checked for ownership and body, and only then written, so a refused one leaves the
 * record as it was. A delete and the test route also send an event when a push function is set; a
 * rename or a reset sends none.
 */
#include "tools/fake_cloud/composable_changes.h"

#include <QRegularExpression>

#include "tools/fake_cloud/backend_errors.h"

namespace vorlane::fake_cloud {

namespace {

// Group 1 is the id and group 2 the action; handle() reads both by number, so a new group must not
// shift them.
const QRegularExpression& composableChangePath() {
  static const QRegularExpression re(
      QStringLiteral("^/composable-api/v2/composables/(\\d+)/(update|delete|reset-to-version)$"));
  return re;
}

}  // namespace

bool ComposableChanges::handles(const QString& path) { return composableChangePath().match(path).hasMatch(); }

// The pointer leads into the state's vector, so it must not be kept across anything that grows or
// reloads that vector.
Json* ComposableChanges::held(qint64 id) { return recordById(core_.state.composables, id); }

HttpResponse ComposableChanges::handle(const HttpRequest& request, const AuthUser& user) {
  const auto m = composableChangePath().match(request.path);
  const qint64 id = m.captured(1).toLongLong();
  const QString action = m.captured(2);
  // Any other account gets the same 404 as for an unknown id.
  Json* record = user.localId == core_.state.accountFirebaseUid ? held(id) : nullptr;
  if (!record) return backendErrorResponse(404, "Composable not found", error_code::kComposableNotFound);
  // An empty body counts as {}, which is enough for a delete. Malformed text does not throw: it
  // parses to a discarded value, which is no object and so ends in the 422 below.
  const Json body = request.body.isEmpty() ? Json::object() : Json::parse(request.body.toStdString(), nullptr, false);
  if (!body.is_object()) return HttpResponse::json(422, Json{{"detail", "body must be a JSON object"}});
  // The record is marked, not erased, so its id still resolves and a second delete succeeds and
  // pushes again.
  if (action == QLatin1String("delete")) {
    // Gone from the feeds at once; its holders hear of it on the event stream.
    (*record)["status"] = Json{{"status_type", "DeletedComposableStatus"}};
    (*record)["updated_at"] = core_.isoNow();
    if (push_) push_("composable-full-update", Json{{"correlation_id", ""}, {"composable", *record}});
    return HttpResponse::json(200, *record);
  }
  if (action == QLatin1String("update")) {
    if (!body.contains("name") || !body["name"].is_string()) {
      return HttpResponse::json(422, Json{{"detail", "name is required"}});
    }
    (*record)["name"] = body["name"];
  } else {
    // The path pattern admits three actions, so only reset-to-version gets here.
    if (!body.contains("version_id") || !body["version_id"].is_number_integer()) {
      return HttpResponse::json(422, Json{{"detail", "version_id is required"}});
    }
    const qint64 versionId = body["version_id"].get<qint64>();
    const Json* version = recordById(core_.state.composableVersions, versionId);
    // The version must belong to this composable: for composable 7, a version whose composable_id
    // is 8 is answered as not found.
    if (!version || version->value("composable_id", Json()) != Json(id)) {
      return backendErrorResponse(404, "Composable version not found", error_code::kVersionNotFound);
    }
    (*record)["current_composable_version_id"] = versionId;
  }
  (*record)["updated_at"] = core_.isoNow();
  return HttpResponse::json(200, *record);
}

// An empty optional means that the action is not handled here, and the caller may try its own.
std::optional<HttpResponse> ComposableChanges::control(const QString& action, const Json& body) {
  if (action != QLatin1String("composables/update")) return std::nullopt;
  Json* record = body.contains("composable_id") && body["composable_id"].is_number_integer()
                     ? held(body["composable_id"].get<qint64>())
                     : nullptr;
  if (!record) return HttpResponse::json(404, Json{{"error", "no such held composable"}});
  Json diff = body.value("changes", Json::object());
  if (!diff.is_object()) return HttpResponse::json(400, Json{{"error", "changes must be an object"}});
  // Set before the merge, so that the record and the pushed result_diff carry the same time:
  // {"name": "A"} becomes {"name": "A", "updated_at": ...}. It replaces an updated_at given inside
  // the changes.
  diff["updated_at"] = body.value("updated_at", core_.isoNow());
  mergeInto(*record, diff);
  const std::string as = body.value("as", std::string("delta"));
  const std::string correlationId = body.value("correlation_id", std::string());
  int reached = 0;
  // With "none", or any other word, the record is changed silently and reached stays 0.
  if (push_ && as == "delta") {
    reached = push_("composable-delta-update",
                    Json{{"correlation_id", correlationId}, {"composable_id", (*record)["id"]}, {"result_diff", diff}});
  } else if (push_ && as == "full") {
    reached = push_("composable-full-update", Json{{"correlation_id", correlationId}, {"composable", *record}});
  }
  return HttpResponse::json(200, Json{{"ok", true}, {"reached", reached}, {"composable", *record}});
}

Json ComposableChanges::stateReport() const {
  Json composables = Json::array();
  for (const Json& c : core_.state.composables) {
    // These four members must be present, as operator[] on a const record has no fallback; value()
    // reports a missing current version as null.
    composables.push_back(Json{{"id", c["id"]},
                               {"uid", c["uid"]},
                               {"name", c["name"]},
                               {"updated_at", c["updated_at"]},
                               {"current_composable_version_id", c.value("current_composable_version_id", Json())}});
  }
  Json versions = Json::array();
  for (const Json& v : core_.state.composableVersions) {
    versions.push_back(Json{{"id", v["id"]},
                            {"uid", v["uid"]},
                            {"composable_id", v["composable_id"]},
                            {"updated_at", v["updated_at"]},
                            {"status_type", v.value("status", Json::object()).value("status_type", Json())}});
  }
  return Json{{"composables", composables}, {"composable_versions", versions}};
}

}  // namespace vorlane::fake_cloud
