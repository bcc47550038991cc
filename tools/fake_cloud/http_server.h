#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

class QTcpSocket;

namespace vorlane::fake_cloud {

using Json = nlohmann::ordered_json;

struct HttpRequest {
  QByteArray method;
  QByteArray target;  // as sent: path and query
  QString path;       // percent-decoded
  QByteArray rawQuery;
  QUrlQuery query;
  QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case
  QByteArray body;

  QByteArray header(const QByteArray& lowerName) const;
  // The value of a query item, fully percent-decoded.
  QString queryItem(const QString& name) const;
};

struct HttpResponse {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;

  static HttpResponse json(int status, const Json& body);
  static HttpResponse bytes(int status, const QByteArray& contentType, const QByteArray& body);
  static HttpResponse empty(int status);
};

class HttpConnection;

// One request waiting for its answer. The handler may answer at once, later (delays), never
// (drop), or with an open-ended stream. It is deleted with its connection; hold it by QPointer.
class HttpExchange : public QObject {
  Q_OBJECT
 public:
  HttpExchange(HttpConnection* connection, HttpRequest request);

  const HttpRequest& request() const { return request_; }
  bool answered() const { return answered_; }

  void respond(const HttpResponse& response);
  // Closes the connection without a byte of answer.
  void drop();
  // Writes the response head without a length; the body runs until endStream or a drop. A chunked
  // body tells its clean end (endStream) from a cut (resetStream), which a body ended by the
  // connection's close cannot.
  void beginStream(int status, const QList<QPair<QByteArray, QByteArray>>& headers, bool chunked = false);
  void writeStream(const QByteArray& bytes);
  void endStream();
  // Ends the connection with a reset (RST) after what was written so far. The reset may take
  // with it what the client has not read yet, its head included (and Qt then sends the request
  // again): reset only once the client has read what it must.
  void resetStream();

 signals:
  void closed();

 private:
  HttpConnection* connection_;
  HttpRequest request_;
  bool answered_ = false;
  bool chunked_ = false;
};

// A small HTTP/1.1 server on the loopback interface: bodies by Content-Length, keep-alive,
// and responses that may stream or stall, which QHttpServer 6.4 cannot do.
class HttpServer : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(HttpExchange*)>;

  explicit HttpServer(Handler handler, QObject* parent = nullptr);

  bool listen(quint16 port);
  quint16 port() const;
  void close();

  // The largest body taken for a request target; a larger one is refused with 413 at its head,
  // before any of the body is read, and the connection closed.
  qint64 maxBodyBytes(const QByteArray& target = {}) const {
    for (const auto& [prefix, bytes] : pathLimits_)
      if (target.startsWith(prefix)) return bytes;
    return maxBodyBytes_;
  }
  void setMaxBodyBytes(qint64 bytes) { maxBodyBytes_ = bytes; }
  // The same for targets under `pathPrefix` only.
  void setMaxBodyBytes(const QByteArray& pathPrefix, qint64 bytes) { pathLimits_.push_back({pathPrefix, bytes}); }

 private:
  friend class HttpConnection;
  QTcpServer server_{this};  // a child, so that it moves threads with the server
  Handler handler_;
  qint64 maxBodyBytes_ = 512ll * 1024 * 1024;
  std::vector<std::pair<QByteArray, qint64>> pathLimits_;
};

class HttpConnection : public QObject {
  Q_OBJECT
 public:
  HttpConnection(QTcpSocket* socket, HttpServer* server);

  void write(const QByteArray& bytes);
  void finishExchange(bool keepAlive);
  void closeNow();
  // Closes once what was written has gone out.
  void closeAfterWrites();
  void resetNow();

 private:
  void onReadyRead();
  void processBuffer();
  void fail(int status);

  QTcpSocket* socket_;
  HttpServer* server_;
  QByteArray buffer_;
  QPointer<HttpExchange> current_;
  bool closing_ = false;
};

QByteArray reasonPhrase(int status);

}  // namespace vorlane::fake_cloud
