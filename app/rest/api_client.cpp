#include "app/rest/api_client.h"

#include <QIODevice>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>

#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "app/utils/outside_json.h"
#include "app/utils/qt_awaits.h"

namespace vorlane {

namespace api_client {
namespace {

Logger& log() { return Logger::get("api_client"); }

struct ApiReplyDeleter {
  void operator()(QNetworkReply* reply) const {
    if (reply) reply->deleteLater();
  }
};

bool isJsonContentType(const QString& contentType) {
  const QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
  return mime == QLatin1String("application/json") || mime.endsWith(QLatin1String("+json"));
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

TransportError transportErrorOf(const QNetworkReply& reply, bool requestSent) {
  TransportError error;
  error.requestSent = requestSent;
  switch (reply.error()) {
    // No connection was made: nothing can have reached the service.
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
      error.requestSent = false;
      [[fallthrough]];
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
      error.kind = TransportError::Kind::Connection;
      error.message = rest_texts::kNoConnection;
      return error;
    case QNetworkReply::TimeoutError:
      error.kind = requestSent ? TransportError::Kind::ReceiveTimeout : TransportError::Kind::ConnectTimeout;
      error.message = rest_texts::kTimeout;
      return error;
    case QNetworkReply::SslHandshakeFailedError:
      error.kind = TransportError::Kind::BadCertificate;
      break;
    case QNetworkReply::OperationCanceledError:
      error.kind = TransportError::Kind::Cancel;
      break;
    default:
      error.kind = TransportError::Kind::Other;
  }
  error.message = redactForLog(reply.errorString().toStdString());
  return error;
}

// A request body that can be read once only. Qt sends a request again by itself when its
// connection closes before the reply; a command must not go out twice unasked, so it fails then.
class OneShotBody final : public QIODevice {
 public:
  explicit OneShotBody(QByteArray bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return bytes_.size() - at_ + QIODevice::bytesAvailable(); }
  bool atEnd() const override { return at_ >= bytes_.size() && QIODevice::bytesAvailable() == 0; }
  bool reset() override { return false; }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const qint64 n = std::min<qint64>(max, bytes_.size() - at_);
    if (n <= 0) return at_ >= bytes_.size() ? -1 : 0;
    std::memcpy(data, bytes_.constData() + at_, static_cast<size_t>(n));
    at_ += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray bytes_;
  qint64 at_ = 0;
};

}  // namespace
}  // namespace api_client

struct ApiClient::Attempt {
  std::optional<RestReply> reply;  // set on success
  AttemptFailure failure;
  std::optional<Json> data;  // the body of a failed reply
  QString reasonPhrase;
  bool authorized = false;  // it carried an ID token
};

ApiClient::ApiClient(ApiClientOptions options)
    : options_(std::move(options)),
      network_(std::make_unique<QNetworkAccessManager>()),
      commandNetwork_(std::make_unique<QNetworkAccessManager>()) {
  if (!options_.delay) options_.delay = std::make_shared<TimerDelay>();
}

ApiClient::~ApiClient() = default;

QUrl ApiClient::requestUrl(const QString& path) const {
  QUrl url(options_.baseUrl.toString(QUrl::StripTrailingSlash) + path);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("correlation_id"), options_.correlationId);
  url.setQuery(query);
  return url;
}

QCoro::Task<RestReply> ApiClient::post(QString path, std::optional<Json> data, RequestKind kind) {
  const QUrl url = requestUrl(path);
  const QByteArray body = data ? QByteArray::fromStdString(data->dump()) : QByteArray();
  bool renewed = false;
  for (int attempt = 0;; ++attempt) {
    const std::optional<QString> token = co_await idToken(false);
    Attempt result = co_await sendOnce(url, body, kind, token);
    if (!result.reply && result.failure.status == 401 && result.authorized && !renewed) {
      // A token that looks fresh here may not be to the service (a clock off, a revoked token):
      // one new token, and the call once more. A refused call did nothing, so a command may go too.
      renewed = true;
      api_client::log().info("the service refused the ID token of " + path.toStdString() + ": renewing it");
      const std::optional<QString> fresh = co_await idToken(true);
      if (fresh && !fresh->isEmpty() && *fresh != *token) result = co_await sendOnce(url, body, kind, fresh);
    }
    if (result.reply) co_return RestReply(*result.reply);
    const int next = attempt + 1;
    if (CustomRetryEvaluator::evaluate(result.failure, kind, next)) {
      api_client::log().info("retrying " + path.toStdString() + " (attempt " + std::to_string(next) + ")");
      co_await options_.delay->wait(std::chrono::duration_cast<Duration>(CustomRetryEvaluator::delayBefore(next)));
      continue;
    }
    const AttemptFailure& failure = result.failure;
    if (failure.error && !failure.status) {
      throw ApiException(failure.error->message, 0, std::nullopt, failure.error);
    }
    const int status = failure.status.value_or(0);
    if (failure.error) throw ApiException(failure.error->message, status, std::move(result.data), std::nullopt);
    const std::string reason =
        result.reasonPhrase.isEmpty() ? std::string("Unknown error") : result.reasonPhrase.toStdString();
    throw ApiException(reason + " (" + std::to_string(status) + ")", status, std::move(result.data), std::nullopt);
  }
}

QCoro::Task<std::optional<QString>> ApiClient::idToken(bool forceRefresh) {
  if (!options_.tokenSource) co_return std::nullopt;
  try {
    co_return co_await options_.tokenSource->idToken(forceRefresh);
  } catch (const std::exception& e) {
    // Without a token the service refuses the call, which says more than this failure would.
    api_client::log().warning(redactForLog(std::string("no ID token: ") + e.what()));
  }
  co_return std::nullopt;
}

QCoro::Task<ApiClient::Attempt> ApiClient::sendOnce(QUrl url, QByteArray body, RequestKind kind,
                                                    std::optional<QString> token) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
  // The token is for the service's own host only.
  const bool authorized = token && !token->isEmpty() && api_client::sameOrigin(url, options_.baseUrl);
  if (authorized) request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
  // A redirect would carry the token and the body to an address nobody checked.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

  std::unique_ptr<QNetworkReply, api_client::ApiReplyDeleter> reply;
  if (kind == RequestKind::Command) {
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // Commands never meet a kept-alive connection the service may have closed meanwhile: that
    // would fail them, where Qt would have sent them again unasked.
    request.setRawHeader("Connection", "close");
    auto device = std::make_unique<api_client::OneShotBody>(body);
    reply.reset(commandNetwork_->post(request, device.get()));
    device.release()->setParent(reply.get());
  } else {
    reply.reset(network_->post(request, body));
  }

  // Receiver of the connections below: they end with this frame, never outliving what they use.
  QObject context;
  // The reply tells when a request has gone out only when it has a body; an empty one gives no
  // sign, so its connection and reply waits run as one wait of the reply's length (adding them
  // would double it) and its failures count as after sending.
  const bool observable = !body.isEmpty();
  enum class Phase { Connecting, Sending, Receiving } phase = Phase::Connecting;
  bool requestLeft = !observable;
  std::optional<TransportError::Kind> timedOut;
  QTimer timer;
  // A coarse timer may fire up to 5 % early: a limit is a minimum.
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  const auto arm = [&](Phase next, std::chrono::milliseconds span) {
    phase = next;
    timer.start(span);
  };
  QObject::connect(&timer, &QTimer::timeout, &context, [&] {
    if (reply->isFinished()) return;
    if (!observable) {
      timedOut = TransportError::Kind::ReceiveTimeout;
    } else {
      timedOut = phase == Phase::Connecting ? TransportError::Kind::ConnectTimeout
                 : phase == Phase::Sending  ? TransportError::Kind::SendTimeout
                                            : TransportError::Kind::ReceiveTimeout;
    }
    // Not from inside the timer's own signal: the reply's end resumes this frame, which owns it.
    QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
  });
  QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &context, [&](qint64 sent, qint64) {
    if (sent <= 0) return;
    requestLeft = true;
    if (phase == Phase::Connecting) arm(Phase::Sending, options_.timeouts.send);
  });
  QObject::connect(reply.get(), &QNetworkReply::requestSent, &context, [&] {
    requestLeft = true;
    arm(Phase::Receiving, options_.timeouts.receive);
  });
  const auto replyMoved = [&] {
    if (timer.isActive()) arm(Phase::Receiving, options_.timeouts.receive);
  };
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &context, replyMoved);
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &context, replyMoved);
  arm(Phase::Connecting, observable ? options_.timeouts.connect : options_.timeouts.receive);

  co_await replyFinished(reply.get());
  timer.stop();

  Attempt out;
  out.authorized = authorized;
  if (timedOut && reply->error() == QNetworkReply::OperationCanceledError) {
    out.failure.error = TransportError{*timedOut, rest_texts::kTimeout, requestLeft};
    co_return out;
  }
  const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!statusAttribute.isValid()) {
    out.failure.error = api_client::transportErrorOf(*reply, requestLeft);
    co_return out;
  }

  const int status = statusAttribute.toInt();
  const QByteArray bytes = reply->readAll();
  const bool success = status >= 200 && status <= 299;
  std::optional<Json> decoded;
  if (!bytes.isEmpty()) {
    if (api_client::isJsonContentType(reply->header(QNetworkRequest::ContentTypeHeader).toString())) {
      Json parsed = json::parseOrDiscarded(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      if (!parsed.is_discarded()) {
        decoded = std::move(parsed);
      } else if (success) {
        // The transport worked; sending again would get the same bytes.
        out.failure.status = status;
        out.failure.error =
            TransportError{TransportError::Kind::DataFormat, "FormatException: reply is not valid JSON", true};
        out.data = Json(bytes.toStdString());
        co_return out;
      } else {
        decoded = Json(bytes.toStdString());
      }
    } else {
      decoded = Json(bytes.toStdString());
    }
  }
  if (success) {
    out.reply = RestReply{status, std::move(decoded)};
    co_return out;
  }
  out.failure.status = status;
  out.data = std::move(decoded);
  out.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  co_return out;
}

QCoro::Task<Json> ApiClient::postForJsonObject(QString path, RequestKind kind) {
  const RestReply reply = co_await post(std::move(path), std::nullopt, kind);
  const Json body = reply.body ? *reply.body : Json();
  json::requireObject(body, "JSON object");
  co_return Json(body);
}

ApiException ApiClient::conversionFailure(const std::string& typeName, const RestReply& reply,
                                          const std::string& what) {
  api_client::log().severe(redactForLog("converting the reply to " + typeName + " failed: " + what));
  return ApiException(rest_texts::kFailedToConvert + typeName, reply.status, reply.body, std::nullopt);
}

}  // namespace vorlane
