#pragma once

// One holder per take id fetches the files a take needs (its own and its scene version's sky
// capture) into the dependency folder: every missing file at once, each streamed into the
// temporary download folder, checked against its checksum, and only when all have passed moved
// into place and unpacked. Addresses past their expiry, or refused by the storage host (a service
// that restarted signs anew), are fetched once more with the take before a run fails. It lives for the run; after a
// completed download it replaces itself with a fresh holder, and a clear of the dependency folder discards it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/data_models/common/downloading_file.h"
#include "app/data_models/common/file_download_request.h"
#include "app/data_models/composables/composable_version.h"
#include "app/data_models/takes/take.h"
#include "app/platform/file_downloader.h"
#include "app/state/container.h"
#include "app/state/takes/take_download_state.h"
#include "app/utils/work_queue.h"

namespace vorlane {

class TakeStateDownloadController final : public state::StateHolder<TakeDownloadState> {
 public:
  explicit TakeStateDownloadController(std::int64_t takeId) : takeId_(takeId) {}
  std::int64_t takeId() const { return takeId_; }

  // Starts fetching the take's files and returns at once; the outcome shows only in the state.
  // Ignored while a download runs.
  void downloadTake(Take take, ComposableVersion version);
  // The same with the file list given (the take's requests, then the version's).
  void downloadFiles(Take take, ComposableVersion version, std::vector<FileDownloadRequest> requests);
  // Stops a running download (its temporary files go) and publishes notDownloading.
  void cancelDownload();
  // Clears a failure back to the idle state.
  void resetIfErrors();

 protected:
  TakeDownloadState build() override;

 private:
  struct Run;

  static QCoro::Task<> download(Run r, std::vector<FileDownloadRequest> requests);
  // Fetches the take (and its version, when a file of the version still to come may be stale) for
  // fresh signed addresses and downloads again with them: once a run, for addresses that expired
  // or that the storage host refused.
  static QCoro::Task<> renewAddresses(Run r, bool refused);
  static QCoro::Task<std::vector<DownloadingFile>> _getFilesToDownload(Run r,
                                                                       std::vector<FileDownloadRequest> requests);
  static QCoro::Task<> _startTransfers(Run r, std::vector<DownloadingFile> files);
  static void _handleProgressUpdate(Run r, FileDownloadRequest request, qint64 received, qint64 total);
  static QCoro::Task<> _handleCompletedDownload(Run r, FileDownloadRequest request);
  static void _handleFailedTransfer(Run r, FileDownloadRequest request, FileDownloadFailure failure);
  static QCoro::Task<> complete(Run r, std::vector<DownloadingFile> files);
  static QCoro::Task<> placeFiles(Run r, std::vector<DownloadingFile> files);
  static QCoro::Task<> extractArchive(QString zip, QString folder);

  // Ends the run: every transfer stopped, notDownloading with the error published.
  void failRun(const std::string& message);
  void stopTransfers();
  void publish(TakeDownloadState next) { setState(std::move(next)); }

  std::int64_t takeId_;
  state::Container* container_ = nullptr;
  std::vector<std::shared_ptr<FileDownloadHandle>> running_;
  // Each download begins a turn; a cancel or a failure ends the reports of its turn.
  state::WorkTurns runs_;
};

// Kept for the run: a holder goes only when it replaces itself or the dependency folder is cleared.
extern const state::NotifierFamily<TakeStateDownloadController, std::int64_t> takeDownloadControllerProvider;

// The take downloads' work in the dependency folder, one download at a time: the look at what lies
// there before the transfers, and the unpacking and moving in after them. Takes that name the same
// files (two takes of one capture) would otherwise unpack into one folder at once; in turn, each
// finds in place what another has placed.
extern const state::Provider<std::shared_ptr<WorkQueue>> takeDepsWorkProvider;

// What the take holder's checkDownload does: starts the take's download when its files (and its
// version's) are not all in the dependency folder. Returns once the download has begun. The files
// are looked at on a worker thread; `containerAlive` expires with the container, which is not
// touched once it has.
QCoro::Task<> checkTakeDownload(state::Container& container, state::WorkGuard containerAlive, Take take,
                                std::optional<ComposableVersion> version);

}  // namespace vorlane
