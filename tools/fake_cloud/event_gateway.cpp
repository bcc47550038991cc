#include "tools/fake_cloud/event_gateway.h"

namespace vorlane::fake_cloud {

namespace {

HttpResponse gatewayError(int status, const std::string& message) {
  return HttpResponse::json(status, Json{{"message", message}, {"code", status}});
}

const Json* findMember(const Json& data, const std::string& key) {
  if (!data.is_object()) return nullptr;
  if (data.contains(key)) return &data[key];
  for (const auto& [name, value] : data.items()) {
    if (value.is_object() && value.contains(key)) return &value[key];
  }
  return nullptr;
}

bool filterMatches(const Json& filter, const Json& data, const Json& match) {
  for (const auto& [key, expected] : filter.items()) {
    // The token proves who subscribes; it is checked when the stream opens, not per event.
    if (key == "authorization") continue;
    const Json* actual = match.is_object() ? (match.contains(key) ? &match[key] : nullptr) : findMember(data, key);
    if (!actual || *actual != expected) return false;
  }
  return true;
}

}  // namespace

bool subscriptionsMatch(const Json& subscriptions, const std::string& type, const Json& data, const Json& match) {
  for (const Json& s : subscriptions) {
    if (s["eventType"] != type) continue;
    const Json& oneOf = s["oneOf"];
    if (oneOf.empty()) return true;
    for (const Json& filter : oneOf) {
      if (filterMatches(filter, data, match)) return true;
    }
  }
  return false;
}

EventGateway::EventGateway(CloudCore& core, std::function<bool(const QByteArray&)> tokenValid, QObject* parent)
    : QObject(parent), core_(core), tokenValid_(std::move(tokenValid)) {
  connect(&heartbeatTimer_, &QTimer::timeout, this, &EventGateway::heartbeat);
}

void EventGateway::setHeartbeatInterval(int ms) {
  heartbeatTimer_.stop();
  if (ms > 0) heartbeatTimer_.start(ms);
}

void EventGateway::handle(HttpExchange* exchange) {
  const HttpRequest& request = exchange->request();
  if (request.method != "GET") return exchange->respond(gatewayError(405, "Method Not Allowed"));
  if (!request.header("accept").contains("text/event-stream")) {
    return exchange->respond(gatewayError(406, "Accept must be text/event-stream"));
  }
  if (!request.query.hasQueryItem(QStringLiteral("subscriptions"))) {
    return exchange->respond(gatewayError(400, "missing query parameter subscriptions"));
  }
  const Json subscriptions = Json::parse(request.queryItem(QStringLiteral("subscriptions")).toStdString(), nullptr, false);
  if (!subscriptions.is_array()) return exchange->respond(gatewayError(400, "subscriptions must be a JSON list"));
  for (const Json& s : subscriptions) {
    if (!s.is_object() || !s.contains("eventType") || !s["eventType"].is_string() || !s.contains("oneOf") ||
        !s["oneOf"].is_array()) {
      return exchange->respond(gatewayError(400, "each subscription needs eventType and oneOf"));
    }
    for (const Json& filter : s["oneOf"]) {
      if (!filter.is_object()) return exchange->respond(gatewayError(400, "each oneOf filter must be an object"));
      if (filter.contains("authorization")) {
        const Json& token = filter["authorization"];
        if (!token.is_string() || !tokenValid_(QByteArray::fromStdString(token.get<std::string>()))) {
          return exchange->respond(gatewayError(401, "invalid authorization in subscription"));
        }
      }
    }
  }

  exchange->beginStream(200, {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}});
  streams_.push_back({exchange, subscriptions});
  connect(exchange, &HttpExchange::closed, this, [this, exchange] {
    std::erase_if(streams_, [exchange](const Stream& s) { return s.exchange == exchange; });
    emit streamClosed();
  });
  Stream& stream = streams_.back();
  writeEvent(stream, "rig.connection.create",
             envelope("rig.connection.create", Json{{"connection_token", randomToken(24)}}, true));
  writeEvent(stream, "rig.subscriptions_set", envelope("rig.subscriptions_set", subscriptions, true));
  if (onStreamOpened_) onStreamOpened_(subscriptions);
  emit streamOpened();
}

Json EventGateway::envelope(const std::string& type, const Json& data, bool gatewayEvent) const {
  Json e = {{"data", data}, {"id", randomUuid()}, {"source", gatewayEvent ? "rig" : "vorlane-backend"}, {"specversion", "0.2"}};
  if (gatewayEvent) e["time"] = core_.isoNow();
  e["type"] = type;
  return e;
}

void EventGateway::writeEvent(Stream& stream, const std::string& name, const Json& envelope) {
  if (!stream.exchange) return;
  stream.exchange->writeStream(QByteArray("event: ") + QByteArray::fromStdString(name) + "\ndata: " +
                               QByteArray::fromStdString(envelope.dump()) + "\n\n");
}

int EventGateway::push(const std::string& type, const Json& data, const Json& match) {
  prune();
  const Json e = envelope(type, data, false);
  int reached = 0;
  for (Stream& stream : streams_) {
    if (!subscriptionsMatch(stream.subscriptions, type, data, match)) continue;
    writeEvent(stream, type, e);
    ++reached;
  }
  return reached;
}

void EventGateway::heartbeat() {
  prune();
  // A comment and the blank line that ends the block: an event without a name.
  for (Stream& stream : streams_) stream.exchange->writeStream(":heartbeat\n\n");
}

void EventGateway::cutAll() {
  prune();
  const auto streams = streams_;
  for (const Stream& stream : streams) {
    if (stream.exchange) stream.exchange->endStream();
  }
}

void EventGateway::sendMalformed() {
  prune();
  for (Stream& stream : streams_) stream.exchange->writeStream("event: composable-full-update\ndata: {\"data\": {\n\n");
}

int EventGateway::streamCount() const {
  int n = 0;
  for (const Stream& stream : streams_) n += stream.exchange ? 1 : 0;
  return n;
}

int EventGateway::subscriberCount(const std::string& eventType) const {
  int n = 0;
  for (const Stream& stream : streams_) {
    if (!stream.exchange) continue;
    for (const Json& s : stream.subscriptions) {
      if (s["eventType"] == eventType) {
        ++n;
        break;
      }
    }
  }
  return n;
}

void EventGateway::prune() {
  std::erase_if(streams_, [](const Stream& s) { return s.exchange.isNull(); });
}

}  // namespace vorlane::fake_cloud
