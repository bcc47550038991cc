/*
 * Changes the held version records in place for test control actions. control() chooses a branch
 * by the action's name, finds the record through heldVersion() and writes through the returned
 * pointer, so the shared core state holds the result and the answer echoes it. Pushing events and
 * signing addresses are left to the two callbacks given at construction.
 */
#include "tools/fake_cloud/version_service.h"

namespace vorlane::fake_cloud {

namespace {

// Two objects merge key by key; any other pairing replaces the held value whole, arrays included.
// Merging {"a":{"y":2}} into {"a":{"x":1}} keeps both x and y, while a null in the diff is stored
// as null and does not remove its key.
void versionMergeInto(Json& target, const Json& diff) {
  for (auto it = diff.begin(); it != diff.end(); ++it) {
    if (it.value().is_object() && target.contains(it.key()) && target[it.key()].is_object()) {
      versionMergeInto(target[it.key()], it.value());
    } else {
      target[it.key()] = it.value();
    }
  }
}

// Every "<x>download_url" with its "<x>download_expire" beside it, at any depth.
void versionSignFiles(Json& node, const std::string& path, qint64 validSeconds, const std::string& expire,
                      const VersionService::Sign& sign) {
  if (node.is_array()) {
    for (std::size_t i = 0; i < node.size(); ++i)
      versionSignFiles(node[i], path + "/" + std::to_string(i), validSeconds, expire, sign);
    return;
  }
  if (!node.is_object()) return;
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string& key = it.key();
    const std::string suffix = "download_url";
    if (key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        it.value().is_string()) {
      // Swaps the suffix and keeps the prefix: "thumb_download_url" gives "thumb_download_expire",
      // and a bare "download_url" gives "download_expire".
      const std::string expireKey = key.substr(0, key.size() - suffix.size()) + "download_expire";
      it.value() = sign(path + "/" + key, validSeconds);
      node[expireKey] = expire;
    } else {
      versionSignFiles(it.value(), path + "/" + key, validSeconds, expire, sign);
    }
  }
}

}  // namespace

Json* VersionService::heldVersion(const Json& body) {
  // A body without a numeric id throws here and never reaches the 404 answers.
  const qint64 id = body.at("composable_version_id").get<qint64>();
  for (Json& v : core_.state.composableVersions) {
    if (v["id"].is_number() && v["id"].get<qint64>() == id) return &v;
  }
  return nullptr;
}

std::optional<HttpResponse> VersionService::control(const QString& action, const Json& body) {
  if (action == QLatin1String("composable-versions/update")) {
    Json* held = heldVersion(body);
    if (!held) return HttpResponse::json(404, Json{{"error", "no such seeded version"}});
    Json diff = body.value("diff", Json::object());
    // Set before the merge, so the record and the pushed delta carry the same time.
    if (!diff.contains("updated_at")) diff["updated_at"] = core_.isoNow();
    versionMergeInto(*held, diff);
    const std::string push = body.value("push", std::string("delta"));
    int reached = 0;
    if (push == "delta") {
      reached = push_("composable-version-delta-update",
                      Json{{"correlation_id", "-"}, {"composable_version_id", (*held)["id"]}, {"result_diff", diff}});
    } else if (push == "full") {
      reached = push_("composable-version-full-update", Json{{"correlation_id", "-"}, {"composable_version", *held}});
    }
    return HttpResponse::json(200, Json{{"ok", true}, {"reached", reached}, {"composable_version", *held}});
  }
  if (action == QLatin1String("composable-versions/sign-files")) {
    Json* held = heldVersion(body);
    if (!held) return HttpResponse::json(404, Json{{"error", "no such seeded version"}});
    const qint64 valid = body.value("valid_seconds", qint64(3600));
    // Seconds to milliseconds: 3600 adds 3,600,000. The files signed in one call share this one
    // expiry.
    const std::string expire = core_.isoTime(core_.nowMs() + valid * 1000);
    versionSignFiles(*held, "versions/" + std::to_string((*held)["id"].get<qint64>()), valid, expire, sign_);
    return HttpResponse::json(200, Json{{"ok", true}, {"composable_version", *held}});
  }
  return std::nullopt;
}

}  // namespace vorlane::fake_cloud
