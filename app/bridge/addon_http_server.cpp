#include "app/bridge/addon_http_server.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <exception>
#include <utility>

#include "app/utils/async.h"

namespace vorlane {

namespace {

QByteArray addonReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 403: return "Forbidden";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
  }
}

QByteArray addonHeaderValue(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name, int* count) {
  QByteArray value;
  *count = 0;
  for (const auto& [k, v] : headers) {
    if (k.compare(name, Qt::CaseInsensitive) == 0) {
      ++*count;
      value = v.trimmed();
    }
  }
  return value;
}

}  // namespace

AddonHttpReply AddonHttpReply::text(int status, const QByteArray& utf8) {
  return {status, "text/plain; charset=utf-8", utf8};
}

AddonHttpReply AddonHttpReply::json(const QByteArray& utf8) {
  return {200, "application/json; charset=utf-8", utf8};
}

std::optional<AddonRefusal> refusalOf(const QList<QPair<QByteArray, QByteArray>>& headers, quint16 port) {
  int origins = 0;
  addonHeaderValue(headers, "Origin", &origins);
  if (origins > 0) return AddonRefusal{403, "a browser's Origin header"};
  int hosts = 0;
  const QByteArray host = addonHeaderValue(headers, "Host", &hosts).toLower();
  const QByteArray suffix = ":" + QByteArray::number(port);
  if (hosts != 1 || (host != "127.0.0.1" + suffix && host != "localhost" + suffix)) {
    return AddonRefusal{403, "a Host header other than the endpoint's"};
  }
  return std::nullopt;
}

// One reply of a connection, in the order its request came.
struct AddonPendingReply {
  std::optional<AddonHttpReply> reply;
  bool closeAfter = false;
  QPointer<class AddonConnection> connection;
  void send(AddonHttpReply r);
};

// What the endpoint keeps of one connection: the guard that watches the bytes before the HTTP
// reader takes them, and the replies not yet written.
class AddonConnection final : public QObject {
 public:
  AddonConnection(QTcpSocket* socket, std::shared_ptr<const AddonHttpServer::RefusalSink> onRefused)
      : QObject(socket), socket_(socket), onRefused_(std::move(onRefused)) {
    // Connected before the HTTP reader is: this sees every chunk first.
    connect(socket, &QIODevice::readyRead, this, [this] { watch(); });
  }

  static AddonConnection* of(QTcpSocket* socket) {
    for (QObject* child : socket->children()) {
      if (auto* c = dynamic_cast<AddonConnection*>(child)) return c;
    }
    return nullptr;
  }

  std::shared_ptr<AddonPendingReply> enqueue(bool closeAfter) {
    auto slot = std::make_shared<AddonPendingReply>();
    slot->closeAfter = closeAfter;
    slot->connection = this;
    queue_.push_back(slot);
    return slot;
  }

  void refused(const AddonRefusal& refusal) const {
    if (onRefused_ && *onRefused_) (*onRefused_)(refusal);
  }

  // A whole request reached the handler: a body of unknown length has ended.
  void requestDone() {
    if (phase_ == Phase::UnsizedBody) startHeader();
  }

  void flush() {
    while (!queue_.empty() && queue_.front()->reply) {
      const std::shared_ptr<AddonPendingReply> slot = queue_.front();
      queue_.pop_front();
      if (closed_) continue;
      const AddonHttpReply& r = *slot->reply;
      QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + addonReasonPhrase(r.status) + "\r\n";
      head += "Content-Type: " + r.contentType + "\r\n";
      head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
      if (slot->closeAfter) head += "Connection: close\r\n";
      head += "\r\n";
      // A large body goes to the socket's buffer as it is, not copied behind the head.
      if (r.body.size() < kJoinedBodyBytes) {
        socket_->write(head + r.body);
      } else {
        socket_->write(head);
        socket_->write(r.body);
      }
      if (slot->closeAfter) {
        closed_ = true;
        socket_->disconnectFromHost();
      }
    }
  }

 private:
  enum class Phase { Header, SizedBody, UnsizedBody };

  void startHeader() {
    phase_ = Phase::Header;
    head_.clear();
    bodyLeft_ = 0;
    bodySeen_ = 0;
  }

  void watch() {
    if (refused_) {
      socket_->readAll();
      return;
    }
    const QByteArray chunk = socket_->peek(socket_->bytesAvailable());
    qsizetype at = 0;
    while (at < chunk.size()) {
      if (phase_ == Phase::Header) {
        const qsizetype before = head_.size();
        if (before < kHeadLimit) head_ += chunk.mid(at, kHeadLimit - before);
        const qsizetype end = head_.indexOf("\r\n\r\n");
        if (end < 0) {
          at = chunk.size();
          break;
        }
        at += end + 4 - before;
        readHead(head_.left(end));
        if (phase_ == Phase::Header) head_.clear();
        if (refused_) return;
      } else if (phase_ == Phase::SizedBody) {
        const qint64 take = std::min<qint64>(bodyLeft_, chunk.size() - at);
        bodyLeft_ -= take;
        at += take;
        if (bodyLeft_ == 0) startHeader();
      } else {
        bodySeen_ += chunk.size() - at;
        at = chunk.size();
        if (bodySeen_ > AddonHttpServer::kMaxBodyBytes) return refuse();
      }
    }
  }

  void readHead(const QByteArray& head) {
    qint64 length = 0;
    bool chunked = false;
    for (const QByteArray& line : head.split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon < 0) continue;
      const QByteArray name = line.left(colon).trimmed();
      const QByteArray value = line.mid(colon + 1).trimmed();
      if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        // A length too large to read as a number is too large to take.
        if (!ok || n < 0) length = value.isEmpty() ? length : AddonHttpServer::kMaxBodyBytes + 1;
        else length = std::max(length, n);
      } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
        chunked = chunked || value.toLower().contains("chunked");
      }
    }
    if (length > AddonHttpServer::kMaxBodyBytes) return refuse();
    head_.clear();
    if (chunked) {
      phase_ = Phase::UnsizedBody;
      bodySeen_ = 0;
    } else if (length > 0) {
      phase_ = Phase::SizedBody;
      bodyLeft_ = length;
    } else {
      phase_ = Phase::Header;
    }
  }

  // Answers 413 without letting the HTTP reader buffer the body, and closes.
  void refuse() {
    refused_ = true;
    QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
    connect(socket_, &QIODevice::readyRead, this, [this] { socket_->readAll(); });
    if (socket_->isTransactionStarted()) socket_->commitTransaction();
    socket_->readAll();
    enqueue(true)->send(AddonHttpReply::text(413, "Payload Too Large"));
    refused(AddonRefusal{413, "a body over 1 MiB"});
  }

  static constexpr qsizetype kHeadLimit = 96 * 1024;
  // Qt keeps a written byte array of at least a ring buffer chunk (4 KiB) by reference.
  static constexpr qsizetype kJoinedBodyBytes = 4096;

  QTcpSocket* socket_;
  std::shared_ptr<const AddonHttpServer::RefusalSink> onRefused_;
  std::deque<std::shared_ptr<AddonPendingReply>> queue_;
  Phase phase_ = Phase::Header;
  QByteArray head_;
  qint64 bodyLeft_ = 0;
  qint64 bodySeen_ = 0;
  bool refused_ = false;
  bool closed_ = false;
};

void AddonPendingReply::send(AddonHttpReply r) {
  reply = std::move(r);
  if (connection) connection->flush();
}

namespace {

// Hands each connection to its guard before the HTTP reader sees it.
class GuardedTcpServer final : public QTcpServer {
 public:
  GuardedTcpServer(std::shared_ptr<const AddonHttpServer::RefusalSink> onRefused, std::function<void()> beforeFirst, QObject* parent)
      : QTcpServer(parent), onRefused_(std::move(onRefused)), beforeFirst_(std::move(beforeFirst)) {}

 protected:
  void incomingConnection(qintptr descriptor) override {
    // The reader is bound before the connection is pending, so that it takes this one too.
    if (beforeFirst_) std::exchange(beforeFirst_, nullptr)();
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    // A reply's head and a large body are two writes: the body's must not wait for the peer to
    // acknowledge the head.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    new AddonConnection(socket, onRefused_);
    addPendingConnection(socket);
  }

 private:
  std::shared_ptr<const AddonHttpServer::RefusalSink> onRefused_;
  std::function<void()> beforeFirst_;
};

}  // namespace

// Qt's HTTP reader, which reads the requests of the connections and hands each to the server.
class AddonHttpReader final : public QAbstractHttpServer {
 public:
  explicit AddonHttpReader(AddonHttpServer* server) : server_(server) {}

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    server_->handleRequest(request, socket);
    return true;
  }
  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

 private:
  AddonHttpServer* server_;
};

AddonHttpServer::AddonHttpServer(Handler handler, RefusalSink onRefused, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), onRefused_(std::make_shared<const RefusalSink>(std::move(onRefused))) {}

// The listener, a child, goes before the reader that reads its connections.
AddonHttpServer::~AddonHttpServer() { delete tcp_; }

std::optional<AddonHttpServer::ListenFailure> AddonHttpServer::listenOn(quint16 port) {
  auto* tcp = new GuardedTcpServer(onRefused_, [this] { ensureReader(); }, this);
  if (!tcp->listen(QHostAddress::LocalHost, port)) {
    ListenFailure failure{tcp->serverError(), tcp->errorString()};
    delete tcp;
    return failure;
  }
  port_ = tcp->serverPort();
  tcp_ = tcp;
  return std::nullopt;
}

void AddonHttpServer::ensureReader() {
  if (!reader_) reader_ = std::make_unique<AddonHttpReader>(this);
  if (tcp_) reader_->bind(tcp_);
}

void AddonHttpServer::close() {
  if (tcp_) tcp_->close();
}

void AddonHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  AddonConnection* connection = AddonConnection::of(socket);
  if (!connection) return;
  connection->requestDone();
  const auto headers = request.headers();
  int closes = 0;
  const bool closeAfter = addonHeaderValue(headers, "Connection", &closes).toLower() == "close";
  if (const auto refusal = refusalOf(headers, port_)) {
    connection->enqueue(true)->send(AddonHttpReply::text(refusal->status, addonReasonPhrase(refusal->status)));
    connection->refused(*refusal);
    return;
  }
  AddonHttpRequest r;
  r.method = QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(static_cast<int>(request.method())));
  r.path = request.url().path();
  r.body = request.body();
  launch(serve(handler_, std::move(r), connection->enqueue(closeAfter)), "addon_http_server");
}

QCoro::Task<> AddonHttpServer::serve(Handler handler, AddonHttpRequest request, std::shared_ptr<AddonPendingReply> slot) {
  AddonHttpReply reply;
  try {
    reply = co_await handler(std::move(request));
  } catch (...) {
    reportUncaught(std::current_exception(), "addon_http_server");
    reply = AddonHttpReply::text(500, "Internal Server Error");
  }
  slot->send(std::move(reply));
}

}  // namespace vorlane

#include "moc_addon_http_server.cpp"
