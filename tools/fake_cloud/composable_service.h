#pragma once

// The composable service's reads of the seeded account's scenes and assets: detail and version
// detail (and their "-ws" forms, which answer {} and push the record on the event stream), the
// list of a composable's versions, and the account's own items of the composable feed. The
// records come from data/composables.json, composable_versions.json and composable_feed.json,
// in the service's JSON shapes.

#include <functional>
#include <optional>
#include <string>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/composable_changes.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

class ComposableService {
 public:
  // Sends an event on the streams whose subscriptions match its payload; returns how many.
  using Push = std::function<int(const std::string& type, const Json& data)>;

  explicit ComposableService(CloudCore& core) : core_(core), changes_(core) {}

  // Reads the three seed files of `dir` into the state; on failure says which file and why.
  bool loadSeed(const QString& dir, QString* error);
  void setPush(Push push) {
    changes_.setPush(push);
    push_ = std::move(push);
  }

  // Told of each version the service has just queued for building (version_builds.h).
  void setBuildStarted(std::function<void(qint64 versionId)> started) { buildStarted_ = std::move(started); }

  static bool handles(const QString& path);
  HttpResponse handle(const HttpRequest& request, const AuthUser& user);
  // Retry, cancel and create of versions (version_commands_service.cpp).
  static bool handlesVersionCommand(const QString& path);
  HttpResponse handleVersionCommand(const HttpRequest& request, const AuthUser& user);
  // The update of a Blender scene version by a saved delta (blend_update_service.cpp).
  static bool handlesBlendUpdate(const QString& path);
  HttpResponse handleBlendUpdate(const HttpRequest& request, const AuthUser& user);

  // "composables/push" {composable_id | composable_version_id, correlation_id?}: the seeded
  // record's full update on the event stream; none when the action is not this service's.
  std::optional<HttpResponse> control(const QString& action, const Json& body);
  int pushComposable(qint64 id, const std::string& correlationId);
  int pushComposableVersion(qint64 id, const std::string& correlationId);
  // The held composables and versions, for GET state.
  Json stateReport() const { return changes_.stateReport(); }

 private:
  CloudCore& core_;
  ComposableChanges changes_;
  Push push_;
  std::function<void(qint64)> buildStarted_;
};

// The seeded account's feed items that pass the filter's "composable_types" (all when absent or
// empty).
Json seededFeedItems(const CloudState& state, const Json& filter);

}  // namespace vorlane::fake_cloud
