#pragma once

// The download of one version's files: not downloaded (after a failure before the transfers ran,
// with its text and time), or downloading with per-file progress and, after a failed transfer or a
// checksum mismatch, the failure that the screens offer a retry for.

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/data_models/common/downloading_file.h"
#include "app/data_models/common/file_download_failure.h"
#include "app/data_models/composables/composable_version.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

struct DownloadError {
  std::string message;
  Instant time;
  bool operator==(const DownloadError&) const = default;
  auto fields() const { return std::tuple{unionField("message", message), unionField("time", time)}; }
  std::uint32_t hash() const { return fieldsHash(0, *this); }
  // "(message, local time)"
  std::string toString() const { return "(" + message + ", " + time.toLocalText() + ")"; }
};

namespace cv_download_state {
struct NotDownloaded {
  static constexpr const char* kName = "notDownloaded";
  std::optional<DownloadError> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const NotDownloaded&) const = default;
};
struct Downloading {
  ComposableVersion data;
  // The mean of the listed files' progress; -2 after a checksum mismatch.
  double progress = 0;
  std::vector<DownloadingFile> downloadingFiles;
  std::optional<FileDownloadFailure> downloadFailure;
  static constexpr const char* kName = "downloading";
  auto fields() const {
    return std::tuple{unionField("data", data), unionField("progress", progress),
                      unionField("downloadingFiles", downloadingFiles), unionField("downloadFailure", downloadFailure)};
  }
  bool operator==(const Downloading&) const = default;
};
}  // namespace cv_download_state

class ComposableVersionDownloadState
    : public FieldUnion<ComposableVersionDownloadState, cv_download_state::NotDownloaded,
                        cv_download_state::Downloading> {
 public:
  static constexpr const char* kName = "ComposableVersionDownloadState";
  using FieldUnion::FieldUnion;
  ComposableVersionDownloadState() : FieldUnion(cv_download_state::NotDownloaded{}) {}

  static ComposableVersionDownloadState notDownloaded(std::optional<DownloadError> error = std::nullopt) {
    return cv_download_state::NotDownloaded{std::move(error)};
  }
  static ComposableVersionDownloadState downloading(ComposableVersion data, double progress,
                                                    std::vector<DownloadingFile> files,
                                                    std::optional<FileDownloadFailure> failure = std::nullopt) {
    return cv_download_state::Downloading{std::move(data), progress, std::move(files), std::move(failure)};
  }

  const cv_download_state::Downloading* downloadingOrNull() const { return as<cv_download_state::Downloading>(); }

  // The text form may carry signed addresses: log this.
  std::string logText() const;
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::ComposableVersionDownloadState> {
  std::size_t operator()(const vorlane::ComposableVersionDownloadState& s) const noexcept { return s.hash(); }
};
