#pragma once

// What the render export dialog follows: the render's artifact list, then the export of the
// chosen artifacts into a folder.

#include <memory>
#include <string>
#include <vector>

#include "app/data_models/common/downloading_file.h"
#include "app/data_models/common/file_download_failure.h"
#include "app/data_models/renders/render_artifact.h"
#include "app/platform/file_downloader.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

// Why the artifact list could not be had; its one variant carries the user text.
class RenderArtifactBatchExportFetchFailure {
 public:
  static RenderArtifactBatchExportFetchFailure request(std::string message) { return RenderArtifactBatchExportFetchFailure(std::move(message)); }
  const std::string& message() const { return message_; }
  bool operator==(const RenderArtifactBatchExportFetchFailure&) const = default;
  std::string toString() const { return "RenderArtifactBatchExportFetchFailure.request(message: " + message_ + ")"; }

 private:
  explicit RenderArtifactBatchExportFetchFailure(std::string message) : message_(std::move(message)) {}
  std::string message_;
};

// Artifacts without repeats, in the service's order.
using RenderArtifactSet = std::vector<RenderArtifact>;

namespace batch_export_state {
struct Uninitialized {
  bool operator==(const Uninitialized&) const = default;
};
struct FetchingArtifacts {
  bool operator==(const FetchingArtifacts&) const = default;
};
struct FetchFailed {
  RenderArtifactBatchExportFetchFailure error;
  bool operator==(const FetchFailed&) const = default;
};
struct FetchDone {
  RenderArtifactSet renderArtifacts;
  bool operator==(const FetchDone&) const = default;
};
struct Downloading {
  RenderArtifactSet renderArtifacts;
  double progress = 0;
  std::vector<DownloadingFile> downloadingFiles;
  // Empty until every transfer of the export has started.
  std::vector<std::shared_ptr<FileDownloadHandle>> downloadControllers;
  bool operator==(const Downloading&) const = default;
};
struct DownloadDone {
  RenderArtifactSet renderArtifacts;
  bool operator==(const DownloadDone&) const = default;
};
struct DownloadFailed {
  RenderArtifactSet renderArtifacts;
  FileDownloadFailure downloadFailure;
  bool operator==(const DownloadFailed&) const = default;
};
}  // namespace batch_export_state

class RenderArtifactBatchExportState
    : public TaggedUnion<batch_export_state::Uninitialized, batch_export_state::FetchingArtifacts, batch_export_state::FetchFailed,
                         batch_export_state::FetchDone, batch_export_state::Downloading, batch_export_state::DownloadDone,
                         batch_export_state::DownloadFailed> {
 public:
  using TaggedUnion::TaggedUnion;
  RenderArtifactBatchExportState() : TaggedUnion(batch_export_state::Uninitialized{}) {}

  // The variant's name, as the log lines give it.
  std::string_view variantName() const;
  std::string toString() const;
};

}  // namespace vorlane
