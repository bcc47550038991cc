/*
 * Serves HTTP/1.1 over Qt sockets, turning the bytes of each connection into requests for one
 * handler and writing its answers back. Incoming data collects in the connection's buffer until a
 * whole request is there; that request is cut out, wrapped in an exchange and handed to the
 * handler. A plain answer returns through the exchange to the connection, which then either closes
 * or looks for the next request in the same buffer. A connection has at most one open exchange,
 * and parsing stops for good once it is marked as closing.
 */
#include "tools/fake_cloud/http_server.h"

#include <QTcpSocket>
#include <QUrl>

#include <sys/socket.h>

namespace vorlane::fake_cloud {

namespace {

constexpr qsizetype kMaxHeadBytes = 64 * 1024;

// HTTP/1.0 closes unless the client asks to keep the connection, later versions keep it unless the
// client asks to close. The search is for a substring, so "Keep-Alive, Upgrade" counts as
// keep-alive.
bool wantsKeepAlive(const HttpRequest& request, const QByteArray& version) {
  const QByteArray connection = request.header("connection").toLower();
  if (version == "HTTP/1.0") return connection.contains("keep-alive");
  return !connection.contains("close");
}

}  // namespace

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    // Keeps the status line complete for a code without its own case: 418 is sent as "418 Status".
    default:
      return "Status";
  }
}

// The match is exact, so `lowerName` must be in lower case, as processBuffer stores the names. The
// first of several equal headers wins, and a missing header looks the same as an empty one.
QByteArray HttpRequest::header(const QByteArray& lowerName) const {
  for (const auto& [name, value] : headers) {
    if (name == lowerName) return value;
  }
  return {};
}

QString HttpRequest::queryItem(const QString& name) const { return query.queryItemValue(name, QUrl::FullyDecoded); }

HttpResponse HttpResponse::json(int status, const Json& body) {
  return bytes(status, "application/json", QByteArray::fromStdString(body.dump()));
}

// Sets only the type; respond adds Content-Length and Connection itself, so a handler that set
// them too would send them twice.
HttpResponse HttpResponse::bytes(int status, const QByteArray& contentType, const QByteArray& body) {
  HttpResponse response;
  response.status = status;
  response.headers.append({"Content-Type", contentType});
  response.body = body;
  return response;
}

HttpResponse HttpResponse::empty(int status) {
  HttpResponse response;
  response.status = status;
  return response;
}

HttpExchange::HttpExchange(HttpConnection* connection, HttpRequest request)
    : QObject(connection), connection_(connection), request_(std::move(request)) {}

void HttpExchange::respond(const HttpResponse& response) {
  // The first answer wins: a delayed respond after a drop or a started stream does nothing.
  if (answered_) return;
  answered_ = true;
  QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  // 204 and 304 carry no body and no length.
  if (response.status != 204 && response.status != 304) {
    // A HEAD answer also states the size of the body, though the body itself is held back below.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
  }
  const bool keepAlive = property("keepAlive").toBool();
  head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  head += "\r\n";
  connection_->write(head);
  if (request_.method != "HEAD" && response.status != 204) connection_->write(response.body);
  // Must come last: it schedules this exchange for deletion and may run the handler for the next
  // buffered request before it returns.
  connection_->finishExchange(keepAlive);
}

void HttpExchange::drop() {
  if (answered_) return;
  answered_ = true;
  connection_->closeNow();
}

// Does not call finishExchange, so the exchange stays current and no further request is parsed on
// this connection.
void HttpExchange::beginStream(int status, const QList<QPair<QByteArray, QByteArray>>& headers, bool chunked) {
  if (answered_) return;
  answered_ = true;
  chunked_ = chunked;
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  if (chunked) head += "Transfer-Encoding: chunked\r\n";
  // Without a length the body ends when the connection closes.
  head += "Connection: close\r\n\r\n";
  connection_->write(head);
}

void HttpExchange::writeStream(const QByteArray& bytes) {
  if (!chunked_) return connection_->write(bytes);
  if (bytes.isEmpty()) return;  // an empty chunk would end the body
  // The chunk size is in hexadecimal: 26 bytes go out as "1a", a line break, the bytes and another
  // line break.
  connection_->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
}

void HttpExchange::endStream() {
  // Closed once what was written has gone out: the client reads all of it before the end.
  if (!chunked_) return connection_->closeAfterWrites();
  connection_->write("0\r\n\r\n");
  connection_->closeAfterWrites();
}

void HttpExchange::resetStream() { connection_->resetNow(); }

HttpServer::HttpServer(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {
  // One signal may stand for several waiting sockets, so the loop takes them until none is left.
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) new HttpConnection(socket, this);
  });
}

// Port 0 lets the system choose a free port, which port() then reports.
bool HttpServer::listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

quint16 HttpServer::port() const { return server_.serverPort(); }

void HttpServer::close() {
  server_.close();
  for (HttpConnection* connection : findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly)) connection->closeNow();
}

HttpConnection::HttpConnection(QTcpSocket* socket, HttpServer* server)
    : QObject(server), socket_(socket), server_(server) {
  socket_->setParent(this);
  connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
  connect(socket_, &QTcpSocket::disconnected, this, [this] {
    if (current_) emit current_->closed();
    // Deferred because the signal comes from the socket, a child of this object, which must
    // outlive its own emission.
    deleteLater();
  });
}

void HttpConnection::write(const QByteArray& bytes) {
  if (socket_->state() == QAbstractSocket::ConnectedState) socket_->write(bytes);
}

void HttpConnection::finishExchange(bool keepAlive) {
  // Deferred because respond, a method of this very exchange, is still running.
  if (current_) current_->deleteLater();
  current_ = nullptr;
  if (!keepAlive) {
    closing_ = true;
    socket_->disconnectFromHost();
    return;
  }
  // A request that arrived behind the last one is already in the buffer and may cause no new
  // readyRead, so it is looked for here.
  processBuffer();
}

void HttpConnection::closeNow() {
  if (closing_) return;
  closing_ = true;
  socket_->disconnectFromHost();
  // With unsent data the disconnect above would wait for it; abort discards it instead.
  if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
}

void HttpConnection::closeAfterWrites() {
  if (closing_) return;
  closing_ = true;
  socket_->disconnectFromHost();
}

void HttpConnection::resetNow() {
  if (closing_) return;
  closing_ = true;
  // abort throws away what Qt still buffers, so this first passes on what the system will take.
  socket_->flush();
  // A zero linger turns the close into a reset.
  const linger hard{1, 0};
  ::setsockopt(int(socket_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  socket_->abort();
}

void HttpConnection::onReadyRead() {
  buffer_ += socket_->readAll();
  processBuffer();
}

void HttpConnection::fail(int status) {
  const QByteArray body = reasonPhrase(status);
  write("HTTP/1.1 " + QByteArray::number(status) + ' ' + body + "\r\nContent-Type: text/plain\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  closing_ = true;
  socket_->disconnectFromHost();
}

// Takes at most one request from the buffer. Until the body is complete nothing is removed, so
// each new arrival parses the same head again.
void HttpConnection::processBuffer() {
  if (current_ || closing_) return;
  const qsizetype headEnd = buffer_.indexOf("\r\n\r\n");
  if (headEnd < 0) {
    if (buffer_.size() > kMaxHeadBytes) fail(431);
    return;
  }
  const QList<QByteArray> lines = buffer_.left(headEnd).split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) return fail(400);

  HttpRequest request;
  request.method = requestLine[0];
  request.target = requestLine[1];
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    // Refuses a line without a colon (-1) and one with an empty name (0).
    if (colon <= 0) return fail(400);
    request.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
  }
  if (!request.header("transfer-encoding").isEmpty()) return fail(411);
  bool lengthOk = true;
  const QByteArray lengthText = request.header("content-length");
  const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&lengthOk);
  if (!lengthOk || length < 0) return fail(400);
  if (length > server_->maxBodyBytes(request.target)) return fail(413);
  // The body starts 4 bytes after headEnd, past the blank line: with headEnd 100 and length 20,
  // 124 bytes are needed.
  if (buffer_.size() < headEnd + 4 + length) {
    // The client may wait for our go-ahead before it sends a large body.
    if (request.header("expect").toLower() == "100-continue" && !property("continued").toBool()) {
      // Remembered across calls, since the head is parsed again with each arrival and the go-ahead
      // must be sent once per request.
      setProperty("continued", true);
      write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    return;
  }
  setProperty("continued", false);
  request.body = buffer_.mid(headEnd + 4, length);
  buffer_.remove(0, headEnd + 4 + length);

  const qsizetype question = request.target.indexOf('?');
  const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
  request.rawQuery = question < 0 ? QByteArray() : request.target.mid(question + 1);
  // Decoded only after the split at '?', so an encoded "%3F" stays part of the path.
  request.path = QUrl::fromPercentEncoding(rawPath);
  request.query = QUrlQuery(QString::fromLatin1(request.rawQuery));

  const bool keepAlive = wantsKeepAlive(request, requestLine[2]);
  current_ = new HttpExchange(this, std::move(request));
  // Set before the handler runs, because it may answer at once and respond reads this property.
  current_->setProperty("keepAlive", keepAlive);
  server_->handler_(current_);
}

}  // namespace vorlane::fake_cloud
