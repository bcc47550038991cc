#pragma once

// The add-ons' HTTP server: every method on every path, on 127.0.0.1 only, for the user who runs
// the program alone (another user's connection is closed before anything of it is read). Before a
// request reaches the handler it passes the request guard: a Host other than the loopback address
// or "localhost" with our port, or any Origin (a browser page), gets 403; a body over the cap gets
// 413 as soon as its length is known, before it is read; a head over its limit, or with more
// header fields than the reader takes, gets 431 (addon_request_framing.h). A request is sent
// whole within a few seconds of its first byte (or of the connection, for the first) or gets 408.
// Any local process can connect, so the open connections are capped, in total and for the
// loopback peer, well below the descriptor limit: a new one closes a half-sent one, else the
// longest idle one, to make room, and one that finds every connection busy is closed at once; a
// connection an add-on has made its handshake or beat on is never closed for others. Each of these closes the
// connection. Replies go out in request order per connection, each whenever its handler is done; requests never wait
// for one another, and a connection whose answers pile up unread is not read until they are.
//
// The HTTP reader is made when the first connection comes: Qt's sets up the TLS backend as it is
// made (OpenSSL, several MB), which a run that no add-on talks to need not load; it lives in an
// object of its own, opened then (addon_http_reader.h).

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/bridge/addon_request_framing.h"
#include "app/utils/monotonic_clock.h"

class QTcpServer;
class QTcpSocket;

namespace vorlane {

struct AddonPendingReply;
class AddonConnectionTable;
class AddonHttpReaderApi;
struct AddonHttpHead;

struct AddonHttpRequest {
  QByteArray method;
  QString path;  // of the request target, without its query
  QByteArray body;
};

struct AddonHttpReply {
  int status = 200;
  QByteArray contentType;
  QByteArray body;
  // Answers an add-on's handshake or heartbeat: its connection is kept whatever others do.
  bool addonBeat = false;

  static AddonHttpReply text(int status, const QByteArray& utf8);
  static AddonHttpReply json(const QByteArray& utf8);
};

// Whether a request may be handled: the Host header names our endpoint and no Origin is sent.
// Empty when it may; else the refusal.
std::optional<AddonRefusal> refusalOf(const QList<QPair<QByteArray, QByteArray>>& headers, quint16 port);

class AddonHttpServer final : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kMaxBodyBytes = AddonRequestFraming::kMaxBodyBytes;
  static constexpr qsizetype kMaxHeadBytes = AddonRequestFraming::kMaxHeadBytes;
  // From a request's first byte, or from the connection for its first request, until it is whole.
  static constexpr std::chrono::seconds kRequestTimeout{5};

  // How many connections may be open: a quarter of the descriptor limit, at most 256, in total;
  // half that from one peer address.
  struct ConnectionCaps {
    int total = 0;
    int perPeer = 0;
  };
  static ConnectionCaps connectionCapsFor(std::uint64_t descriptorLimit);

  using Handler = std::function<QCoro::Task<AddonHttpReply>(AddonHttpRequest)>;
  // Told of each request the guard refuses, as it answers it.
  using RefusalSink = std::function<void(const AddonRefusal&)>;

  // Request time-outs are measured on `clock`; the caps follow the process's descriptor limit.
  AddonHttpServer(Handler handler, std::shared_ptr<const MonotonicClock> clock, RefusalSink onRefused = {},
                  QObject* parent = nullptr);
  ~AddonHttpServer() override;

  struct ListenFailure {
    QAbstractSocket::SocketError error;
    QString text;
  };
  // Listens on 127.0.0.1 at `port`; the failure when the port cannot be had.
  std::optional<ListenFailure> listenOn(quint16 port);
  quint16 port() const { return port_; }
  // Stops taking connections; requests under way still get their replies.
  void close();

 private:
  // The HTTP reader of the listener, made on its first connection.
  void ensureReader();
  void handleRequest(AddonHttpHead head, QTcpSocket* socket);
  static QCoro::Task<> serve(Handler handler, AddonHttpRequest request, std::shared_ptr<AddonPendingReply> slot);

  Handler handler_;
  std::shared_ptr<const RefusalSink> onRefused_;
  std::unique_ptr<AddonConnectionTable> table_;
  QPointer<QTcpServer> tcp_;
  std::unique_ptr<AddonHttpReaderApi> reader_;
  quint16 port_ = 0;
};

}  // namespace vorlane
