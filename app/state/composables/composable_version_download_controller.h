#pragma once

// One holder per version id downloads every file a Blender scene version needs into the
// dependencies folder: all missing files at once, each streamed into the run's download folder,
// checked against its checksum, and only then moved into place; then the version holder takes
// over. It lives for the run, so a download goes on while nothing shows it, and starts afresh
// (reset) after each hand-over.

#include <cstdint>
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/data_models/common/downloading_file.h"
#include "app/data_models/composables/composable_version.h"
#include "app/platform/file_downloader.h"
#include "app/state/composables/composable_version_download_state.h"
#include "app/state/container.h"

namespace vorlane {

class ComposableVersionDownloadController final : public state::StateHolder<ComposableVersionDownloadState> {
 public:
  static constexpr char kUnknownError[] = "An unknown error occured while downloading the composable.";

  explicit ComposableVersionDownloadController(std::int64_t id) : id_(id) {}
  std::int64_t id() const { return id_; }

  // Completes once every transfer has started or a failure is published. Ignored while a download
  // runs; after a cancel or failure it begins afresh.
  QCoro::Task<> downloadComposable(ComposableVersion version);
  // Only while downloading: stops every transfer (their files go, verified ones too) and publishes
  // notDownloaded; otherwise raises "unhandled <state>".
  void cancelDownload();

 protected:
  ComposableVersionDownloadState build() override;

 private:
  struct Run;

  static QCoro::Task<> download(Run r, ComposableVersion version, std::vector<DownloadingFile> verified);
  // `verified`: files a failed run checked, still in the download folder, taken again when whole.
  static QCoro::Task<std::vector<DownloadingFile>> _getFilesToDownload(Run r, ComposableVersion version,
                                                                       std::vector<DownloadingFile> verified);
  static QCoro::Task<> _downloadFiles(Run r, std::vector<DownloadingFile> files);
  static void _handleProgressUpdate(Run r, FileDownloadRequest request, double fraction);
  static QCoro::Task<> _handleCompletedDownload(Run r, FileDownloadRequest request);
  static void handleFailedTransfer(Run r, FileDownloadRequest request, FileDownloadFailure failure);
  static QCoro::Task<> _updateDownloadFileProgress(Run r, DownloadingFile file, double progress);
  // Every listed file verified: moves them into place and hands over.
  static QCoro::Task<> completeRun(Run r, std::vector<DownloadingFile> files);
  static QCoro::Task<> handOver(Run r);
  // Stops the running transfers; files already verified are not theirs to delete any more.
  void _cancelDownload();
  void publish(ComposableVersionDownloadState next) { setState(std::move(next)); }
  // Publishes the download state current now with this failure, every transfer stopped.
  void failRun(FileDownloadFailure failure, std::optional<double> progress = std::nullopt);

  std::int64_t id_;
  state::Container* container_ = nullptr;
  struct Transfer {
    FileDownloadRequest request;
    std::shared_ptr<FileDownloadHandle> handle;
  };
  std::vector<Transfer> running_;
  // Each download begins a turn; a cancel, a failure or a reset ends the turn's reports.
  state::WorkTurns runs_;
};

// Kept for the run; each holder resets itself after its hand-over.
extern const state::NotifierFamily<ComposableVersionDownloadController, std::int64_t>
    composableVersionDownloadStateControllerProvider;

}  // namespace vorlane
