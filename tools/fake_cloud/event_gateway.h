#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

// The event gateway: GET "/_rig/v1/connection/sse?subscriptions=<JSON list>" opens a
// server-sent-event stream that first announces the connection and its subscriptions, then
// carries heartbeats (blocks without an event name) and the events its subscriptions match.
class EventGateway : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kPath = "/_rig/v1/connection/sse";

  // `tokenValid` checks the ID tokens that subscription filters carry under "authorization".
  EventGateway(CloudCore& core, std::function<bool(const QByteArray&)> tokenValid, QObject* parent = nullptr);

  void handle(HttpExchange* exchange);

  // Sends an event to every stream with a matching subscription. A filter matches when each of
  // its members equals the same member of `match` (or, without `match`, of the payload or of an
  // object directly inside it). Returns the number of streams reached.
  int push(const std::string& type, const Json& data, const Json& match = Json());
  void heartbeat();
  void cutAll();
  void sendMalformed();
  void setHeartbeatInterval(int ms);

  // Called with the subscription list of each stream that opens.
  void setOnStreamOpened(std::function<void(const Json&)> callback) { onStreamOpened_ = std::move(callback); }

  int streamCount() const;
  // Streams whose subscriptions include `eventType`.
  int subscriberCount(const std::string& eventType) const;

 signals:
  void streamOpened();
  void streamClosed();

 private:
  struct Stream {
    QPointer<HttpExchange> exchange;
    Json subscriptions;
  };

  void writeEvent(Stream& stream, const std::string& name, const Json& envelope);
  Json envelope(const std::string& type, const Json& data, bool gatewayEvent) const;
  void prune();

  CloudCore& core_;
  std::function<bool(const QByteArray&)> tokenValid_;
  std::function<void(const Json&)> onStreamOpened_;
  std::vector<Stream> streams_;
  QTimer heartbeatTimer_;
};

// Whether an event with payload `data` (and match fields `match`) passes the subscription list.
bool subscriptionsMatch(const Json& subscriptions, const std::string& type, const Json& data, const Json& match);

}  // namespace vorlane::fake_cloud
