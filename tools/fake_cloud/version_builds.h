#pragma once

// A version the service builds (a retried one, a Blender scene made from a standard one, a new
// asset or asset version) moves through its stages, queued for building, building, testing,
// then done, on the fake's own clock: every `stageIntervalMs` when that is 0 or more, otherwise
// only through the control call. Each stage goes out as the version's partial update. Done, the
// version is default (a Blender scene ready, with real files of a small scene of its own), it is
// its composable's current version, and both full records go out. A build cancelled meanwhile
// stops where it is.
//
// Control: "composable-versions/advance" {composable_version_id} moves the build one stage on;
// answers {status}.

#include <QObject>

#include <functional>
#include <optional>
#include <string>

#include "tools/fake_cloud/blender_scene_service.h"
#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

// The stage a build starts in.
inline constexpr char kQueuedForBuildingStage[] = "QueuedForBuildingComposableBuildingStage";

class VersionBuilds {
 public:
  // Sends an event to the streams of the record's owner; returns how many it reached.
  using Push = std::function<int(const std::string& type, const Json& data)>;

  VersionBuilds(CloudCore& core, BlenderSceneService& blenderScenes, Push push, QObject* timerContext)
      : core_(core), blenderScenes_(blenderScenes), push_(std::move(push)), timerContext_(timerContext) {}

  void setStageInterval(int ms) { stageIntervalMs_ = ms; }
  // Told after each stage the clock moves a build on.
  void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

  // The version has just been queued for building.
  void started(qint64 versionId);
  // Moves the build one stage on; the version's new status, or nullopt when it is not being built.
  std::optional<Json> advance(qint64 versionId);

  std::optional<HttpResponse> control(const QString& action, const Json& body);

 private:
  void schedule(qint64 versionId);
  void finish(Json& version);

  CloudCore& core_;
  BlenderSceneService& blenderScenes_;
  Push push_;
  QObject* timerContext_;
  int stageIntervalMs_ = -1;
  std::function<void()> changed_;
};

}  // namespace vorlane::fake_cloud
