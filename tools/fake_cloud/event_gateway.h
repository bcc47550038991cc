#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/http_server.h"

namespace vorlane::fake_cloud {

// What a stream does once its head and the two gateway events are out. A stream to be reset is
// held, silent, until resetHeld(): only its client can tell that it has read what came before,
// and a reset ahead of that read is a different fault (Qt even sends the request again when the
// reset beats the response's head).
enum class StreamOpening {
  Normal,
  Stall,               // nothing more: no heartbeat, no event, no end
  End,                 // a clean end of the response
  Reset,               // held, then the connection is reset
  HeartbeatThenReset,  // one heartbeat, held, then the connection is reset
};

// How blocks go on the wire: the line end, and whether every byte is a write of its own.
struct StreamFraming {
  QByteArray lineEnd = "\n";
  bool byteWrites = false;
};

// The event gateway: GET "/_rig/v1/connection/sse?subscriptions=<JSON list>" opens a
// server-sent-event stream that first announces the connection and its subscriptions, then
// carries heartbeats (blocks without an event name) and the events its subscriptions match.
// A filter naming an account (an "owner_id", a "workspace_id", or the creator uid beside an
// "authorization") must name the account of the list's authorization token: 403 otherwise.
class EventGateway : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kPath = "/_rig/v1/connection/sse";

  // `verifyToken` names the user of an ID token that subscription filters carry under
  // "authorization", or null when the token is not valid.
  EventGateway(CloudCore& core, std::function<const AuthUser*(const QByteArray&)> verifyToken,
               QObject* parent = nullptr);

  void handle(HttpExchange* exchange);

  // Sends an event to every stream with a matching subscription. A filter matches when each of
  // its members equals the same member of `match` (or, without `match`, of the payload or of an
  // object directly inside it). Returns the number of streams reached.
  int push(const std::string& type, const Json& data, const Json& match = Json());
  // As push, a stream matching any of `matches` receiving the event once.
  int pushToAny(const std::string& type, const Json& data, const std::vector<Json>& matches);
  void heartbeat();
  void cutAll();  // a clean end of every open stream
  void resetAll();
  // Resets the streams held for it (opened as Reset or HeartbeatThenReset), once their client
  // has read what they wrote. Returns how many.
  int resetHeld();
  void sendMalformed();
  // Bytes as they stand, on every open stream that is not stalled.
  void writeRaw(const QByteArray& bytes);
  void setHeartbeatInterval(int ms);
  // The next `count` streams that open behave so; a negative count: every stream until Normal.
  void setOpening(StreamOpening opening, int count = 1);
  void setFraming(const StreamFraming& framing) { framing_ = framing; }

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
    bool stalled = false;
    std::shared_ptr<QByteArray> backlog;  // bytes still to trickle out
    bool heldForReset = false;
  };

  // Why the list is refused, or empty when every filter is the subscriber's own.
  std::string scopeError(const Json& subscriptions) const;
  StreamOpening takeOpening();
  // `ownLineEnds`: the bytes go as they stand, not in the framing's line ends.
  void send(Stream& stream, QByteArray bytes, bool ownLineEnds = false);
  void writeEvent(Stream& stream, const std::string& name, const Json& envelope);
  Json envelope(const std::string& type, const Json& data, bool gatewayEvent) const;
  void prune();

  CloudCore& core_;
  std::function<const AuthUser*(const QByteArray&)> verifyToken_;
  std::function<void(const Json&)> onStreamOpened_;
  std::vector<Stream> streams_;
  QTimer heartbeatTimer_{this};  // a child, so that it moves threads with the gateway
  StreamOpening opening_ = StreamOpening::Normal;
  int openingCount_ = 0;
  StreamFraming framing_;
};

// Whether an event with payload `data` (and match fields `match`) passes the subscription list.
bool subscriptionsMatch(const Json& subscriptions, const std::string& type, const Json& data, const Json& match);

// The value of a query item as forms encode it: "+" is a blank, then percent-decoding.
QString formQueryItem(const QByteArray& rawQuery, const QByteArray& name);

}  // namespace vorlane::fake_cloud
