#include "app/state/common/file_transfers.h"

#include <QUrl>

#include <utility>

namespace vorlane {

QCoro::Task<std::optional<FileDownloadFailure>> startFileTransfers(std::shared_ptr<FileDownloader> downloader,
                                                                   std::vector<DownloadingFile> files,
                                                                   FileTransferCallbacks callbacks) {
  auto shared = std::make_shared<FileTransferCallbacks>(std::move(callbacks));
  std::vector<QCoro::Task<std::shared_ptr<FileDownloadHandle>>> starts;
  starts.reserve(files.size());
  for (const DownloadingFile& f : files) {
    FileDownloadTask task;
    task.url = QUrl(QString::fromStdString(f.request.url));
    task.destination = QString::fromStdString(f.downloadFilePath);
    task.deleteOnCancel = true;
    task.onProgress = [shared, request = f.request](qint64 received, qint64 total) {
      shared->progress(request, received, total);
    };
    task.onDone = [shared, request = f.request] { shared->done(request); };
    task.onFailed = [shared, request = f.request](FileDownloadFailure failure) {
      shared->failed(request, std::move(failure));
    };
    starts.push_back(downloader->start(std::move(task)));
  }
  std::optional<FileDownloadFailure> firstFailure;
  for (auto& start : starts) {
    try {
      std::shared_ptr<FileDownloadHandle> handle = co_await std::move(start);
      if (shared->stale()) {
        handle->cancel();
        continue;
      }
      shared->keep(std::move(handle));
    } catch (const FileDownloadFailure& failure) {
      if (!firstFailure) firstFailure = failure;
    }
  }
  co_return firstFailure;
}

}  // namespace vorlane
