#pragma once

// Control of the seeded versions for the version holders' tests:
//   composable-versions/update {composable_version_id, diff, push?: "delta" | "full" | "none"}
//     merges `diff` into the held record (its "updated_at" the fake's now unless the diff gives
//     one) and pushes a partial update of what changed ("delta", the default) or the whole record.
//   composable-versions/sign-files {composable_version_id, valid_seconds}
//     puts every file of the record behind a signed address of the fake's storage, expiring
//     `valid_seconds` after the fake's now (negative: already expired).
// The detail and "-ws" reads serve the held records, so a refresh sees what these changed.

#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

class VersionService {
 public:
  using Push = std::function<int(const std::string& type, const Json& data)>;
  using Sign = std::function<std::string(const std::string& key, qint64 validSeconds)>;

  VersionService(CloudCore& core, Push push, Sign sign) : core_(core), push_(std::move(push)), sign_(std::move(sign)) {}

  std::optional<HttpResponse> control(const QString& action, const Json& body);

 private:
  Json* heldVersion(const Json& body);
  CloudCore& core_;
  Push push_;
  Sign sign_;
};

}  // namespace vorlane::fake_cloud
