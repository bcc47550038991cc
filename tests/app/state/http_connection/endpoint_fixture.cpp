/*
 * Drives the add-on endpoint over real sockets and reads its answers as raw bytes. A request is
 * composed as text, sent by a RawClient, and its reply is cut out of the bytes received by looking
 * for the blank line and Content-Length. Client and server share one event loop, so waits are made
 * by turning that loop rather than by blocking. AddonListener plays the opposite side, recording
 * requests sent to an add-on. EndpointFixture ties this to a container, and start must succeed
 * before its port, table or cache are used.
 */
#include "tests/app/state/http_connection/endpoint_fixture.h"

#include <QCoro/QCoroTimer>

namespace vorlane::test {

// Lines are split at the line feed and trimmed, which removes the carriage return. A status line
// such as "HTTP/1.1 200 OK" has no colon and is passed over. The first match wins, and a missing
// header looks the same as an empty one.
QByteArray RawReply::header(const QByteArray& name) const {
  for (const QByteArray& line : head.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

// With the blank line found at 60 and a Content-Length of 2, 66 bytes are needed: 66 - 60 - 4 = 2.
// Without a length the message counts as whole once its head has ended.
bool rawReplyComplete(const QByteArray& got) {
  const qsizetype end = got.indexOf("\r\n\r\n");
  if (end < 0) return false;
  RawReply r;
  r.head = got.left(end);
  const QByteArray length = r.header("Content-Length");
  return length.isEmpty() || got.size() - end - 4 >= length.toLongLong();
}

// The body is everything after the blank line, so it may run on into a following reply; receive
// cuts it to length. Status stays 0 when the head has not ended.
RawReply parseRawReply(const QByteArray& got) {
  RawReply r;
  const qsizetype end = got.indexOf("\r\n\r\n");
  if (end < 0) return r;
  r.head = got.left(end);
  r.body = got.mid(end + 4);
  const QList<QByteArray> statusLine = r.head.left(r.head.indexOf("\r\n")).split(' ');
  if (statusLine.size() >= 2) r.status = statusLine[1].toInt();
  return r;
}

// Returns once the connection is made, refused or the wait runs out, so callers check connected()
// where a refusal is possible.
RawClient::RawClient(const QHostAddress& to, quint16 port) {
  socket_.connectToHost(to, port);
  fakes::processEventsUntil([this] {
    return socket_.state() == QAbstractSocket::ConnectedState || socket_.state() == QAbstractSocket::UnconnectedState;
  });
}

// Bytes past the first reply stay in got_ for the next call, which is how pipelined replies are
// read one by one. If no whole head came in time, the partial bytes are dropped and status is 0; a
// body cut short is returned as far as it came.
RawReply RawClient::receive(int ms) {
  fakes::processEventsUntil(
      [this] {
        got_ += socket_.readAll();
        return rawReplyComplete(got_) || socket_.state() == QAbstractSocket::UnconnectedState;
      },
      ms);
  got_ += socket_.readAll();
  const qsizetype end = got_.indexOf("\r\n\r\n");
  if (end < 0) {
    got_.clear();
    return {};
  }
  RawReply r = parseRawReply(got_);
  const QByteArray length = r.header("Content-Length");
  if (!length.isEmpty()) r.body.truncate(length.toLongLong());
  // Drops the head, the four bytes of the blank line and the body just returned, so the next reply
  // starts at index 0.
  got_ = got_.mid(end + 4 + r.body.size());
  return r;
}

// Only the socket's state is looked at, so this also holds for a client that never connected.
bool RawClient::closedByPeer(int ms) {
  return fakes::processEventsUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, ms);
}

// Content-Length is written even for an empty body. With defaultHost false the caller gives its
// own Host lines, or none, to try what the endpoint refuses.
QByteArray rawRequest(const QByteArray& method, const QByteArray& target, const QByteArray& body, quint16 port,
                      const QList<QByteArray>& headers, bool defaultHost) {
  QByteArray out = method + ' ' + target + " HTTP/1.1\r\n";
  if (defaultHost) out += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
  for (const QByteArray& h : headers) out += h + "\r\n";
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  return out;
}

// The port is spliced in without quotes, so a caller can send 9200.7, 1e300 or a quoted string as
// the JSON value.
std::string connectionRequestJson(const std::string& uid, const std::string& connectionId, const std::string& port) {
  return R"({"event":{"data":{"software_platform":{},"composable_uid":")" + uid + R"(","connection_id":")" +
         connectionId + R"(","plugin_port":)" + port + R"(},"key":"connection_request"},"jdi_key":"ConnectionJdi"})";
}

std::string infoRequestJson() {
  return R"({"event":{"data":{"composable_uid":"c_courtyard_dusk","composable_version_uid":"cv_1"},"key":"composable_info_request"},"jdi_key":"ComposableJdi"})";
}

std::string saveRequestJson() {
  return R"({"event":{"data":{"composable_uid":"c_courtyard_dusk","blend_file_path":"/scenes/a.blend"},"key":"composable_save_request"},"jdi_key":"ComposableJdi"})";
}

std::string heartbeatJson(const std::string& connectionId) {
  return R"({"event":{"data":{"connection_id":")" + connectionId +
         R"("},"key":"heartbeat_request"},"jdi_key":"ConnectionJdi"})";
}

// Both parameters are taken by value because the coroutine outlives the call that made it. It
// polls every 5 ms and leaves the loop free to serve others meanwhile; if `release` is never set,
// it never answers.
QCoro::Task<HTTPResponse> answerOnceReleased(std::shared_ptr<bool> release, HTTPResponse response) {
  while (!*release) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  co_return response;
}

AddonListener::AddonListener(bool hung) : hung_(hung) {
  server_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, [this] {
    // One signal may stand for several waiting connections, so all are taken. Each socket has its
    // own buffer, since a request may come in pieces.
    while (QTcpSocket* s = server_.nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
        *buffer += s->readAll();
        if (!rawReplyComplete(*buffer)) return;  // a request's head and body read alike
        requests.push_back(parseRawRequest(*buffer));
        buffer->clear();
        // A hung listener has still recorded the request by now; only the answer is withheld.
        if (!hung_) s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
      });
    }
  });
}

// The request line is shaped like a status line, so the reply parser serves here too. Its status
// means nothing for a request: a target such as "/" converts to 0.
AddonListener::Request AddonListener::parseRawRequest(const QByteArray& got) {
  Request r;
  r.parts = parseRawReply(got);
  r.requestLine = r.parts.head.left(r.parts.head.indexOf("\r\n"));
  return r;
}

EndpointFixture::EndpointFixture() = default;

// The subscription is closed before the container it came from goes away.
EndpointFixture::~EndpointFixture() {
  sub.close();
  c.reset();
}

// The result is false if no initialised state appears before the wait ends. The listener does
// nothing itself; state is read from the container.
bool EndpointFixture::start(std::vector<state::Override> extra) {
  extra.push_back(state::overrideWithValue(monotonicClockProvider, std::shared_ptr<MonotonicClock>(clock)));
  extra.push_back(state::overrideWithValue(pluginMessageHandlersProvider, handlers));
  extra.push_back(state::overrideWithValue(packagenInfoStateProvider, PackageInfo{"Vorlane Hub", "1.4.0", "57"}));
  c = f.makeContainer(std::move(extra));
  sub = c->listen(pluginControllerProvider, [](const PluginState&, const PluginState&) {});
  return fakes::processEventsUntil([this] { return state().initialisedOrNull() != nullptr; });
}

PluginController& EndpointFixture::endpoint() { return c->notifier(pluginControllerProvider); }
const PluginState& EndpointFixture::state() { return c->read(pluginControllerProvider); }
// Needs an initialised state: the pointer is not checked, so this and table() may be called only
// after start has returned true.
quint16 EndpointFixture::port() { return static_cast<quint16>(state().initialisedOrNull()->appPort); }
const PluginConnections& EndpointFixture::table() { return state().initialisedOrNull()->connections; }

// Writes straight to the cache through the container, so it too comes after start.
void EndpointFixture::seedComposables() {
  LocalCacheDatabase& db = *fakes::runTask(state::awaitData(*c, cacheDatabaseProvider));
  for (std::int64_t id : {301, 302}) {
    const Json data = *fakes::composableSeed().composable(id);
    ComposableStateController::writeToCache(Composable::fromJson(data), db, std::nullopt, &data, f.time->now());
  }
}

// Opens a new connection for each call, so tests of several requests on one connection use
// RawClient directly.
RawReply EndpointFixture::exchange(const QByteArray& bytes, int ms) {
  RawClient client(QHostAddress::LocalHost, port());
  if (!client.connected()) return {-1, {}, {}};
  client.send(bytes);
  return client.receive(ms);
}

RawReply EndpointFixture::post(const std::string& json, const QByteArray& target) {
  return exchange(rawRequest("POST", target, QByteArray::fromStdString(json), port()));
}

bool EndpointFixture::logged(const std::string& part) const {
  for (const auto& l : logs) {
    if (l.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace vorlane::test
