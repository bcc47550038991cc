#include "app/bridge/addon_http_server.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <exception>
#include <utility>
#include <vector>

#include "app/bridge/addon_http_reader.h"
#include "app/bridge/addon_request_framing.h"
#include "app/bridge/loopback_peer_owner.h"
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

  // Makes room for a new connection from `peer`, closing a half-sent one, else the longest idle
  // one (of the peer when the peer is at its cap); false when every one that could go is busy or
  // an add-on's.
  bool makeRoomFor(const QHostAddress& peer);
  void add(AddonConnection* connection);
  // A new connection has sent its first bytes and counts towards its peer's cap from now on.
  void firstRead(const AddonConnection& connection);
  // Closes one connection to give its descriptor back: a half-sent one before an idle one, the
  // oldest first, never one being handled, an add-on's, or one not read yet; false when none.
  bool closeForDescriptor();
  // Told when a connection closes or has been read, which may free a descriptor to close.
  std::function<void()> onMayFree;
  // Answers 408 to each request not sent whole in time, and closes refused connections whose peer
  // lingers.
  void sweep();

 private:
  // Closes a half-sent connection, else the longest idle one, of `peer` when one is given; false
  // when none can go.
  bool closeLongestIdle(const QHostAddress* peer);

  AddonHttpServer::ConnectionCaps caps_;
  std::shared_ptr<const MonotonicClock> clock_;
  std::shared_ptr<const AddonHttpServer::RefusalSink> onRefused_;
  std::vector<QPointer<AddonConnection>> open_;
  std::uint64_t order_ = 0;
  QTimer sweeper_;
};

// Every loopback address is one peer: a local process may bind any of them.
QHostAddress addonPeerOf(const QHostAddress& address) {
  return address.isLoopback() ? QHostAddress(QHostAddress::LocalHost) : address;
}

// What the endpoint keeps of one connection: the guard that watches the bytes before the HTTP
// reader takes them, the replies not yet written, and since when it waits for a request.
class AddonConnection final : public QObject {
 public:
  AddonConnection(QTcpSocket* socket, AddonConnectionTable& table)
      : QObject(socket), socket_(socket), table_(table), peer_(addonPeerOf(socket->peerAddress())) {
    idleSince_ = table_.now();
    order_ = table_.nextOrder();
    requestSince_ = idleSince_;
    socket_->setReadBufferSize(kReadBufferBytes);
    // Connected before the HTTP reader is: this sees every chunk first.
    connect(socket, &QIODevice::readyRead, this, [this] { watch(); });
    connect(socket, &QAbstractSocket::bytesWritten, this, [this] { resumeWhenRead(); });
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
      if (table_.onMayFree) table_.onMayFree();
    });
  }

  static AddonConnection* of(QTcpSocket* socket) {
    for (QObject* child : socket->children()) {
      if (auto* c = dynamic_cast<AddonConnection*>(child)) return c;
    }
    return nullptr;
  }

  // Once the reader has taken its slot of the socket: this one runs after it, and sees what it
  // left unread.
  void followReader() {
    if (following_) return;
    following_ = true;
    connect(socket_, &QIODevice::readyRead, this,
            [this] { leftByReader_ = std::exchange(rescan_, false) ? 0 : socket_->bytesAvailable(); });
  }

  std::shared_ptr<AddonPendingReply> enqueue(bool closeAfter) {
    auto slot = std::make_shared<AddonPendingReply>();
    slot->closeAfter = closeAfter;
    slot->connection = this;
    queue_.push_back(slot);
    return slot;
  }

  void refused(const AddonRefusal& refusal) const { table_.refused(refusal); }

  // A whole request reached the handler.
  void requestDone() {
    if (framing_.inUnsizedBody()) {
      // The reader alone knows where a body of unknown length ends: what it left is a new head.
      framing_.unsizedBodyEnded();
      requestSince_.reset();
      rescan_ = true;
    }
  }

  void flush() {
    while (!queue_.empty() && queue_.front()->reply) {
      const std::shared_ptr<AddonPendingReply> slot = queue_.front();
      queue_.pop_front();
      if (closed_) continue;
      const AddonHttpReply& r = *slot->reply;
      if (r.addonBeat) kept_ = true;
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
    // A peer that sends requests and does not read the answers is not read until it does.
    if (!closed_ && !paused_ && socket_->bytesToWrite() > kMaxUnsentBytes) {
      paused_ = true;
      socket_->setReadBufferSize(1);
    }
  }

  // Holds a descriptor: counts against the caps.
  bool open() const { return socket_->state() != QAbstractSocket::UnconnectedState; }
  // Some request of it is being handled or its answer written: it is never closed to make room.
  bool busy() const { return !queue_.empty() || socket_->bytesToWrite() > 0; }
  // It has made its add-on handshake or beat on it: it is kept whatever others do.
  bool kept() const { return kept_; }
  // Some of its bytes have been looked at.
  bool read() const { return read_; }
  // It is sending a request and has not sent it whole.
  bool halfSent() const { return framing_.midRequest(); }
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
  void watch() {
    if (refused_) return drain();
    const qint64 available = socket_->bytesAvailable();
    // Bytes the reader left unread were looked at when they came; a readyRead the reader sent
    // itself brings none.
    if (available > leftByReader_) {
      const QByteArray chunk = socket_->peek(available);
      const std::uint64_t endedBefore = framing_.requestsEnded();
      const auto refusal = framing_.take(QByteArrayView(chunk).sliced(leftByReader_));
      if (refusal) return refuse(refusal->status, refusal->reason);
      if (framing_.requestsEnded() != endedBefore) requestSince_.reset();
      if (framing_.midRequest() && !requestSince_) requestSince_ = table_.now();
      if (!read_) {
        read_ = true;
        table_.firstRead(*this);
        if (table_.onMayFree) table_.onMayFree();
      }
    }
    leftByReader_ = available;
  }

  void resumeWhenRead() {
    if (paused_ && socket_->bytesToWrite() <= kMaxUnsentBytes / 2) {
      paused_ = false;
      socket_->setReadBufferSize(kReadBufferBytes);
    }
  }

  // Answers without letting the HTTP reader buffer what comes next, and closes.
  void refuse(int status, const char* reason) {
    refused_ = true;
    QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
    connect(socket_, &QIODevice::readyRead, this, [this] { drain(); });
    if (socket_->isTransactionStarted()) socket_->commitTransaction();
    socket_->setReadBufferSize(0);
    drain();
    enqueue(true)->send(AddonHttpReply::text(status, addonReasonPhrase(status)));
    refused(AddonRefusal{status, reason});
  }

  // What a refused peer still sends is read and dropped, up to a bound: past it the peer is not
  // waited for.
  void drain() {
    drained_ += socket_->skip(socket_->bytesAvailable());
    if (drained_ > kMaxDrainedBytes) close();
  }

  // Closing with unread bytes would reset the connection, and the peer still sending its refused
  // request could lose the refusal: only our side is shut once it is written, and what still
  // comes is drained until the peer closes.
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
  // The reader keeps a request whole until it hands it on: room for the largest it may take.
  static constexpr qint64 kReadBufferBytes =
      AddonRequestFraming::kMaxHeadBytes + AddonRequestFraming::kMaxBodyBytes + 64 * 1024;
  static constexpr qint64 kMaxUnsentBytes = 256 * 1024;
  static constexpr qint64 kMaxDrainedBytes = 1 << 20;

  QTcpSocket* socket_;
  AddonConnectionTable& table_;
  QHostAddress peer_;
  std::deque<std::shared_ptr<AddonPendingReply>> queue_;
  AddonRequestFraming framing_;
  // How many bytes at the front of the socket's buffer have been looked at.
  qint64 leftByReader_ = 0;
  qint64 drained_ = 0;
  bool following_ = false;
  bool rescan_ = false;
  bool refused_ = false;
  bool closed_ = false;
  bool kept_ = false;
  bool read_ = false;
  bool paused_ = false;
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

bool AddonConnectionTable::makeRoomFor(const QHostAddress& address) {
  std::erase_if(open_, [](const QPointer<AddonConnection>& c) { return !c || !c->open(); });
  const QHostAddress peer = addonPeerOf(address);
  // An add-on's connections take no room of their peer's, nor do new ones until they send: a burst
  // of new connections does not close one whose request is on its way.
  const auto fromPeer = std::count_if(open_.begin(), open_.end(),
                                      [&](const auto& c) { return !c->kept() && c->read() && c->peer() == peer; });
  if (fromPeer < caps_.perPeer && static_cast<int>(open_.size()) < caps_.total) return true;
  if (closeLongestIdle(fromPeer >= caps_.perPeer ? &peer : nullptr)) {
    refused(AddonRefusal{503, "too many open connections: the longest idle one closed"});
    return true;
  }
  refused(AddonRefusal{503, "too many open connections, all busy: a new one closed"});
  return false;
}

// Which connection goes first to make room: a half-sent one, which holds a descriptor without
// ending its request, before one that has sent nothing yet or is idle between requests; then the
// longest idle.
bool addonClosesBefore(const AddonConnection& a, const AddonConnection& b) {
  return a.halfSent() != b.halfSent() ? a.halfSent() : a.idleBefore(b);
}

void AddonConnectionTable::firstRead(const AddonConnection& connection) {
  const auto fromPeer = std::count_if(open_.begin(), open_.end(), [&](const QPointer<AddonConnection>& c) {
    return c && c->open() && !c->kept() && c->read() && c->peer() == connection.peer();
  });
  if (fromPeer > caps_.perPeer && closeLongestIdle(&connection.peer())) {
    refused(AddonRefusal{503, "too many open connections: the longest idle one closed"});
  }
}

bool AddonConnectionTable::closeLongestIdle(const QHostAddress* peer) {
  AddonConnection* first = nullptr;
  for (const QPointer<AddonConnection>& c : open_) {
    if (!c || !c->open() || c->busy() || c->kept() || (peer && c->peer() != *peer)) continue;
    if (!first || addonClosesBefore(*c, *first)) first = c;
  }
  if (!first) return false;
  first->close();
  return true;
}

bool AddonConnectionTable::closeForDescriptor() {
  AddonConnection* first = nullptr;
  for (const QPointer<AddonConnection>& c : open_) {
    if (!c || !c->open() || c->busy() || c->kept() || !c->read()) continue;
    if (!first || addonClosesBefore(*c, *first)) first = c;
  }
  if (!first) return false;
  first->close();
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
  if (onMayFree) onMayFree();
}

void AddonPendingReply::send(AddonHttpReply r) {
  reply = std::move(r);
  if (connection) connection->flush();
}

namespace {

// Hands each connection to its guard before the HTTP reader sees it. It takes connections itself:
// Qt's listener tries again at once, for ever, when one cannot be taken for want of a descriptor.
class GuardedTcpServer final : public QTcpServer {
 public:
  GuardedTcpServer(AddonConnectionTable& table, std::function<void()> beforeFirst, QObject* parent)
      : QTcpServer(parent), table_(table), beforeFirst_(std::move(beforeFirst)), owners_(openLoopbackPeerOwners()) {
    table_.onMayFree = [this] {
      if (starved_) QTimer::singleShot(0, this, [this] { tryResume(); });
    };
  }
  ~GuardedTcpServer() override { table_.onMayFree = nullptr; }

  bool listenOn(quint16 port) {
    if (!listen(QHostAddress::LocalHost, port)) return false;
    pauseAccepting();
    notifier_ = new QSocketNotifier(socketDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { acceptPending(); });
    return true;
  }
  void stopAccepting() {
    delete notifier_;
    notifier_ = nullptr;
  }

 protected:
  void incomingConnection(qintptr descriptor) override {
    // Another user's process is not served, and nothing of it is read.
    const std::optional<uid_t> owner = owners_ ? owners_->ownerOfPeer(static_cast<int>(descriptor)) : std::nullopt;
    if (owner != ::geteuid()) {
      ::close(static_cast<int>(descriptor));
      table_.refused(AddonRefusal{403, owner ? "a connection of another user" : "a connection whose user is unknown"});
      return;
    }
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
    auto* connection = new AddonConnection(socket, table_);
    table_.add(connection);
    // The reader takes it here, and its slot of readyRead comes after the guard's.
    addPendingConnection(socket);
    connection->followReader();
  }

 private:
  void acceptPending() {
    for (int i = 0; i < kAcceptsPerTurn && notifier_; ++i) {
      const int fd = ::accept4(static_cast<int>(socketDescriptor()), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        incomingConnection(fd);
        continue;
      }
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Taking waits until a connection can give its descriptor back, or one closes or has
        // been read; it does not try again meanwhile.
        starved_ = true;
        notifier_->setEnabled(false);
        table_.refused(AddonRefusal{503, "no descriptor left for a new connection"});
        QTimer::singleShot(0, this, [this] { tryResume(); });
      }
      return;
    }
  }

  void tryResume() {
    if (!starved_ || !notifier_) return;
    if (table_.closeForDescriptor()) {
      table_.refused(AddonRefusal{503, "no descriptor left for a new connection: the oldest half-sent one closed"});
    } else if (!descriptorFree()) {
      return;
    }
    starved_ = false;
    notifier_->setEnabled(true);
  }

  // Whether a descriptor can be had now: one is opened and given back.
  static bool descriptorFree() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }

  static constexpr int kAcceptsPerTurn = 32;

  AddonConnectionTable& table_;
  std::function<void()> beforeFirst_;
  std::unique_ptr<LoopbackPeerOwners> owners_;
  QSocketNotifier* notifier_ = nullptr;
  bool starved_ = false;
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
  if (!tcp->listenOn(port)) {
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
  if (tcp_) {
    static_cast<GuardedTcpServer*>(tcp_.data())->stopAccepting();
    tcp_->close();
  }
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
