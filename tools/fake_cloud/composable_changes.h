#pragma once

// The composable service's changes of the seeded account's composables: rename (update), delete
// and reset to a version, and for tests, changes of a held record pushed on the event stream as a
// partial or a full update, and a listing of the held composables and versions.

#include <QString>

#include <optional>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

class ComposableChanges {
 public:
  using Push = std::function<int(const std::string& type, const Json& data)>;

  explicit ComposableChanges(CloudCore& core) : core_(core) {}
  void setPush(Push push) { push_ = std::move(push); }

  // "/composable-api/v2/composables/<id>/update", ".../delete", ".../reset-to-version".
  static bool handles(const QString& path);
  HttpResponse handle(const HttpRequest& request, const AuthUser& user);

  // "composables/update" {composable_id, changes, updated_at?, as?: "delta" | "full" | "none",
  // correlation_id?}: merges `changes` into the held record with a new `updated_at` (the service's
  // now unless given) and pushes it; "delta" sends the changes and the time as `result_diff`.
  std::optional<HttpResponse> control(const QString& action, const Json& body);

  // {"composables": [...], "composable_versions": [...]}: ids, uids, names and times as held.
  Json stateReport() const;

 private:
  Json* held(qint64 id);

  CloudCore& core_;
  Push push_;
};

}  // namespace vorlane::fake_cloud
