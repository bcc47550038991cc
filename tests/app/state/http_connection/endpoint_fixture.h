#pragma once

// The add-on endpoint served for real on 127.0.0.1, in a container over the fake cloud and a real
// SQLite cache, with a monotonic clock the test moves. Requests go out as raw bytes on a socket,
// so that tests choose every header; add-ons' listeners are plain sockets that take any request.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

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
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace vorlane::test {

struct RawReply {
  int status = 0;  // 0: no reply; -1: no connection
  QByteArray head;
  QByteArray body;

  QByteArray header(const QByteArray& name) const;
  std::string text() const { return body.toStdString(); }
};

// Whether `got` holds a whole reply (headers and as much body as they announce).
bool rawReplyComplete(const QByteArray& got);
RawReply parseRawReply(const QByteArray& got);

// A client socket whose exchanges run on the loop, as the server's do.
class RawClient {
 public:
  RawClient(const QHostAddress& to, quint16 port);
  bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  void send(const QByteArray& bytes) { socket_.write(bytes); }
  // The next whole reply, or what came before the connection closed or time ran out.
  RawReply receive(int ms = 5000);
  bool closedByPeer(int ms = 2000);

 private:
  QTcpSocket socket_;
  QByteArray got_;
};

QByteArray rawRequest(const QByteArray& method, const QByteArray& target, const QByteArray& body, quint16 port,
                      const QList<QByteArray>& headers = {}, bool defaultHost = true);

std::string connectionRequestJson(const std::string& uid, const std::string& connectionId, const std::string& port);
std::string infoRequestJson();
std::string saveRequestJson();
std::string heartbeatJson(const std::string& connectionId);

// A slow handler's answer: given once `release` is set.
QCoro::Task<HTTPResponse> answerOnceReleased(std::shared_ptr<bool> release, HTTPResponse response);

// An add-on's notice listener: takes every request, whatever its method, and answers 200 (or,
// hung, never answers).
class AddonListener {
 public:
  explicit AddonListener(bool hung = false);
  quint16 port() const { return server_.serverPort(); }

  struct Request {
    QByteArray requestLine;
    RawReply parts;  // head and body
  };
  std::vector<Request> requests;

 private:
  static Request parseRawRequest(const QByteArray& got);

  QTcpServer server_;
  bool hung_;
};

struct EndpointFixture {
  fakes::AccountFixture f;
  std::shared_ptr<ManualMonotonicClock> clock = std::make_shared<ManualMonotonicClock>();
  PluginMessageHandlers handlers;
  std::unique_ptr<state::Container> c;
  state::Subscription sub;
  test::LogCapture logs{{.logger = "plugin_controller",
                         .form = test::LogCapture::Form::message,
                         .levels = {{"plugin_controller", LogLevel::Finest}}}};

  EndpointFixture();
  ~EndpointFixture();

  // Starts the endpoint and waits until it serves (false when it does not).
  bool start(std::vector<state::Override> extra = {});

  PluginController& endpoint();
  const PluginState& state();
  quint16 port();
  const PluginConnections& table();

  // Composables 301 ("c_courtyard_dusk") and 302 ("c_stone_hall") in the local cache.
  void seedComposables();

  RawReply exchange(const QByteArray& bytes, int ms = 5000);
  RawReply post(const std::string& json, const QByteArray& target = "/");
  bool logged(const std::string& part) const;
};

}  // namespace vorlane::test
