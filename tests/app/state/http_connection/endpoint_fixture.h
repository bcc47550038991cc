#pragma once

// The add-on endpoint served for real on 127.0.0.1, in a container over the fake cloud and a real
// SQLite cache, with a monotonic clock the test moves. Requests go out as raw bytes on a socket,
// so that tests choose every header; add-ons' listeners are plain sockets that take any request.

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <QCoro/QCoroTimer>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/state/composables/composable_state_controller.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/platform/monotonic_clock_provider.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/version/version_controller.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/logging.h"
#include "tests/support/account_fixture.h"
#include "tests/support/composable_seed.h"
#include "tests/support/run_task.h"

namespace vorlane::test {

struct RawReply {
  int status = 0;  // 0: no reply; -1: no connection
  QByteArray head;
  QByteArray body;

  QByteArray header(const QByteArray& name) const {
    for (const QByteArray& line : head.split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) return line.mid(colon + 1).trimmed();
    }
    return {};
  }
  std::string text() const { return body.toStdString(); }
};

// Whether `got` holds a whole reply (headers and as much body as they announce).
inline bool rawReplyComplete(const QByteArray& got) {
  const qsizetype end = got.indexOf("\r\n\r\n");
  if (end < 0) return false;
  RawReply r;
  r.head = got.left(end);
  const QByteArray length = r.header("Content-Length");
  return length.isEmpty() || got.size() - end - 4 >= length.toLongLong();
}

inline RawReply parseRawReply(const QByteArray& got) {
  RawReply r;
  const qsizetype end = got.indexOf("\r\n\r\n");
  if (end < 0) return r;
  r.head = got.left(end);
  r.body = got.mid(end + 4);
  const QList<QByteArray> statusLine = r.head.left(r.head.indexOf("\r\n")).split(' ');
  if (statusLine.size() >= 2) r.status = statusLine[1].toInt();
  return r;
}

// A client socket whose exchanges run on the loop, as the server's do.
class RawClient {
 public:
  RawClient(const QHostAddress& to, quint16 port) {
    socket_.connectToHost(to, port);
    fakes::processEventsUntil([this] {
      return socket_.state() == QAbstractSocket::ConnectedState || socket_.state() == QAbstractSocket::UnconnectedState;
    });
  }
  bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  void send(const QByteArray& bytes) { socket_.write(bytes); }
  // The next whole reply, or what came before the connection closed or time ran out.
  RawReply receive(int ms = 5000) {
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
    got_ = got_.mid(end + 4 + r.body.size());
    return r;
  }
  bool closedByPeer(int ms = 2000) {
    return fakes::processEventsUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, ms);
  }

 private:
  QTcpSocket socket_;
  QByteArray got_;
};

inline QByteArray rawRequest(const QByteArray& method, const QByteArray& target, const QByteArray& body, quint16 port,
                             const QList<QByteArray>& headers = {}, bool defaultHost = true) {
  QByteArray out = method + ' ' + target + " HTTP/1.1\r\n";
  if (defaultHost) out += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
  for (const QByteArray& h : headers) out += h + "\r\n";
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  return out;
}

inline std::string connectionRequestJson(const std::string& uid, const std::string& connectionId, const std::string& port) {
  return R"({"event":{"data":{"software_platform":{},"composable_uid":")" + uid + R"(","connection_id":")" + connectionId +
         R"(","plugin_port":)" + port + R"(},"key":"connection_request"},"jdi_key":"ConnectionJdi"})";
}

inline std::string infoRequestJson() {
  return R"({"event":{"data":{"composable_uid":"c_courtyard_dusk","composable_version_uid":"cv_1"},"key":"composable_info_request"},"jdi_key":"ComposableJdi"})";
}

inline std::string saveRequestJson() {
  return R"({"event":{"data":{"composable_uid":"c_courtyard_dusk","blend_file_path":"/scenes/a.blend"},"key":"composable_save_request"},"jdi_key":"ComposableJdi"})";
}

inline std::string heartbeatJson(const std::string& connectionId) {
  return R"({"event":{"data":{"connection_id":")" + connectionId + R"("},"key":"heartbeat_request"},"jdi_key":"ConnectionJdi"})";
}

// A slow handler's answer: given once `release` is set.
inline QCoro::Task<HTTPResponse> answerOnceReleased(std::shared_ptr<bool> release, HTTPResponse response) {
  while (!*release) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  co_return response;
}

// An add-on's notice listener: takes every request, whatever its method, and answers 200 (or,
// hung, never answers).
class AddonListener {
 public:
  explicit AddonListener(bool hung = false) : hung_(hung) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          if (!rawReplyComplete(*buffer)) return;  // a request's head and body read alike
          requests.push_back(parseRawRequest(*buffer));
          buffer->clear();
          if (!hung_) s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }

  struct Request {
    QByteArray requestLine;
    RawReply parts;  // head and body
  };
  std::vector<Request> requests;

 private:
  static Request parseRawRequest(const QByteArray& got) {
    Request r;
    r.parts = parseRawReply(got);
    r.requestLine = r.parts.head.left(r.parts.head.indexOf("\r\n"));
    return r;
  }

  QTcpServer server_;
  bool hung_;
};

struct EndpointFixture {
  fakes::AccountFixture f;
  std::shared_ptr<ManualMonotonicClock> clock = std::make_shared<ManualMonotonicClock>();
  PluginMessageHandlers handlers;
  std::unique_ptr<state::Container> c;
  state::Subscription sub;
  std::vector<std::string> logs;
  int logSub = Logger::root().subscribe([this](const LogRecord& r) {
    if (r.loggerName == "plugin_controller") logs.push_back(r.message);
  });

  EndpointFixture() { Logger::get("plugin_controller").setLevel(LogLevel::Finest); }
  ~EndpointFixture() {
    sub.close();
    c.reset();
    Logger::root().unsubscribe(logSub);
  }

  // Starts the endpoint and waits until it serves (false when it does not).
  bool start(std::vector<state::Override> extra = {}) {
    extra.push_back(state::overrideWithValue(monotonicClockProvider, std::shared_ptr<MonotonicClock>(clock)));
    extra.push_back(state::overrideWithValue(pluginMessageHandlersProvider, handlers));
    extra.push_back(state::overrideWithValue(packagenInfoStateProvider, PackageInfo{"Vorlane Hub", "1.4.0", "57"}));
    c = f.makeContainer(std::move(extra));
    sub = c->listen(pluginControllerProvider, [](const PluginState&, const PluginState&) {});
    return fakes::processEventsUntil([this] { return state().initialisedOrNull() != nullptr; });
  }

  PluginController& endpoint() { return c->notifier(pluginControllerProvider); }
  const PluginState& state() { return c->read(pluginControllerProvider); }
  quint16 port() { return static_cast<quint16>(state().initialisedOrNull()->appPort); }
  const PluginConnections& table() { return state().initialisedOrNull()->connections; }

  // Composables 301 ("c_courtyard_dusk") and 302 ("c_stone_hall") in the local cache.
  void seedComposables() {
    LocalCacheDatabase& db = *fakes::runTask(state::awaitData(*c, cacheDatabaseProvider));
    for (std::int64_t id : {301, 302}) {
      const Json data = *fakes::composableSeed().composable(id);
      ComposableStateController::writeToCache(Composable::fromJson(data), db, std::nullopt, &data, f.time->now());
    }
  }

  RawReply exchange(const QByteArray& bytes, int ms = 5000) {
    RawClient client(QHostAddress::LocalHost, port());
    if (!client.connected()) return {-1, {}, {}};
    client.send(bytes);
    return client.receive(ms);
  }
  RawReply post(const std::string& json, const QByteArray& target = "/") {
    return exchange(rawRequest("POST", target, QByteArray::fromStdString(json), port()));
  }
  bool logged(const std::string& part) const {
    for (const auto& l : logs) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

}  // namespace vorlane::test
