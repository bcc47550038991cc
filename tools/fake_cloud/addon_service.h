#pragma once

// The add-on repository: "/index.json" lists the two add-ons with the address, size and sha256
// of the archive it serves for each under "/addons/<id>-<version>.zip" (stored zips of the files
// in data/addons/<id>/). Control, "/_control/v1/addons/index":
//   {version, id?}      lists `version` (any text, "1.2" too) for `id`, or for both without one
//   {status}            answers the index with that status (404...)
//   {malformed: true}   answers the index with a body that is not JSON
//   {reset: true}       back to the seeded index

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <string>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

class AddonService {
 public:
  AddonService(CloudCore& core, QString dataDir) : core_(core), dataDir_(std::move(dataDir)) {}

  static bool handles(const QString& path);
  HttpResponse handle(const HttpRequest& request);
  std::optional<HttpResponse> control(const QString& action, const Json& body);

  // The archive served for an add-on id (built on first use).
  QByteArray archive(const std::string& id);

 private:
  Json index();

  CloudCore& core_;
  QString dataDir_;
  std::map<std::string, QByteArray> archives_;
  std::map<std::string, std::string> listedVersions_;  // by id, replacing the seeded ones
  int indexStatus_ = 200;
  bool malformed_ = false;
};

// A zip of the files (name to bytes), stored without compression.
QByteArray storedZip(const std::map<QString, QByteArray>& files);

}  // namespace vorlane::fake_cloud
