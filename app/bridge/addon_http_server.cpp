#include "app/bridge/addon_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <utility>
#include <vector>

#include "app/bridge/addon_http_reader.h"
#include "app/utils/async.h"
#include "app/utils/library_on_first_use.h"

namespace vorlane {

namespace {

QByteArray addonReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 403:
      return "Forbidden";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    default:
      return "Status";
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

// The length of a request head through the blank line that ends it, or -1 while it has not come.
// Read as Qt's reader reads it: lines end in LF, with or without CR before it.
qsizetype addonHeadLength(const QByteArray& head, qsizetype from) {
  for (qsizetype i = head.indexOf('\n', from); i >= 0; i = head.indexOf('\n', i + 1)) {
    if (i + 1 < head.size() && head[i + 1] == '\n') return i + 2;
    if (i + 2 < head.size() && head[i + 1] == '\r' && head[i + 2] == '\n') return i + 3;
  }
  return -1;
}

// What Qt's reader skips before a request.
bool addonSkippedBeforeRequest(char c) { return c == '\v' || c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

}  // namespace

AddonHttpServer::ConnectionCaps AddonHttpServer::connectionCapsFor(std::uint64_t descriptorLimit) {
  const int total = static_cast<int>(std::clamp<std::uint64_t>(descriptorLimit / 4, 2, 256));
  return {total, total / 2};
}

AddonHttpReply AddonHttpReply::text(int status, const QByteArray& utf8) {
  return {status, "text/plain; charset=utf-8", utf8};
}

AddonHttpReply AddonHttpReply::json(const QByteArray& utf8) { return {200, "application/json; charset=utf-8", utf8}; }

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

// The endpoint's open connections, held to their caps and time-outs.
class AddonConnectionTable {
 public:
  AddonConnectionTable(AddonHttpServer::ConnectionCaps caps, std::shared_ptr<const MonotonicClock> clock,
                       std::shared_ptr<const AddonHttpServer::RefusalSink> onRefused);

  std::chrono::microseconds now() const { return clock_->now(); }
  // Orders connections idle since the same moment of a clock that did not move.
  std::uint64_t nextOrder() { return ++order_; }
  void refused(const AddonRefusal& refusal) const {
    if (onRefused_ && *onRefused_) (*onRefused_)(refusal);
  }

  // Makes room for a new connection from `peer`, closing the longest idle one (of the peer when
  // the peer is at its cap); false when every one that could go is busy.
  bool makeRoomFor(const QHostAddress& peer);
  void add(AddonConnection* connection);
  // Closes the longest idle connection, of `peer` when one is given; false when none is idle.
  bool closeLongestIdle(const QHostAddress* peer);
  // Answers 408 to each request not sent whole in time, and closes refused connections whose peer
  // lingers.
  void sweep();

 private:
  AddonHttpServer::ConnectionCaps caps_;
  std::shared_ptr<const MonotonicClock> clock_;
  std::shared_ptr<const AddonHttpServer::RefusalSink> onRefused_;
  std::vector<QPointer<AddonConnection>> open_;
  std::uint64_t order_ = 0;
  QTimer sweeper_;
};

// What the endpoint keeps of one connection: the guard that watches the bytes before the HTTP
// reader takes them, the replies not yet written, and since when it waits for a request.
class AddonConnection final : public QObject {
 public:
  AddonConnection(QTcpSocket* socket, AddonConnectionTable& table)
      : QObject(socket), socket_(socket), table_(table), peer_(socket->peerAddress()) {
    idleSince_ = table_.now();
    order_ = table_.nextOrder();
    requestSince_ = idleSince_;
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

  void refused(const AddonRefusal& refusal) const { table_.refused(refusal); }

  // A whole request reached the handler: a body of unknown length has ended.
  void requestDone() {
    if (phase_ == Phase::UnsizedBody) {
      startHeader();
      requestSince_.reset();
    }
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
        if (refused_) linger();
        else socket_->disconnectFromHost();
      }
      if (queue_.empty()) {
        idleSince_ = table_.now();
        order_ = table_.nextOrder();
      }
    }
  }

  // Holds a descriptor: counts against the caps.
  bool open() const { return socket_->state() != QAbstractSocket::UnconnectedState; }
  // Some request of it is being handled: it is never closed to make room.
  bool busy() const { return !queue_.empty(); }
  const QHostAddress& peer() const { return peer_; }
  // Longest idle first.
  bool idleBefore(const AddonConnection& other) const {
    return idleSince_ != other.idleSince_ ? idleSince_ < other.idleSince_ : order_ < other.order_;
  }
  bool overdue(std::chrono::microseconds now) const {
    return requestSince_ && !refused_ && now - *requestSince_ > AddonHttpServer::kRequestTimeout;
  }
  void timeOut() { refuse(408, "a request not sent whole within 5 s"); }
  // A refused peer that neither stops sending nor closes is not waited for longer than a request.
  bool lingeredOut(std::chrono::microseconds now) const {
    return lingerSince_ && now - *lingerSince_ > AddonHttpServer::kRequestTimeout;
  }
  // Closed at once, its descriptor given back; nothing of it is being handled.
  void close() { socket_->abort(); }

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
        if (head_.isEmpty()) {
          while (at < chunk.size() && addonSkippedBeforeRequest(chunk[at])) ++at;
          if (at == chunk.size()) break;
          if (!requestSince_) requestSince_ = table_.now();
        }
        const qsizetype before = head_.size();
        head_ += chunk.mid(at, AddonHttpServer::kMaxHeadBytes - before);
        const qsizetype length = addonHeadLength(head_, std::max<qsizetype>(0, before - 2));
        if (length < 0) {
          // Qt's reader would keep the head, and the socket its bytes, for as long as they come.
          if (head_.size() >= AddonHttpServer::kMaxHeadBytes) return refuse(431, "a request head over 96 KiB");
          at = chunk.size();
          break;
        }
        at += length - before;
        readHead(head_.left(length));
        if (refused_) return;
      } else if (phase_ == Phase::SizedBody) {
        const qint64 take = std::min<qint64>(bodyLeft_, chunk.size() - at);
        bodyLeft_ -= take;
        at += take;
        if (bodyLeft_ == 0) {
          startHeader();
          requestSince_.reset();
        }
      } else {
        bodySeen_ += chunk.size() - at;
        at = chunk.size();
        if (bodySeen_ > AddonHttpServer::kMaxBodyBytes) return refuse(413, "a body over 1 MiB");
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
    if (length > AddonHttpServer::kMaxBodyBytes) return refuse(413, "a body over 1 MiB");
    head_.clear();
    if (chunked) {
      phase_ = Phase::UnsizedBody;
      bodySeen_ = 0;
    } else if (length > 0) {
      phase_ = Phase::SizedBody;
      bodyLeft_ = length;
    } else {
      phase_ = Phase::Header;
      requestSince_.reset();
    }
  }

  // Answers without letting the HTTP reader buffer what comes next, and closes.
  void refuse(int status, const char* reason) {
    refused_ = true;
    QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
    connect(socket_, &QIODevice::readyRead, this, [this] { socket_->readAll(); });
    if (socket_->isTransactionStarted()) socket_->commitTransaction();
    socket_->readAll();
    head_.clear();
    head_.squeeze();
    enqueue(true)->send(AddonHttpReply::text(status, addonReasonPhrase(status)));
    refused(AddonRefusal{status, reason});
  }

  // Closing with unread bytes would reset the connection, and the peer still sending its refused
  // request could lose the refusal: only our side is shut once it is written, and what still
  // comes is read and dropped until the peer closes.
  void linger() {
    lingerSince_ = table_.now();
    const auto shutWhenWritten = [this] {
      if (socket_->bytesToWrite() == 0 && socket_->state() == QAbstractSocket::ConnectedState) {
        ::shutdown(static_cast<int>(socket_->socketDescriptor()), SHUT_WR);
      }
    };
    connect(socket_, &QAbstractSocket::bytesWritten, this, shutWhenWritten);
    socket_->flush();
    shutWhenWritten();
  }

  // Qt keeps a written byte array of at least a ring buffer chunk (4 KiB) by reference.
  static constexpr qsizetype kJoinedBodyBytes = 4096;

  QTcpSocket* socket_;
  AddonConnectionTable& table_;
  QHostAddress peer_;
  std::deque<std::shared_ptr<AddonPendingReply>> queue_;
  Phase phase_ = Phase::Header;
  QByteArray head_;
  qint64 bodyLeft_ = 0;
  qint64 bodySeen_ = 0;
  bool refused_ = false;
  bool closed_ = false;
  std::chrono::microseconds idleSince_{};
  std::uint64_t order_ = 0;
  // Since when the request it is sending, or the first it is to send, has been awaited.
  std::optional<std::chrono::microseconds> requestSince_;
  std::optional<std::chrono::microseconds> lingerSince_;
};

AddonConnectionTable::AddonConnectionTable(AddonHttpServer::ConnectionCaps caps,
                                           std::shared_ptr<const MonotonicClock> clock,
                                           std::shared_ptr<const AddonHttpServer::RefusalSink> onRefused)
    : caps_(caps), clock_(std::move(clock)), onRefused_(std::move(onRefused)) {
  sweeper_.setInterval(1000);
  QObject::connect(&sweeper_, &QTimer::timeout, [this] { sweep(); });
  sweeper_.start();
}

void AddonConnectionTable::add(AddonConnection* connection) { open_.emplace_back(connection); }

bool AddonConnectionTable::makeRoomFor(const QHostAddress& peer) {
  std::erase_if(open_, [](const QPointer<AddonConnection>& c) { return !c || !c->open(); });
  const auto fromPeer = std::count_if(open_.begin(), open_.end(), [&](const auto& c) { return c->peer() == peer; });
  if (fromPeer < caps_.perPeer && static_cast<int>(open_.size()) < caps_.total) return true;
  if (closeLongestIdle(fromPeer >= caps_.perPeer ? &peer : nullptr)) {
    refused(AddonRefusal{503, "too many open connections: the longest idle one closed"});
    return true;
  }
  refused(AddonRefusal{503, "too many open connections, all busy: a new one closed"});
  return false;
}

bool AddonConnectionTable::closeLongestIdle(const QHostAddress* peer) {
  AddonConnection* longest = nullptr;
  for (const QPointer<AddonConnection>& c : open_) {
    if (!c || !c->open() || c->busy() || (peer && c->peer() != *peer)) continue;
    if (!longest || c->idleBefore(*longest)) longest = c;
  }
  if (!longest) return false;
  longest->close();
  return true;
}

void AddonConnectionTable::sweep() {
  const std::chrono::microseconds now = clock_->now();
  // A time-out may close a connection: the list is not walked while it changes.
  std::vector<QPointer<AddonConnection>> overdue;
  std::vector<QPointer<AddonConnection>> lingered;
  for (const QPointer<AddonConnection>& c : open_) {
    if (c && c->open() && c->overdue(now)) overdue.push_back(c);
    if (c && c->open() && c->lingeredOut(now)) lingered.push_back(c);
  }
  for (const QPointer<AddonConnection>& c : overdue) {
    if (c) c->timeOut();
  }
  for (const QPointer<AddonConnection>& c : lingered) {
    if (c) c->close();
  }
}

void AddonPendingReply::send(AddonHttpReply r) {
  reply = std::move(r);
  if (connection) connection->flush();
}

namespace {

// Hands each connection to its guard before the HTTP reader sees it.
class GuardedTcpServer final : public QTcpServer {
 public:
  GuardedTcpServer(AddonConnectionTable& table, std::function<void()> beforeFirst, QObject* parent)
      : QTcpServer(parent), table_(table), beforeFirst_(std::move(beforeFirst)) {
    resume_.setSingleShot(true);
    connect(&resume_, &QTimer::timeout, this, [this] { resumeAccepting(); });
    // Qt stops taking connections for good when one cannot be taken for want of a descriptor:
    // the longest idle one gives its own back, else the next try comes a second later.
    connect(this, &QTcpServer::acceptError, this, [this] {
      const bool freed = table_.closeLongestIdle(nullptr);
      table_.refused(AddonRefusal{503, "no descriptor left for a new connection"});
      resume_.start(freed ? 0 : 1000);
    });
  }

 protected:
  void incomingConnection(qintptr descriptor) override {
    // The reader is bound before the connection is pending, so that it takes this one too.
    if (beforeFirst_) std::exchange(beforeFirst_, nullptr)();
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    if (!table_.makeRoomFor(socket->peerAddress())) {
      socket->abort();
      delete socket;
      return;
    }
    // A reply's head and a large body are two writes: the body's must not wait for the peer to
    // acknowledge the head.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    table_.add(new AddonConnection(socket, table_));
    addPendingConnection(socket);
  }

 private:
  AddonConnectionTable& table_;
  std::function<void()> beforeFirst_;
  QTimer resume_;
};

}  // namespace

namespace {

// The reader object's entry; null when it cannot be opened.
AddonHttpReaderNew addonHttpReaderNew() {
  static const auto entry = LibraryOnFirstUse::entryBesideThisCode<AddonHttpReaderNew>(
      QStringLiteral("libvorlane_addon_http_reader.so"), "the add-on endpoint's HTTP reader", kAddonHttpReaderNew);
  return entry;
}

}  // namespace

namespace {

std::uint64_t addonDescriptorLimit() {
  rlimit limit{};
  return getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
}

}  // namespace

AddonHttpServer::AddonHttpServer(Handler handler, std::shared_ptr<const MonotonicClock> clock, RefusalSink onRefused,
                                 QObject* parent)
    : QObject(parent),
      handler_(std::move(handler)),
      onRefused_(std::make_shared<const RefusalSink>(std::move(onRefused))),
      table_(std::make_unique<AddonConnectionTable>(connectionCapsFor(addonDescriptorLimit()), std::move(clock),
                                                    onRefused_)) {}

// The listener, a child, goes before the reader that reads its connections.
AddonHttpServer::~AddonHttpServer() { delete tcp_; }

std::optional<AddonHttpServer::ListenFailure> AddonHttpServer::listenOn(quint16 port) {
  auto* tcp = new GuardedTcpServer(
      *table_, [this] { ensureReader(); }, this);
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
  if (!reader_) {
    const AddonHttpReaderNew make = addonHttpReaderNew();
    if (!make) return;
    reader_.reset(make([this](AddonHttpHead head, QTcpSocket* socket) { handleRequest(std::move(head), socket); }));
  }
  if (tcp_) reader_->bind(tcp_);
}

void AddonHttpServer::close() {
  if (tcp_) tcp_->close();
}

void AddonHttpServer::handleRequest(AddonHttpHead head, QTcpSocket* socket) {
  AddonConnection* connection = AddonConnection::of(socket);
  if (!connection) return;
  connection->requestDone();
  int closes = 0;
  const bool closeAfter = addonHeaderValue(head.headers, "Connection", &closes).toLower() == "close";
  if (const auto refusal = refusalOf(head.headers, port_)) {
    connection->enqueue(true)->send(AddonHttpReply::text(refusal->status, addonReasonPhrase(refusal->status)));
    connection->refused(*refusal);
    return;
  }
  AddonHttpRequest r;
  r.method = std::move(head.method);
  r.path = std::move(head.path);
  r.body = std::move(head.body);
  launch(serve(handler_, std::move(r), connection->enqueue(closeAfter)), "addon_http_server");
}

QCoro::Task<> AddonHttpServer::serve(Handler handler, AddonHttpRequest request,
                                     std::shared_ptr<AddonPendingReply> slot) {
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
