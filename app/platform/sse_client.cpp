#include "app/platform/sse_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

#include "app/utils/async.h"
#include "app/utils/log_redaction.h"

namespace vorlane {

namespace sse_client {
namespace {
// How many of a reply's signals are being handled on this thread: only outside them may a client's
// network, and the reply it owns, be deleted at once.
thread_local int inReplySignal = 0;
struct InReplySignal {
  InReplySignal() { ++inReplySignal; }
  ~InReplySignal() { --inReplySignal; }
  InReplySignal(const InReplySignal&) = delete;
  InReplySignal& operator=(const InReplySignal&) = delete;
};
}  // namespace
}  // namespace sse_client

std::string sseLogAddress(const QUrl& url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString().toStdString();
}

std::string sseLogText(std::string_view text) {
  // From a scheme's "://" to the first "?" or "#" is kept; from there to the next blank goes (a
  // decoded query holds quotes, braces and colons, but the compact JSON and the tokens no blank).
  static const QRegularExpression address(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://[^\s?#]*)[?#]\S*)"));
  QString out = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  out.replace(address, QStringLiteral("\\1"));
  return out.toStdString();
}

// One subscription: its reply, parser and handlers. Ends (and says nothing more) after its first
// error or once unsubscribed.
struct QtSseClient::Run {
  QPointer<QNetworkReply> reply;
  std::unique_ptr<QObject> context = std::make_unique<QObject>();  // our connections to the reply
  SseParser parser;
  Handlers handlers;
  QUrl url;
  bool headSeen = false;
  bool over = false;

  explicit Run(std::size_t maxSize) : parser(maxSize) {}

  void stop() {
    over = true;
    // Later: stop() may run inside one of those connections.
    if (context) context.release()->deleteLater();
    if (reply) {
      // A finished reply has its error already, and Qt fails one of status 400 and up itself once
      // its body is in (already queued for a short refusal): aborting either gives it a second
      // error. Deleting the reply ends its transfer all the same.
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (!reply->isFinished() && reply->error() == QNetworkReply::NoError && status < 400) reply->abort();
      reply->deleteLater();
    }
  }

  void fail(SseErrorKind kind, std::string message, int status = 0) {
    if (over) return;
    stop();
    // Qt names the whole address in its texts: the query goes.
    QString text = QString::fromStdString(message);
    text.replace(url.toString(), QString::fromStdString(sseLogAddress(url)));
    text.replace(QString::fromUtf8(url.toEncoded()), QString::fromStdString(sseLogAddress(url)));
    auto onError = handlers.onError;
    const std::string shown = redactForLog(sseLogText(text.toStdString()));
    if (onError) guardedCall("sse error handler", [&] { onError(SseError{kind, shown, status}); });
  }

  void readAvailable() {
    if (over || !reply) return;
    const QByteArray bytes = reply->readAll();
    SseParser::Result parsed = parser.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    for (const SseBlock& block : parsed.blocks) {
      if (over) return;  // a handler unsubscribed
      auto onBlock = handlers.onBlock;
      if (onBlock) guardedCall("sse block handler", [&] { onBlock(block); });
    }
    if (parsed.error && !over) fail(SseErrorKind::Oversized, *parsed.error);
  }

  bool checkHead() {
    if (headSeen || !reply) return true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return true;
    headSeen = true;
    if (status.toInt() != 200) {
      fail(SseErrorKind::BadStatus, "bad status code " + std::to_string(status.toInt()) + " from SSE provider",
           status.toInt());
      return false;
    }
    return true;
  }
};

namespace {

QCoro::Task<> sseHeadTimeout(std::shared_ptr<Delay> delay, std::weak_ptr<QtSseClient::Run> weak) {
  co_await delay->wait(std::chrono::duration_cast<Duration>(QtSseClient::kHeadTimeout));
  auto run = weak.lock();
  if (!run || run->over || run->headSeen) co_return;
  run->fail(SseErrorKind::HeadTimeout, "no response from SSE provider within 5 s");
}

}  // namespace

QtSseClient::QtSseClient(std::shared_ptr<Delay> delay, std::size_t maxSize)
    : delay_(std::move(delay)), maxSize_(maxSize), network_(std::make_unique<QNetworkAccessManager>()) {}

QtSseClient::~QtSseClient() {
  unsubscribe();
  // From inside one of its reply's signals the network goes on a later turn; otherwise now, and its
  // thread with it: a later turn may never come (the run's end), and that thread would run on into
  // the program's exit.
  if (sse_client::inReplySignal > 0) {
    network_.release()->deleteLater();
  } else {
    network_.reset();
  }
}

void QtSseClient::unsubscribe() {
  if (run_) run_->stop();
  run_.reset();
}

void QtSseClient::subscribe(const QUrl& url, const Headers& headers, Handlers handlers) {
  unsubscribe();
  auto run = std::make_shared<Run>(maxSize_);
  run->handlers = std::move(handlers);
  run->url = url;
  QNetworkRequest request(url);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setTransferTimeout(0);
  QNetworkReply* reply = network_->get(request);
  run->reply = reply;
  std::weak_ptr<Run> weak = run;
  QObject::connect(reply, &QNetworkReply::metaDataChanged, run->context.get(), [weak] {
    const sse_client::InReplySignal inSignal;
    if (auto r = weak.lock()) r->checkHead();
  });
  QObject::connect(reply, &QIODevice::readyRead, run->context.get(), [weak] {
    const sse_client::InReplySignal inSignal;
    auto r = weak.lock();
    if (!r || !r->checkHead()) return;
    r->readAvailable();
  });
  QObject::connect(reply, &QNetworkReply::finished, run->context.get(), [weak] {
    const sse_client::InReplySignal inSignal;
    auto r = weak.lock();
    if (!r || r->over || !r->reply) return;
    if (!r->checkHead()) return;
    r->readAvailable();
    if (r->over) return;
    if (r->reply->error() != QNetworkReply::NoError) {
      r->fail(SseErrorKind::Network, r->reply->errorString().toStdString());
    } else {
      r->fail(SseErrorKind::Ended, "the SSE response ended");
    }
  });
  run_ = std::move(run);
  launch(sseHeadTimeout(delay_, weak), "sse head time-out");
}

}  // namespace vorlane
