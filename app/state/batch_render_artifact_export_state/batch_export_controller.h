#pragma once

// The export of one render's files into a folder the user chose: the signed addresses from the
// BatchExportTake query, all chosen files fetched side by side into the temporary folder, each
// checked against its checksum, and only when every one has passed, all copied into the folder.
// A failed or cancelled export leaves the folder as it was.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/state/batch_render_artifact_export_state/render_artifact_batch_export_state.h"
#include "app/state/container.h"

namespace vorlane {

// One export dialog's export of a render. Each dialog has a holder of its own: one opened while
// the last still fades out, or before that one's holder is discarded, starts with a fetch of its own.
struct BatchExportKey {
  std::string renderUid;
  std::string dialog;  // unique per dialog
  bool operator==(const BatchExportKey&) const = default;
};

class BatchExportController final : public state::StateHolder<RenderArtifactBatchExportState> {
 public:
  explicit BatchExportController(const BatchExportKey& key) : renderUid_(key.renderUid) {}

  const std::string& renderUid() const { return renderUid_; }

  // Asks for the artifact list; a quick answer is held back so the list does not flash in.
  QCoro::Task<> fetchArtifacts();
  // Exports the fetched artifacts of the selected kinds as folder/prefix + "-" + file name; only
  // after a fetch and before any export.
  QCoro::Task<> downloadArtifacts(QString folder, std::vector<RenderArtifactType> selected, std::string prefix);
  QCoro::Task<> cancelDownload();

 protected:
  RenderArtifactBatchExportState build() override;

 private:
  struct Export;
  static QCoro::Task<> fetchRun(BatchExportController* self, state::WorkGuard guard, state::Container* container);
  static QCoro::Task<> exportRun(BatchExportController* self, state::WorkGuard guard, std::shared_ptr<Export> job,
                                 std::shared_ptr<FileDownloader> downloader);
  static QCoro::Task<> verifyRun(BatchExportController* self, state::WorkGuard guard, std::shared_ptr<Export> job,
                                 std::size_t index);
  static QCoro::Task<> placeRun(BatchExportController* self, state::WorkGuard guard, std::shared_ptr<Export> job);

  // The export under way, if `job` still is it.
  const batch_export_state::Downloading* downloading(const std::shared_ptr<Export>& job) const;
  void onProgress(const std::shared_ptr<Export>& job, std::size_t index, qint64 received, qint64 total);
  void allFilesCheck(const std::shared_ptr<Export>& job);
  // Ends the export as failed and stops every transfer; a no-op once it has ended.
  // `report` replaces the failure in the crash report when it says more.
  void fail(const std::shared_ptr<Export>& job, const FileDownloadFailure& failure, std::string report = {});
  void stopTransfers(Export& job);

  std::string renderUid_;
  std::shared_ptr<Export> export_;
};

// One holder per render and export dialog, while that dialog observes it.
extern const state::NotifierFamily<BatchExportController, BatchExportKey> batchExportStateProvider;

// The prefix made safe as the start of a file name: no separators, control characters or
// leading dots, so a name built from it stays inside the chosen folder.
std::string sanitizeExportPrefix(const std::string& prefix);

}  // namespace vorlane

template <>
struct std::hash<vorlane::BatchExportKey> {
  std::size_t operator()(const vorlane::BatchExportKey& k) const {
    return std::hash<std::string>()(k.renderUid) * 31 + std::hash<std::string>()(k.dialog);
  }
};
