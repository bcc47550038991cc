/*
 * Moves versions under construction from stage to stage until they are finished. The timer and the
 * control call both go through advance, so each step changes the record and pushes its event in
 * the same way whichever of them caused it. When no stage is left, finish updates the version and
 * its composable before sending both full records. The version's own status in the shared state is
 * the only record of progress, so changing it elsewhere is enough to stop a build.
 */
#include "tools/fake_cloud/version_builds.h"

#include <QTimer>

namespace vorlane::fake_cloud {

namespace version_builds {
namespace {

constexpr char kBuilding[] = "BuildingComposableVersionStatus";

// The stage after `stage` on the way to a finished version; empty when the next step finishes it,
// null when the stage is not one this road passes.
std::optional<std::string> nextStage(const std::string& stage) {
  if (stage == "QueuedForBuildingComposableBuildingStage") return "BuildingComposableBuildingStage";
  if (stage == "BuildingComposableBuildingStage") return "TestingComposableBuildingStage";
  if (stage == "TestingComposableBuildingStage") return "";
  return std::nullopt;
}

bool isBlenderScene(const Json& version) {
  const Json type = version.value("composable_type", Json::object());
  const Json scene = type.is_object() ? type.value("scene_type", Json()) : Json();
  return scene.is_object() && scene.value("scene_type_key", std::string()) == "BlenderComposableSceneType";
}

}  // namespace
}  // namespace version_builds

void VersionBuilds::started(qint64 versionId) { schedule(versionId); }

void VersionBuilds::schedule(qint64 versionId) {
  // A negative interval, the initial value, sets no timer and leaves the build to the control
  // call.
  if (stageIntervalMs_ < 0) return;
  // Each shot covers one stage and sets the next. Qt drops the shot if timerContext_ is destroyed
  // first; this object must live as long as that context, since the callback uses it.
  QTimer::singleShot(stageIntervalMs_, timerContext_, [this, versionId] {
    const std::optional<Json> status = advance(versionId);
    // The version was cancelled, finished or removed in the meantime, so the chain ends without a
    // notice.
    if (!status) return;
    if (changed_) changed_();
    if (status->value("status_type", std::string()) == version_builds::kBuilding) schedule(versionId);
  });
}

// A build takes three calls: queued to building, building to testing, testing to finished. A
// version in another status or an unlisted stage is left untouched.
std::optional<Json> VersionBuilds::advance(qint64 versionId) {
  Json* version = recordById(core_.state.composableVersions, versionId);
  if (!version) return std::nullopt;
  const Json status = version->value("status", Json::object());
  if (!status.is_object() || status.value("status_type", std::string()) != version_builds::kBuilding)
    return std::nullopt;
  const std::optional<std::string> next = version_builds::nextStage(status.value("stage", std::string()));
  if (!next) return std::nullopt;
  const std::string now = core_.isoNow();
  // An empty text means the build is done, unlike the null refused above.
  if (next->empty()) {
    finish(*version);
    return (*version)["status"];
  }
  const Json diff{{"status", {{"status_type", version_builds::kBuilding}, {"stage", *next}}}, {"updated_at", now}};
  // Replaces top-level keys whole, so the stored record matches the diff pushed below.
  for (const auto& [key, value] : diff.items()) (*version)[key] = value;
  if (push_) {
    push_("composable-version-delta-update",
          Json{{"correlation_id", ""}, {"composable_version_id", versionId}, {"result_diff", diff}});
  }
  return diff["status"];
}

void VersionBuilds::finish(Json& version) {
  const std::string now = core_.isoNow();
  const qint64 id = version["id"].get<qint64>();
  version["status"] = {{"status_type", "DefaultComposableVersionStatus"}};
  version["updated_at"] = now;
  if (version_builds::isBlenderScene(version)) {
    version["composable_type"]["scene_type"]["blend_scene_status"] = blenderScenes_.builtStatus(id);
  }
  Json* composable = recordById(core_.state.composables, version.value("composable_id", Json()));
  // A version becomes current only if the composable is still waiting for it. If 3105 was
  // requested after 3104, finishing 3104 leaves both version ids alone and only touches
  // updated_at.
  if (composable) {
    // The finished build is what the scene or asset shows from now on.
    if (composable->value("updating_composable_version_id", Json()) == Json(id)) {
      (*composable)["current_composable_version_id"] = id;
      (*composable)["updating_composable_version_id"] = nullptr;
    }
    (*composable)["updated_at"] = now;
  }
  // Events go out after both records are written, so they carry the finished state.
  if (!push_) return;
  push_("composable-version-full-update", Json{{"correlation_id", ""}, {"composable_version", version}});
  if (composable) push_("composable-full-update", Json{{"correlation_id", ""}, {"composable", *composable}});
}

std::optional<HttpResponse> VersionBuilds::control(const QString& action, const Json& body) {
  // Null tells the caller that the action is not one handled here, as opposed to the 400 and 404
  // answers below.
  if (action != QLatin1String("composable-versions/advance")) return std::nullopt;
  const Json id = body.value("composable_version_id", Json());
  if (!id.is_number_integer())
    return HttpResponse::json(400, Json{{"error", "composable-versions/advance needs a composable_version_id"}});
  const std::optional<Json> status = advance(id.get<qint64>());
  if (!status) return HttpResponse::json(404, Json{{"error", "no version being built has the id " + id.dump()}});
  return HttpResponse::json(200, Json{{"ok", true}, {"status", *status}});
}

}  // namespace vorlane::fake_cloud
