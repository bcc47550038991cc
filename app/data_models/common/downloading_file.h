#pragma once

// The progress entry of one file while it downloads.

#include <cstdint>
#include <optional>
#include <string>

#include "app/data_models/common/file_download_request.h"

namespace vorlane {

struct DownloadingFile {
  FileDownloadRequest request;
  // 0 before the start, 1 when complete (also when a valid copy was already on disk).
  double progress = 0;
  // Final path of the file.
  std::string filePath;
  // Temporary file that the download writes.
  std::string downloadFilePath;
  std::optional<std::string> extractZipPath{};

  // The fields to change in copyWith; unset fields keep their value.
  struct Changes {
    std::optional<FileDownloadRequest> request{};
    std::optional<double> progress{};
    std::optional<std::string> filePath{};
    std::optional<std::string> downloadFilePath{};
    std::optional<std::optional<std::string>> extractZipPath{};
  };
  DownloadingFile copyWith(Changes changes) const;

  bool operator==(const DownloadingFile&) const = default;
  std::uint32_t hash() const;
  std::string toString() const;
};

}  // namespace vorlane
