#pragma once

#include <optional>
#include <string>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

// The upload and download hosts. Uploads are form posts to "/_storage/upload" with the fields of
// an upload slot (a signed policy naming the key) followed by the file part; success is 204.
// Downloads are GETs of "/_storage/files/<key>" with a signed query ("Expires", "Signature",
// "Key-Pair-Id"), or the same values as "CloudFront-" cookies. A signed policy ("Policy",
// "Signature", "Key-Pair-Id") grants a whole folder: its resource ends in "*".
class StorageService {
 public:
  static constexpr const char* kUploadPath = "/_storage/upload";
  static constexpr const char* kFilesPrefix = "/_storage/files/";
  static constexpr const char* kKeyPairId = "FAKECLOUDKEYPAIR";

  explicit StorageService(CloudCore& core) : core_(core) {}

  static bool handles(const QString& path);
  // The storage key behind an address of the download host; empty for any other address.
  static std::string keyOf(const std::string& url);
  HttpResponse handle(const HttpRequest& request);

  // The form fields of a new upload slot for `key`, valid until `expiresAtMs`.
  Json uploadFields(const std::string& key, qint64 expiresAtMs) const;
  std::string signedDownloadUrl(const std::string& key, qint64 validSeconds) const;
  // The address of `key` signed by a policy for every file under `folder` (a key prefix ending in
  // "/"), as the service signs streaming playlists.
  std::string signedFolderUrl(const std::string& folder, const std::string& key, qint64 validSeconds) const;
  // Every download address of this host inside `records` signed again with the current secret,
  // for the same file until the same time.
  void resignAddresses(Json& records) const;

 private:
  HttpResponse upload(const HttpRequest& request);
  HttpResponse download(const HttpRequest& request);
  std::string signature(const std::string& path, qint64 expires) const;
  // Empty when the policy grants this path now, else why not.
  std::string policyRefusal(const QByteArray& policy, const QByteArray& signature, const std::string& path) const;

  CloudCore& core_;
};

// A multipart/form-data body split into its parts.
struct FormPart {
  QByteArray name;
  QByteArray fileName;
  bool isFile = false;
  QByteArray contentType;
  QByteArray body;
};
std::optional<std::vector<FormPart>> parseMultipart(const QByteArray& contentType, const QByteArray& body);

}  // namespace vorlane::fake_cloud
