#pragma once

// One remote file of the service's file storage: its content checksum, kind and signed address.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "app/data_models/common/file_download_type.h"
#include "app/utils/instant.h"

namespace vorlane {

struct FileDownloadRequest {
  // Base64 of the MD5 digest of the file's bytes (24 characters).
  std::string checksum;
  FileDownloadType fileType;
  // Signed download address.
  std::string url;
  Instant urlExpiresAt;
  // Only for zip files: the folder the archive is unpacked into.
  std::optional<std::string> extractZipPath{};

  bool operator==(const FileDownloadRequest&) const = default;

  // A signed address past its expiry is refused by the storage host: fresh ones are needed.
  bool addressExpiredAt(Instant now) const { return urlExpiresAt < now; }

  // The text form shows the address without its signed query, so that it can be logged.
  std::string toString() const;
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::FileDownloadRequest> {
  std::size_t operator()(const vorlane::FileDownloadRequest& r) const noexcept;
};
