/*
 * Serves composables and their versions by id, lists the versions of a composable, and filters the
 * seeded feed. Rename, delete and reset go to changes_, version commands and blend updates to
 * their own handlers, and what remains is a read. Reads look first among the seeded records, for
 * the seeded account only, and then among the scenes generated for the user. The "-ws" reads and
 * the test pushes deliver a record through push_, so setPush has to be called before anything can
 * reach a stream.
 */
#include "tools/fake_cloud/composable_service.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include "tools/fake_cloud/backend_errors.h"
#include "tools/fake_cloud/generated_scenes.h"

namespace vorlane::fake_cloud {

namespace composable_service {
namespace {

// The closing slash keeps the prefixes apart: "detail/" does not match a path that goes on with
// "detail-ws/". The rest of the path after the prefix is the id.
const QString kDetail = QStringLiteral("/composable-api/v2/composables/detail/");
const QString kDetailWs = QStringLiteral("/composable-api/v2/composables/detail-ws/");
const QString kVersionDetail = QStringLiteral("/composable-api/v2/composable-versions/detail/");
const QString kVersionDetailWs = QStringLiteral("/composable-api/v2/composable-versions/detail-ws/");
const QString kListVersions = QStringLiteral("/composable-api/v2/composable-versions/list-versions/");

// Gives the parsed list, or nothing with the reason in `error`, which may be null. An empty list
// is valid.
std::optional<Json> seedList(const QString& dir, const char* name, QString* error) {
  QFile file(QDir(dir).filePath(QString::fromLatin1(name)));
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
    return std::nullopt;
  }
  Json value = Json::parse(file.readAll().toStdString(), nullptr, false);
  // Stays true only while the value is an array and each item is an object with an id. Text that
  // does not parse yields a discarded value, which is no array and fails here too.
  bool objects = value.is_array();
  for (const Json& item : objects ? value : Json::array()) objects = objects && item.is_object() && item.contains("id");
  if (!objects) {
    if (error) *error = QStringLiteral("%1 is not a JSON list of records with ids").arg(file.fileName());
    return std::nullopt;
  }
  return value;
}

// The version summary the list call answers with.
Json versionPeekV2(const Json& version) {
  // All six members must be present, as operator[] on a const record has no fallback.
  return Json{{"id", version["id"]},
              {"uid", version["uid"]},
              {"updated_at", version["updated_at"]},
              {"created_at", version["created_at"]},
              {"content_version", version["content_version"]},
              {"status", version["status"]}};
}

}  // namespace
}  // namespace composable_service

// Each file is read only if the one before it succeeded, so `error` names the first that failed.
// The state is assigned after all three are read; a failure leaves the earlier records in place.
bool ComposableService::loadSeed(const QString& dir, QString* error) {
  const auto composables = composable_service::seedList(dir, "composables.json", error);
  const auto versions =
      composables ? composable_service::seedList(dir, "composable_versions.json", error) : std::nullopt;
  const auto feed = versions ? composable_service::seedList(dir, "composable_feed.json", error) : std::nullopt;
  if (!feed) return false;
  core_.state.composables = composables->get<std::vector<Json>>();
  core_.state.composableVersions = versions->get<std::vector<Json>>();
  core_.state.composableFeed = *feed;
  return true;
}

// Has to accept the same paths that handle() can tell apart, since handle() takes whatever it does
// not recognise for a version listing.
bool ComposableService::handles(const QString& path) {
  if (ComposableChanges::handles(path)) return true;
  for (const QString* prefix :
       {&composable_service::kDetail, &composable_service::kDetailWs, &composable_service::kVersionDetail,
        &composable_service::kVersionDetailWs, &composable_service::kListVersions}) {
    if (path.startsWith(*prefix)) return true;
  }
  return handlesVersionCommand(path) || handlesBlendUpdate(path);
}

// Expects a path that handles() accepted. The changing commands are sorted out first; the reads
// below do not look at the request's method or body.
HttpResponse ComposableService::handle(const HttpRequest& request, const AuthUser& user) {
  const QString& path = request.path;
  if (ComposableChanges::handles(path)) return changes_.handle(request, user);
  if (handlesVersionCommand(path)) return handleVersionCommand(request, user);
  if (handlesBlendUpdate(path)) return handleBlendUpdate(request, user);
  // Only the seeded account owns the held composables; to anybody else they do not exist. Every
  // account has its generated scenes.
  const bool owner = user.localId == core_.state.accountFirebaseUid;
  const std::string correlationId = request.queryItem(QStringLiteral("correlation_id")).toStdString();
  // The plain form answers with the record; the "-ws" form pushes it and answers {}.
  for (const bool ws : {false, true}) {
    const QString& prefix = ws ? composable_service::kDetailWs : composable_service::kDetail;
    if (!path.startsWith(prefix)) continue;
    const auto id = pathId(path.mid(prefix.size()));
    if (!id) return pathIdInvalid("composable_id");
    // A seeded record hides a generated one with the same id. For any other account `held` is
    // null, so only that account's generated scenes are searched.
    const Json* held = owner ? recordById(core_.state.composables, *id) : nullptr;
    const std::optional<Json> found =
        held ? std::optional<Json>(*held) : generated_scenes::composable(core_.state, user.localId, *id);
    if (!found) return backendErrorResponse(404, "Composable not found", error_code::kComposableNotFound);
    if (!ws) return HttpResponse::json(200, *found);
    // The caller's correlation_id is passed on in the event, so that the client can tie the event
    // to this request. With no push function the answer is still {}.
    if (push_) push_("composable-full-update", Json{{"correlation_id", correlationId}, {"composable", *found}});
    return HttpResponse::json(200, Json::object());
  }
  // The same two forms for versions, again seeded before generated.
  for (const bool ws : {false, true}) {
    const QString& prefix = ws ? composable_service::kVersionDetailWs : composable_service::kVersionDetail;
    if (!path.startsWith(prefix)) continue;
    const auto id = pathId(path.mid(prefix.size()));
    if (!id) return pathIdInvalid("composable_version_id");
    const Json* held = owner ? recordById(core_.state.composableVersions, *id) : nullptr;
    const std::optional<Json> found =
        held ? std::optional<Json>(*held) : generated_scenes::version(core_.state, user.localId, *id);
    if (!found) return backendErrorResponse(404, "Composable version not found", error_code::kVersionNotFound);
    if (!ws) return HttpResponse::json(200, *found);
    if (push_) {
      push_("composable-version-full-update", Json{{"correlation_id", correlationId}, {"composable_version", *found}});
    }
    return HttpResponse::json(200, Json::object());
  }
  // Only the version listing is left, so the prefix is cut off without being tested again.
  const auto id = pathId(path.mid(composable_service::kListVersions.size()));
  if (!id) return pathIdInvalid("composable_id");
  Json list = Json::array();
  // A seeded composable without versions answers with an empty list, not a 404.
  if (owner && recordById(core_.state.composables, *id)) {
    for (const Json& v : core_.state.composableVersions) {
      if (v["composable_id"] == Json(*id)) list.push_back(composable_service::versionPeekV2(v));
    }
    return HttpResponse::json(200, list);
  }
  const std::optional<Json> generated = generated_scenes::composable(core_.state, user.localId, *id);
  if (!generated) return backendErrorResponse(404, "Composable not found", error_code::kComposableNotFound);
  // A generated scene lists one version at most, its current one.
  const auto version =
      generated_scenes::version(core_.state, user.localId, (*generated)["current_composable_version_id"].get<qint64>());
  if (version) list.push_back(composable_service::versionPeekV2(*version));
  return HttpResponse::json(200, list);
}

// 0 can mean an unknown id, no push function or no matching stream. A caller that must tell these
// apart looks the record up first, as control() does.
int ComposableService::pushComposable(qint64 id, const std::string& correlationId) {
  const Json* found = recordById(core_.state.composables, id);
  if (!found || !push_) return 0;
  return push_("composable-full-update", Json{{"correlation_id", correlationId}, {"composable", *found}});
}

int ComposableService::pushComposableVersion(qint64 id, const std::string& correlationId) {
  const Json* found = recordById(core_.state.composableVersions, id);
  if (!found || !push_) return 0;
  return push_("composable-version-full-update",
               Json{{"correlation_id", correlationId}, {"composable_version", *found}});
}

std::optional<HttpResponse> ComposableService::control(const QString& action, const Json& body) {
  // The changes get the first look at the action; an empty answer from them lets the check for
  // "composables/push" go ahead.
  if (auto answer = changes_.control(action, body)) return answer;
  if (action != QLatin1String("composables/push")) return std::nullopt;
  const std::string correlationId = body.value("correlation_id", std::string());
  // -1 marks a record that was not found, because 0 is a proper result: the record exists but no
  // stream took it.
  int reached = -1;
  // When both ids are given, composable_id wins and the version id is ignored.
  if (body.contains("composable_id")) {
    if (recordById(core_.state.composables, body["composable_id"].get<qint64>())) {
      reached = pushComposable(body["composable_id"].get<qint64>(), correlationId);
    }
  } else if (body.contains("composable_version_id")) {
    if (recordById(core_.state.composableVersions, body["composable_version_id"].get<qint64>())) {
      reached = pushComposableVersion(body["composable_version_id"].get<qint64>(), correlationId);
    }
  } else {
    return HttpResponse::json(400, Json{{"error", "give composable_id or composable_version_id"}});
  }
  if (reached < 0) return HttpResponse::json(404, Json{{"error", "no such seeded record"}});
  return HttpResponse::json(200, Json{{"ok", true}, {"reached", reached}});
}

// Keeps the order of the feed. Without a usable list of kinds, each item passes and no version is
// looked up.
Json seededFeedItems(const CloudState& state, const Json& filter) {
  // An empty list, as the application sends when it asks for every kind, filters nothing.
  const Json* kinds = filter.is_object() && filter.contains("composable_types") &&
                              filter["composable_types"].is_array() && !filter["composable_types"].empty()
                          ? &filter["composable_types"]
                          : nullptr;
  Json items = Json::array();
  for (const Json& item : state.composableFeed) {
    if (kinds) {
      // A feed item is judged by the type of its current version. With kinds ["a"], an item whose
      // current version 12 has the key "b" is dropped.
      const Json* version =
          recordById(state.composableVersions, item.value("current_composable_version_id", qint64(0)));
      // A missing version or type gives a null key, which no kind given as a string equals, so the
      // item is left out.
      const Json key =
          version ? version->value("composable_type", Json::object()).value("composable_type_key", Json()) : Json();
      if (std::find(kinds->begin(), kinds->end(), key) == kinds->end()) continue;
    }
    items.push_back(item);
  }
  return items;
}

}  // namespace vorlane::fake_cloud
