/*
 * Holds an export's progress as a tagged union with a variant for each stage, so data exists only
 * in the stages that have it. The variants are laid out for the course uninitialized,
 * fetchingArtifacts, fetchFailed or fetchDone, downloading, then downloadDone or downloadFailed.
 * Nothing here enforces that order, so whoever sets the state must keep it. From fetchDone on,
 * each variant carries its own artifact list, which has to be handed over at each step. The
 * fields() methods pair members with names, while the defaulted comparisons look at the members
 * themselves.
 */
#pragma once

// What the render export dialog follows: the render's artifact list, then the export of the
// chosen artifacts into a folder.

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/data_models/common/downloading_file.h"
#include "app/data_models/common/file_download_failure.h"
#include "app/data_models/renders/render_artifact.h"
#include "app/platform/file_downloader.h"
#include "app/utils/field_union.h"

namespace vorlane {

namespace batch_export_fetch_failure {
struct Request {
  static constexpr const char* kName = "request";
  std::string message;
  auto fields() const { return std::tuple{unionField("message", message)}; }
  bool operator==(const Request&) const = default;
};
}  // namespace batch_export_fetch_failure

// Why the artifact list could not be had; its one variant carries the user text.
class RenderArtifactBatchExportFetchFailure
    : public FieldUnion<RenderArtifactBatchExportFetchFailure, batch_export_fetch_failure::Request> {
 public:
  static constexpr const char* kName = "RenderArtifactBatchExportFetchFailure";
  using FieldUnion::FieldUnion;
  static RenderArtifactBatchExportFetchFailure request(std::string message) {
    return batch_export_fetch_failure::Request{std::move(message)};
  }
  // The pointer from as() is used unchecked, which holds only while Request is the sole variant; a
  // second variant would need a test here.
  const std::string& message() const { return as<batch_export_fetch_failure::Request>()->message; }
};

// Artifacts without repeats, in the service's order.
using RenderArtifactSet = std::vector<RenderArtifact>;

namespace batch_export_state {
struct Uninitialized {
  static constexpr const char* kName = "uninitialized";
  // With no members to compare, two values of this variant are equal.
  bool operator==(const Uninitialized&) const = default;
};
struct FetchingArtifacts {
  static constexpr const char* kName = "fetchingArtifacts";
  bool operator==(const FetchingArtifacts&) const = default;
};
struct FetchFailed {
  static constexpr const char* kName = "fetchFailed";
  RenderArtifactBatchExportFetchFailure error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const FetchFailed&) const = default;
};
struct FetchDone {
  static constexpr const char* kName = "fetchDone";
  RenderArtifactSet renderArtifacts;
  auto fields() const { return std::tuple{unionField("renderArtifacts", renderArtifacts)}; }
  bool operator==(const FetchDone&) const = default;
};
struct Downloading {
  static constexpr const char* kName = "downloading";
  RenderArtifactSet renderArtifacts;
  double progress = 0;
  std::vector<DownloadingFile> downloadingFiles;
  // Empty until every transfer of the export has started.
  std::vector<std::shared_ptr<FileDownloadHandle>> downloadControllers;
  // The handles are given as their number only: three running transfers appear as 3, and none
  // started yet as 0.
  auto fields() const {
    return std::tuple{unionField("renderArtifacts", renderArtifacts), unionField("progress", progress),
                      unionField("downloadingFiles", downloadingFiles),
                      unionField("downloadControllers", downloadControllers, [](const auto& c) { return c.size(); })};
  }
  // Shared pointers compare by address, so two states with equal files and progress still differ
  // when their handles are different objects.
  bool operator==(const Downloading&) const = default;
};
struct DownloadDone {
  static constexpr const char* kName = "downloadDone";
  RenderArtifactSet renderArtifacts;
  auto fields() const { return std::tuple{unionField("renderArtifacts", renderArtifacts)}; }
  bool operator==(const DownloadDone&) const = default;
};
// The list stays beside the failure, so a reader has both without looking back at an earlier
// state.
struct DownloadFailed {
  static constexpr const char* kName = "downloadFailed";
  RenderArtifactSet renderArtifacts;
  FileDownloadFailure downloadFailure;
  auto fields() const {
    return std::tuple{unionField("renderArtifacts", renderArtifacts), unionField("downloadFailure", downloadFailure)};
  }
  bool operator==(const DownloadFailed&) const = default;
};
}  // namespace batch_export_state

class RenderArtifactBatchExportState
    : public FieldUnion<RenderArtifactBatchExportState, batch_export_state::Uninitialized,
                        batch_export_state::FetchingArtifacts, batch_export_state::FetchFailed,
                        batch_export_state::FetchDone, batch_export_state::Downloading,
                        batch_export_state::DownloadDone, batch_export_state::DownloadFailed> {
 public:
  static constexpr const char* kName = "RenderArtifactBatchExportState";
  using FieldUnion::FieldUnion;
  // Inherited constructors do not include a default one, so it is declared here and gives a new
  // state a definite variant.
  RenderArtifactBatchExportState() : FieldUnion(batch_export_state::Uninitialized{}) {}
};

}  // namespace vorlane
