#pragma once

// The download of one take's files: idle (after a failure, with its text and time), or
// downloading with the take, its scene version and the progress of each file still to fetch.

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/data_models/common/downloading_file.h"
#include "app/data_models/composables/composable_version.h"
#include "app/data_models/takes/take.h"
#include "app/state/composables/composable_version_download_state.h"
#include "app/utils/field_union.h"

namespace vorlane {

namespace take_download_state {
struct NotDownloading {
  static constexpr const char* kName = "notDownloading";
  std::optional<DownloadError> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const NotDownloading&) const = default;
};
struct Downloading {
  std::pair<Take, ComposableVersion> data;
  // The mean of the entries' progress.
  double progress = 0;
  std::vector<DownloadingFile> downloadingFiles;
  static constexpr const char* kName = "downloading";
  auto fields() const {
    return std::tuple{unionField("data", data), unionField("progress", progress),
                      unionField("downloadingFiles", downloadingFiles)};
  }
  bool operator==(const Downloading&) const = default;
};
}  // namespace take_download_state

class TakeDownloadState
    : public FieldUnion<TakeDownloadState, take_download_state::NotDownloading, take_download_state::Downloading> {
 public:
  static constexpr const char* kName = "TakeDownloadState";
  using FieldUnion::FieldUnion;
  TakeDownloadState() : FieldUnion(take_download_state::NotDownloading{}) {}

  static TakeDownloadState notDownloading(std::optional<DownloadError> error = std::nullopt) {
    return take_download_state::NotDownloading{std::move(error)};
  }
  static TakeDownloadState downloading(std::pair<Take, ComposableVersion> data, double progress,
                                       std::vector<DownloadingFile> files) {
    return take_download_state::Downloading{std::move(data), progress, std::move(files)};
  }

  const take_download_state::Downloading* downloadingOrNull() const { return as<take_download_state::Downloading>(); }
  const take_download_state::NotDownloading* notDownloadingOrNull() const {
    return as<take_download_state::NotDownloading>();
  }

  // The text form may carry signed addresses: log this.
  std::string logText() const;
};

}  // namespace vorlane
