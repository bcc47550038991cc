#pragma once

// The download of one version's files: not downloaded (after a failure before the transfers ran,
// with its text and time), or downloading with per-file progress and, after a failed transfer or a
// checksum mismatch, the failure that the screens offer a retry for.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/data_models/common/downloading_file.h"
#include "app/data_models/common/file_download_failure.h"
#include "app/data_models/composables/composable_version.h"
#include "app/utils/instant.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

struct DownloadError {
  std::string message;
  Instant time;
  bool operator==(const DownloadError&) const = default;
};

namespace cv_download_state {
struct NotDownloaded {
  std::optional<DownloadError> error;
  bool operator==(const NotDownloaded&) const = default;
};
struct Downloading {
  ComposableVersion data;
  // The mean of the listed files' progress; -2 after a checksum mismatch.
  double progress = 0;
  std::vector<DownloadingFile> downloadingFiles;
  std::optional<FileDownloadFailure> downloadFailure;
  bool operator==(const Downloading&) const = default;
};
}  // namespace cv_download_state

class ComposableVersionDownloadState
    : public TaggedUnion<cv_download_state::NotDownloaded, cv_download_state::Downloading> {
 public:
  using TaggedUnion::TaggedUnion;
  ComposableVersionDownloadState() : TaggedUnion(cv_download_state::NotDownloaded{}) {}

  static ComposableVersionDownloadState notDownloaded(std::optional<DownloadError> error = std::nullopt) {
    return cv_download_state::NotDownloaded{std::move(error)};
  }
  static ComposableVersionDownloadState downloading(ComposableVersion data, double progress,
                                                    std::vector<DownloadingFile> files,
                                                    std::optional<FileDownloadFailure> failure = std::nullopt) {
    return cv_download_state::Downloading{std::move(data), progress, std::move(files), std::move(failure)};
  }

  const cv_download_state::Downloading* downloadingOrNull() const { return as<cv_download_state::Downloading>(); }

  std::size_t hash() const;
  // "ComposableVersionDownloadState.notDownloaded(error: ...)" or
  // "ComposableVersionDownloadState.downloading(data: ..., progress: ..., downloadingFiles: ...,
  // downloadFailure: ...)". May carry signed addresses: log `logText()`.
  std::string toString() const;
  std::string logText() const;
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::ComposableVersionDownloadState> {
  std::size_t operator()(const vorlane::ComposableVersionDownloadState& s) const noexcept { return s.hash(); }
};
