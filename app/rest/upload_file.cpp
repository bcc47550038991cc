/*
 * Uploads one file as a multipart form in a single coroutine. It checks the fields, the address
 * and the abort flag first, then builds the form and posts it. While it waits for the reply,
 * signal handlers and the abort hook only set flags and end the reply; the code after the wait
 * turns those flags into the right exception. The order of these tests matters, because an abort,
 * a connect time-out and a stalled transfer all end the reply in a similar way.
 */
#include "app/rest/upload_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

#include "app/constants/service_config.h"
#include "app/data_models/common/backend_error_message.h"
#include "app/utils/async.h"
#include "app/utils/json.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"
#include "app/utils/qt_awaits.h"
#include "app/utils/url_helpers.h"

namespace vorlane {

namespace {

// Strings go out without JSON quotes, other values as their JSON text: "abc" becomes abc, 5 stays
// 5 and true stays true.
QByteArray fieldText(const Json& value) {
  if (value.is_string()) return QByteArray::fromStdString(value.get_ref<const std::string&>());
  return QByteArray::fromStdString(value.dump());
}

// Errors outside this list, such as a failed TLS handshake, end as the plain "Upload failed".
bool isConnectionError(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
      return true;
    default:
      return false;
  }
}

// Deletion waits for the event loop, since a reply must not be destroyed while one of its own
// signals is being delivered.
struct ReplyDeleter {
  void operator()(QNetworkReply* reply) const {
    if (reply) reply->deleteLater();
  }
};

}  // namespace

// A raw quote would end the value early and a raw CR or LF would break the header line. A file
// named a"b.png gives "a%22b.png"; other bytes, the percent sign included, stay as they are in
// UTF-8.
QByteArray formDataQuoted(const QString& value) {
  QByteArray out = "\"";
  for (const char c : value.toUtf8()) {
    switch (c) {
      case '"':
        out += "%22";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      default:
        out += c;
    }
  }
  return out + '"';
}

QCoro::Task<UploadResponse> uploadFile(QString url, std::string fieldsJson, QString filePath,
                                       std::function<void(double)> onProgress, UploadOptions options) {
  const Json fields = json::parse(fieldsJson, "UploadParams");
  json::requireObject(fields, "UploadParams");

  const QUrl target(url);
  if (!options.services.isAllowedServerUrl(target)) {
    throw UploadError("Upload address not allowed: " + UrlHelpers::redactQuery(url.toStdString()));
  }

  // An abort made before the hook is set leaves only its flag, so it is caught here. There is no
  // `co_await` between this test and `setHook`, so the coroutine does not yield in between.
  if (options.abort && options.abort->aborted()) throw UploadAborted();

  auto file = std::make_unique<QFile>(filePath);
  if (!file->open(QIODevice::ReadOnly)) {
    throw FileSystemError("Cannot open file " + filePath.toStdString() + ": " + file->errorString().toStdString());
  }

  auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
  for (const auto& [key, value] : fields.items()) {
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=" + formDataQuoted(QString::fromStdString(key)));
    part.setBody(fieldText(value));
    multipart->append(part);
  }
  QHttpPart filePart;
  filePart.setRawHeader("Content-Disposition",
                        "form-data; name=\"file\"; filename=" + formDataQuoted(QFileInfo(filePath).fileName()));
  filePart.setRawHeader("Content-Type", "application/octet-stream");
  // The part reads the file as the body streams; it is never held in memory.
  filePart.setBodyDevice(file.get());
  // Ownership forms a chain: the reply will own the multipart, which owns the file, so the device
  // stays open for as long as the reply may read from it.
  file.release()->setParent(multipart.get());
  multipart->append(filePart);

  // Declared before `reply`, so it is destroyed after it and the manager is still alive when
  // ReplyDeleter runs.
  std::unique_ptr<QNetworkAccessManager> ownNetwork;
  QNetworkAccessManager* network = options.network;
  if (!network) {
    ownNetwork = std::make_unique<QNetworkAccessManager>();
    network = ownNetwork.get();
  }

  QNetworkRequest request(target);
  request.setTransferTimeout(static_cast<int>(options.transferTimeout.count()));
  // A redirect could lead the form to an address that was never checked.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

  std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network->post(request, multipart.get()));
  multipart.release()->setParent(reply.get());

  // Receiver of the connections below: they end with this frame, never outliving what they use.
  QObject context;
  bool connected = false;
  bool connectTimedOut = false;
  QTimer connectTimer;
  connectTimer.setSingleShot(true);
  QObject::connect(&connectTimer, &QTimer::timeout, &context, [&] {
    if (connected || reply->isFinished()) return;
    // `abort()` gives the same error code as a stalled transfer; this flag tells the two apart
    // after the wait.
    connectTimedOut = true;
    reply->abort();
  });
  const auto markConnected = [&] {
    connected = true;
    connectTimer.stop();
  };
  bool sentAll = false;
  QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &context, [&](qint64 sent, qint64 total) {
    if (sent > 0) markConnected();
    if (total > 0 && sent >= total) sentAll = true;
    // The total covers the whole form, fields and part headers included, not just the file. A
    // total that is unknown or zero reports no progress, which also avoids dividing by zero.
    if (onProgress && total > 0) onProgress(static_cast<double>(sent) / static_cast<double>(total));
  });
  QObject::connect(reply.get(), &QNetworkReply::requestSent, &context, markConnected);
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &context, markConnected);
  connectTimer.start(options.connectTimeout);

  bool aborted = false;
  const std::shared_ptr<UploadAbort> abortHandle = options.abort;
  if (abortHandle) {
    abortHandle->setHook([&] {
      aborted = true;
      // Later, so that the caller of abort() is not re-entered by this upload's end.
      QMetaObject::invokeMethod(
          &context,
          [&] {
            if (!reply->isFinished()) reply->abort();
          },
          Qt::QueuedConnection);
    });
  }
  // The hook refers to locals of this frame, so it must be emptied on every way out, an exception
  // included; otherwise a later `abort()` would reach dead variables.
  struct HookReset {
    UploadAbort* handle;
    ~HookReset() {
      if (handle) handle->setHook({});
    }
  } hookReset{abortHandle.get()};

  co_await replyFinished(reply.get());
  // An abort or a time-out ends the reply from inside a call on `context` or `connectTimer`: the
  // frame that owns them must not end before that call has returned.
  co_await nextLoopTurn();
  connectTimer.stop();
  if (abortHandle) abortHandle->setHook({});
  // Tested before the status, so an abort wins even if the reply managed to finish with 204.
  if (aborted) throw UploadAborted();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (connectTimedOut) {
    throw UploadError("Connection timed out after " + std::to_string(options.connectTimeout.count()) + " ms");
  }
  // No status means that no reply came. A reply such as 403 also sets a network error in Qt, but
  // it has a status and is handled at the end.
  if (!status.isValid()) {
    // Aborts and connect time-outs have already thrown, so a cancelled reply here is put down to
    // the transfer time-out.
    if (reply->error() == QNetworkReply::OperationCanceledError) {
      throw UploadError("Upload stalled: no data moved for " + std::to_string(options.transferTimeout.count()) + " ms");
    }
    const QNetworkReply::NetworkError error = reply->error();
    Logger::get("upload_file")
        .warning(redactForLog("upload to " + target.toString().toStdString() + " failed: " + std::to_string(error) +
                              " " + reply->errorString().toStdString()));
    // A service that will not take the file (its size, most often) answers before the body is
    // in and closes the connection under it; Qt calls that "Unknown error".
    if (connected && !sentAll &&
        (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ContentReSendError ||
         error == QNetworkReply::UnknownNetworkError)) {
      throw UploadError(kUploadClosedText);
    }
    if (isConnectionError(error)) throw UploadError(error_texts::kNoConnection);
    throw UploadError("Upload failed");
  }
  const int code = status.toInt();
  // Redirects are not followed, so a 303 ends here too, as does a 200.
  if (code != 204) throw UploadStatusError(code, reply->readAll());
  co_return UploadResponse{code, reply->readAll(), reply->rawHeaderPairs()};
}

}  // namespace vorlane
