#include "app/platform/file_downloader.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <coroutine>
#include <optional>
#include <string>
#include <utility>

#include "app/utils/async.h"
#include "app/utils/path_helpers.h"
#include "app/utils/url_helpers.h"

namespace vorlane {

namespace {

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

  std::string where() const { return UrlHelpers::redactQuery(task_.url.toString().toStdString()); }

  void onHead() {
    if (begun_ || ended_ || !reply_) return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    const int code = status.toInt();
    if (code >= 300 && code < 400) return;  // followed by the manager
    if (code < 200 || code >= 300) {
      fail(FileDownloadFailure::downloadFailure(
          "Download failed with status code: " + std::to_string(code) + " at " + where(), code));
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
    if (file_.write(bytes) != bytes.size()) {
      failToWrite();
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
      fail(FileDownloadFailure::downloadFailure("The download timed out: nothing arrived for " + wait + " at " +
                                                where()));
      return;
    }
    if (reply_->error() != QNetworkReply::NoError) {
      const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply_->error());
      fail(FileDownloadFailure::downloadFailure(std::string("Download failed (") + (name ? name : "network error") +
                                                ") at " + where()));
      return;
    }
    if (!begun_) {
      fail(FileDownloadFailure::downloadFailure("Download failed without an answer at " + where()));
      return;
    }
    drain();
    if (ended_) return;
    if (expectedBytes_ >= 0 && written_ != expectedBytes_) {
      fail(FileDownloadFailure::downloadFailure("Download cut after " + std::to_string(written_) + " of " +
                                                std::to_string(expectedBytes_) + " bytes at " + where()));
      return;
    }
    if (!file_.flush()) {
      failToWrite();
      return;
    }
    file_.close();
    ended_ = true;
    stopReply();
    if (task_.onDone) guardedCall("file download done", [&] { task_.onDone(); });
  }

  // The file could not be written: a full disk says so.
  void failToWrite() {
    if (file_.error() == QFileDevice::ResourceError) {
      const std::string folder = QFileInfo(task_.destination).absolutePath().toStdString();
      fail(FileDownloadFailure::unknown(noSpaceLeftText(folder) + ": cannot write the download of " + where()));
      return;
    }
    fail(FileDownloadFailure::unknown("Could not write the download file of " + where()));
  }

  void fail(FileDownloadFailure failure) {
    if (ended_) return;
    ended_ = true;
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
