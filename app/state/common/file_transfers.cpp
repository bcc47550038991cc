#include "app/state/common/file_transfers.h"

#include <QUrl>

#include <utility>

namespace vorlane {

QCoro::Task<std::optional<FileDownloadFailure>> startFileTransfers(std::shared_ptr<FileDownloader> downloader,
                                                                   std::vector<DownloadingFile> files,
                                                                   FileTransferCallbacks callbacks) {
  auto shared = std::make_shared<FileTransferCallbacks>(std::move(callbacks));
  // Every handle is kept as its request goes out: a cancel of the run stops the transfers whose
  // answer has not begun as well.
  std::vector<std::shared_ptr<FileDownloadHandle>> handles;
  handles.reserve(files.size());
  // Transfers whose body is whole: their files belong to the run's own bookkeeping (a verified one
  // is kept for a retry), so a late stop below leaves them alone.
  auto whole = std::make_shared<std::vector<bool>>(files.size(), false);
  for (const DownloadingFile& f : files) {
    FileDownloadTask task;
    task.url = QUrl(QString::fromStdString(f.request.url));
    task.destination = QString::fromStdString(f.downloadFilePath);
    task.deleteOnCancel = true;
    task.onProgress = [shared, request = f.request](qint64 received, qint64 total) {
      shared->progress(request, received, total);
    };
    task.onDone = [shared, whole, i = handles.size(), request = f.request] {
      (*whole)[i] = true;
      shared->done(request);
    };
    task.onFailed = [shared, request = f.request](FileDownloadFailure failure) {
      shared->failed(request, std::move(failure));
    };
    handles.push_back(downloader->start(std::move(task)));
    shared->keep(f.request, handles.back());
  }
  std::optional<FileDownloadFailure> firstFailure;
  for (size_t i = 0; i < handles.size(); ++i) {
    const std::shared_ptr<FileDownloadHandle>& handle = handles[i];
    try {
      co_await handle->begun();
      // A run that went stale without stopping its transfers stops them now.
      if (shared->stale() && !(*whole)[i]) handle->cancel();
    } catch (const FileDownloadFailure& failure) {
      if (!firstFailure) firstFailure = failure;
    }
  }
  co_return firstFailure;
}

std::string downloadedFileMoveError(const FileSystemError& error, const std::string& depsFolder) {
  if (error.noSpace())
    return noSpaceLeftText(depsFolder) + ": cannot move a downloaded file into it (" + error.what() + ")";
  return "Cannot move a downloaded file into " + depsFolder + ": " + error.what();
}

std::string downloadedArchiveNoSpaceError(const std::string& depsFolder) {
  return noSpaceLeftText(depsFolder) + ": cannot unpack a downloaded archive into it";
}

}  // namespace vorlane
