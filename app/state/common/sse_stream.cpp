#include "app/state/common/sse_stream.h"

#include <QObject>

#include <utility>

#include "app/utils/logging.h"

namespace vorlane {

namespace sse_stream {
namespace {

// How many of the clients' deliveries are under way on this thread: only outside them may a
// client be destroyed at once.
thread_local int deliveries = 0;
struct Delivering {
  Delivering() { ++deliveries; }
  ~Delivering() { --deliveries; }
  Delivering(const Delivering&) = delete;
  Delivering& operator=(const Delivering&) = delete;
};

// A deferred delete that never runs (the application quitting) is dropped with the client: a
// queued call holding it would instead be destroyed inside Qt's teardown, where the client's own
// clean-up deadlocks.
void destroyLater(std::unique_ptr<SseClient> client) {
  auto* keeper = new QObject;
  QObject::connect(keeper, &QObject::destroyed, [c = std::shared_ptr<SseClient>(std::move(client))] {});
  keeper->deleteLater();
}

}  // namespace
}  // namespace sse_stream

SseStream::SseStream(std::string loggerName) : loggerName_(loggerName), reader_(std::move(loggerName)) {}

SseStream::~SseStream() { close(); }

QUrl SseStream::url(const QUrl& base, const char* path, const std::vector<RigSubscription>& subscriptions) {
  Json list = Json::array();
  for (const auto& s : subscriptions) list.push_back(s.toJson());
  QUrl url(base.toString(QUrl::StripTrailingSlash) + QString::fromLatin1(path));
  // One query component: "&", "+", "=", "%" and "#" inside a filter or a token stay its own.
  const QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdString(list.dump()));
  url.setQuery(QStringLiteral("subscriptions=") + QString::fromLatin1(encoded), QUrl::StrictMode);
  return url;
}

void SseStream::open(std::unique_ptr<SseClient> client, const QUrl& base, const QUrl& url, Handlers handlers) {
  reader_.newConnection();
  client_ = std::move(client);
  Logger::get(loggerName_)
      .finer("starting sse subscription serverUrl=" +
             base.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                 .toString()
                 .toStdString());
  auto shared = std::make_shared<Handlers>(std::move(handlers));
  client_->subscribe(url, {{"Accept", "text/event-stream"}, {"Cache-Control", "no-cache"}},
                     {[this, shared](const SseBlock& block) {
                        const sse_stream::Delivering delivering;
                        if (!shared->live()) return;
                        if (block.event.empty()) {
                          Logger::get(loggerName_).finest("sse heartbeat received");
                          shared->heartbeat();
                          return;
                        }
                        if (const std::optional<SSEEvent> event = reader_.read(block)) shared->event(*event);
                      },
                      [shared](const SseError& error) {
                        const sse_stream::Delivering delivering;
                        if (shared->live()) shared->failed(error);
                      }});
}

void SseStream::drop() {
  if (client_) client_->unsubscribe();
  client_.reset();
}

void SseStream::close() {
  if (!client_) return;
  client_->unsubscribe();
  if (sse_stream::deliveries == 0) {
    // Outside its callbacks the client goes now, and its network thread with it: a client left
    // for a later turn that never comes (the run's end) keeps that thread running into the exit.
    client_.reset();
  } else {
    sse_stream::destroyLater(std::move(client_));
  }
}

void SseStream::closeLater() {
  if (!client_) return;
  client_->unsubscribe();
  sse_stream::destroyLater(std::move(client_));
}

}  // namespace vorlane
