#include "app/platform/file_downloader.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStorageInfo>

#include <algorithm>
#include <coroutine>
#include <optional>
#include <string>
#include <utility>

#include "app/data_models/common/backend_error_message.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"
#include "app/utils/url_helpers.h"

namespace vorlane {

namespace file_downloader {
namespace {

Logger& log() { return Logger::get("file_downloader"); }

}  // namespace
}  // namespace file_downloader

namespace {

// What a failed transfer says of a network error, without the error's name or the address.
std::string networkFailureText(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
      return error_texts::kNoConnection;
    case QNetworkReply::SslHandshakeFailedError:
      return "Download failed: the secure connection could not be made";
    default:
      return "Download failed";
  }
}

// One transfer: the reply, the file it writes, and the start's waiter until the answer begins.
class FileTransfer final : public FileDownloadHandle {
 public:
  explicit FileTransfer(FileDownloadTask task) : task_(std::move(task)), file_(task_.destination) {}
  // A transfer given up unfinished goes like a cancel; a finished file is the caller's.
  ~FileTransfer() override {
    if (!ended_) cancel();
  }

  void begin(QNetworkAccessManager& network, int stallTimeoutMs) {
    stallTimeoutMs_ = stallTimeoutMs;
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      failToWrite();
      return;
    }
    QNetworkRequest request(task_.url);
    request.setTransferTimeout(stallTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = network.get(request);
    QNetworkReply* reply = reply_;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] { onHead(); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { drain(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this](qint64 received, qint64 total) {
      if (!begun_ || ended_ || !task_.onProgress) return;
      guardedCall("file download progress", [&] { task_.onProgress(received, total); });
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this] { onFinished(); });
  }

  void cancel() override {
    if (cancelled_) return;
    cancelled_ = true;
    ended_ = true;
    stopReply();
    if (file_.isOpen()) file_.close();
    if (task_.deleteOnCancel) QFile::remove(task_.destination);
    wake();
  }

  QCoro::Task<> begun() override {
    co_await BeginAwaiter{*this};
    if (startFailure_) throw FileDownloadFailure(*startFailure_);
  }

 private:
  // The wait for the answer: done once it began, the transfer failed before that, or a cancel.
  struct BeginAwaiter {
    FileTransfer& transfer;
    bool await_ready() const noexcept { return transfer.begun_ || transfer.startFailure_ || transfer.cancelled_; }
    void await_suspend(std::coroutine_handle<> h) noexcept { transfer.waiter_ = h; }
    void await_resume() const noexcept {}
  };

  std::string cutText() const {
    return "Download cut after " + std::to_string(written_) +
           (expectedBytes_ >= 0 ? " of " + std::to_string(expectedBytes_) : std::string()) + " bytes";
  }

  std::string where() const { return UrlHelpers::redactQuery(task_.url.toString().toStdString()); }

  void onHead() {
    if (begun_ || ended_ || !reply_) return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    const int code = status.toInt();
    if (code >= 300 && code < 400) return;  // followed by the manager
    if (code < 200 || code >= 300) {
      fail(FileDownloadFailure::downloadFailure("Download failed with status code: " + std::to_string(code), code));
      return;
    }
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) expectedBytes_ = length.toLongLong();
    begun_ = true;
    wake();
  }

  void drain() {
    if (ended_ || !reply_ || !begun_) return;
    const QByteArray bytes = reply_->readAll();
    if (bytes.isEmpty()) return;
    if (const qint64 wrote = file_.write(bytes); wrote != bytes.size()) {
      failToWrite(bytes.size() - std::max<qint64>(wrote, 0));
      return;
    }
    written_ += bytes.size();
  }

  void onFinished() {
    if (ended_ || !reply_) return;
    if (!begun_) onHead();
    if (ended_) return;
    // Only the transfer time-out cancels a reply that is still ours: a stop disconnects it first.
    if (reply_->error() == QNetworkReply::OperationCanceledError || reply_->error() == QNetworkReply::TimeoutError) {
      const std::string wait = stallTimeoutMs_ % 1000 == 0 ? std::to_string(stallTimeoutMs_ / 1000) + " s"
                                                           : std::to_string(stallTimeoutMs_) + " ms";
      fail(FileDownloadFailure::downloadFailure("The download timed out: nothing arrived for " + wait));
      return;
    }
    if (reply_->error() != QNetworkReply::NoError) {
      const QNetworkReply::NetworkError error = reply_->error();
      // A connection closed under a body that had begun cut the file, whatever the network says.
      if (begun_ && error == QNetworkReply::RemoteHostClosedError) {
        drain();
        if (!ended_) fail(FileDownloadFailure::downloadFailure(cutText()), error);
        return;
      }
      fail(FileDownloadFailure::downloadFailure(networkFailureText(error)), error);
      return;
    }
    if (!begun_) {
      fail(FileDownloadFailure::downloadFailure("Download failed without an answer"));
      return;
    }
    drain();
    if (ended_) return;
    if (expectedBytes_ >= 0 && written_ != expectedBytes_) {
      fail(FileDownloadFailure::downloadFailure(cutText()));
      return;
    }
    if (!file_.flush()) {
      failToWrite(file_.bytesToWrite());
      return;
    }
    file_.close();
    ended_ = true;
    stopReply();
    if (task_.onDone) guardedCall("file download done", [&] { task_.onDone(); });
  }

  // The file could not be written: a full disk says so. A write that fell short sets no error,
  // so a disk with no room left for the rest counts as full too.
  void failToWrite(qint64 unwritten = 0) {
    const QString folder = QFileInfo(task_.destination).absolutePath();
    const QStorageInfo disk(folder);
    const bool full = file_.error() == QFileDevice::ResourceError ||
                      (unwritten > 0 && disk.isValid() && disk.bytesAvailable() < unwritten);
    if (full) {
      fail(FileDownloadFailure::unknown(noSpaceLeftText(folder.toStdString()) + ": cannot write the download"));
      return;
    }
    fail(FileDownloadFailure::unknown("Could not write the download file"));
  }

  // The failure says what happened in words a screen may show; the log adds the address and
  // the network's own name for the error.
  void fail(FileDownloadFailure failure, std::optional<QNetworkReply::NetworkError> error = std::nullopt) {
    if (ended_) return;
    ended_ = true;
    std::string line = "download of " + where() + " failed: " + failure.message();
    if (error) {
      const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(*error);
      line += " (" + std::string(name ? name : "network error") + ")";
    }
    file_downloader::log().warning(redactForLog(line));
    stopReply();
    if (file_.isOpen()) file_.close();
    QFile::remove(task_.destination);
    if (!begun_) {
      startFailure_ = std::move(failure);
      wake();
      return;
    }
    if (task_.onFailed) guardedCall("file download failure", [&] { task_.onFailed(failure); });
  }

  void stopReply() {
    if (!reply_) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    // Deleting an unfinished reply aborts it; later, so that no abort runs inside its own signal.
    reply->deleteLater();
  }

  // Resumes the wait for the answer later on the loop, not inside the reply's signal or a cancel.
  void wake() {
    if (waiter_) resumeOnNextTurn(std::exchange(waiter_, {}), resumeContext_);
  }

  FileDownloadTask task_;
  QFile file_;
  QPointer<QNetworkReply> reply_;
  // The waiter's frame reads the transfer: a resume still queued when it goes is dropped.
  QObject resumeContext_;
  std::coroutine_handle<> waiter_;
  std::optional<FileDownloadFailure> startFailure_;
  qint64 expectedBytes_ = -1;
  qint64 written_ = 0;
  int stallTimeoutMs_ = 0;
  bool begun_ = false;
  bool ended_ = false;
  bool cancelled_ = false;
};

}  // namespace

QtFileDownloader::QtFileDownloader(int stallTimeoutMs)
    : network_(std::make_unique<QNetworkAccessManager>()), stallTimeoutMs_(stallTimeoutMs) {}

QtFileDownloader::~QtFileDownloader() = default;

std::shared_ptr<FileDownloadHandle> QtFileDownloader::start(FileDownloadTask task) {
  auto transfer = std::make_shared<FileTransfer>(std::move(task));
  transfer->begin(*network_, stallTimeoutMs_);
  return transfer;
}

}  // namespace vorlane
