#pragma once

// Starts one streamed transfer per file of a download run: each file's progress, completion and
// failure go to the run's callbacks, and each handle goes to `keep` as its request goes out, so
// that the run's cancel stops them all, begun or not.

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data_models/common/downloading_file.h"
#include "app/data_models/common/file_download_failure.h"
#include "app/platform/file_downloader.h"
#include "app/utils/path_helpers.h"

namespace vorlane {

struct FileTransferCallbacks {
  std::function<void(const FileDownloadRequest&, qint64 received, qint64 total)> progress;
  std::function<void(const FileDownloadRequest&)> done;
  std::function<void(const FileDownloadRequest&, FileDownloadFailure)> failed;
  // True once the run's results are no longer wanted: a transfer whose answer begins after that
  // is cancelled.
  std::function<bool()> stale;
  // Takes the handle of each transfer, with its file's request, as it starts.
  std::function<void(const FileDownloadRequest&, std::shared_ptr<FileDownloadHandle>)> keep;
};

// Once every answer has begun or failed: the first failure to start, if any.
QCoro::Task<std::optional<FileDownloadFailure>> startFileTransfers(std::shared_ptr<FileDownloader> downloader,
                                                                   std::vector<DownloadingFile> files,
                                                                   FileTransferCallbacks callbacks);

// The user's text for a verified download that could not be moved into the dependencies folder:
// a full disk says so first.
std::string downloadedFileMoveError(const FileSystemError& error, const std::string& depsFolder);
// The same for a verified archive whose files do not fit on the dependencies folder's disk.
std::string downloadedArchiveNoSpaceError(const std::string& depsFolder);

}  // namespace vorlane
