#pragma once

// Streams one remote file into a local file, with progress, an end report and cancel. The body
// goes to disk as it arrives, so a file of any size costs no more memory than a read buffer. A
// transfer that fails after it began (an error status, a dropped connection, a body shorter than
// its announced length, a disk error) deletes what it wrote and reports the failure; a cancelled
// transfer reports nothing more.

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "app/data_models/common/file_download_failure.h"

class QNetworkAccessManager;

namespace vorlane {

class FileDownloadHandle {
 public:
  virtual ~FileDownloadHandle() = default;
  // Stops the transfer, whether or not its answer has begun; with delete-on-cancel its file is
  // removed, finished or not. No report follows. Dropping the last handle of an unfinished
  // transfer cancels it.
  virtual void cancel() = 0;
  // Completes once the answer has begun with a success status, or at a cancel; raises
  // FileDownloadFailure when the request failed before that (no file is left behind). The handle
  // must be kept while this is awaited.
  virtual QCoro::Task<> begun() = 0;
};

struct FileDownloadTask {
  QUrl url;
  QString destination;
  bool deleteOnCancel = true;
  // Bytes received so far and the announced total (-1 when the answer gives no length).
  std::function<void(qint64 received, qint64 total)> onProgress;
  // The whole body is in the destination file.
  std::function<void()> onDone;
  // The transfer failed after it began; the destination file is gone.
  std::function<void(FileDownloadFailure failure)> onFailed;
};

class FileDownloader {
 public:
  virtual ~FileDownloader() = default;
  // Sends the request; the handle comes at once, so that a transfer can be stopped before its
  // answer begins.
  virtual std::shared_ptr<FileDownloadHandle> start(FileDownloadTask task) = 0;
};

class QtFileDownloader final : public FileDownloader {
 public:
  // A transfer that receives nothing for this long fails.
  explicit QtFileDownloader(int stallTimeoutMs = 60'000);
  ~QtFileDownloader() override;

  std::shared_ptr<FileDownloadHandle> start(FileDownloadTask task) override;

 private:
  std::unique_ptr<QNetworkAccessManager> network_;
  int stallTimeoutMs_;
};

}  // namespace vorlane
