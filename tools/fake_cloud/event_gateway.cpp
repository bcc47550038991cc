/*
 * Keeps a list of open event streams and writes each pushed event to those whose subscriptions
 * match it. A request passes the checks of form, token and account scope before its stream is
 * listed, and its two opening events go out before any push. Pushes, heartbeats and raw writes all
 * pass through send(), which applies the framing that tests can vary. A stream leaves the list
 * when its exchange closes, and prune() drops those whose exchange is gone. Tests can also have
 * the next streams stall, end or wait for a reset.
 */
#include "tools/fake_cloud/event_gateway.h"

#include <QUrl>

#include "tools/fake_cloud/account_directory.h"
#include "tools/fake_cloud/backend_errors.h"

namespace vorlane::fake_cloud {

namespace event_gateway {
namespace {

// The gateway's failures carry their status as their code.
HttpResponse refusal(int status, const std::string& message) { return backendErrorResponse(status, message, status); }

// Looks at the top level first, then one level down in member order, and no deeper. In
// {"correlation_id": "", "composable": {"owner_id": 7}} the key "owner_id" is found inside
// "composable".
const Json* findMember(const Json& data, const std::string& key) {
  if (!data.is_object()) return nullptr;
  if (data.contains(key)) return &data[key];
  for (const auto& [name, value] : data.items()) {
    if (value.is_object() && value.contains(key)) return &value[key];
  }
  return nullptr;
}

// All keys of the filter must agree, so an empty filter, or one with only an authorization,
// matches every event. If `match` is an object it alone is consulted, and a key it lacks fails
// even when the payload has it.
bool filterMatches(const Json& filter, const Json& data, const Json& match) {
  for (const auto& [key, expected] : filter.items()) {
    // The token proves who subscribes; it is checked when the stream opens, not per event.
    if (key == "authorization") continue;
    const Json* actual = match.is_object() ? (match.contains(key) ? &match[key] : nullptr) : findMember(data, key);
    if (!actual || *actual != expected) return false;
  }
  return true;
}

// The ids are compared as JSON values, so the string "5" is not the number 5.
bool isMemberWorkspace(const Json& creator, const Json& workspaceId) {
  for (const Json& w : creator.value("member_workspaces", Json::array())) {
    if (w.value("id", Json()) == workspaceId) return true;
  }
  return false;
}

// One byte a millisecond, so that the client reads them one by one.
void trickle(QPointer<HttpExchange> exchange, std::shared_ptr<QByteArray> backlog) {
  // Each round writes one byte and arms the next, so 30 bytes take about 30 ms or more. The
  // backlog is shared: bytes that send() appends meanwhile are taken up by the same chain. The
  // exchange is the timer's context, so nothing fires after it is destroyed.
  if (!exchange || backlog->isEmpty()) return;
  exchange->writeStream(backlog->left(1));
  backlog->remove(0, 1);
  if (backlog->isEmpty()) return;
  QTimer::singleShot(1, exchange.data(), [exchange, backlog] { trickle(exchange, backlog); });
}

}  // namespace
}  // namespace event_gateway

// Reads the raw query, in which "+" stands for a space. The plus signs are replaced before the
// percent-decoding, so that an encoded plus survives: "a+b%2Bc" gives "a b+c". The first item with
// the name wins; a missing name gives a null string.
QString formQueryItem(const QByteArray& rawQuery, const QByteArray& name) {
  for (const QByteArray& item : rawQuery.split('&')) {
    const qsizetype eq = item.indexOf('=');
    const QByteArray key = eq < 0 ? item : item.left(eq);
    if (QUrl::fromPercentEncoding(QByteArray(key).replace('+', ' ')).toUtf8() != name) continue;
    QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
    return QUrl::fromPercentEncoding(value.replace('+', ' '));
  }
  return {};
}

// One matching filter of one subscription to this type is enough, and an empty oneOf takes every
// event of the type. The subscriptions must have the shape that handle() checks, since the members
// are read without a test.
bool subscriptionsMatch(const Json& subscriptions, const std::string& type, const Json& data, const Json& match) {
  for (const Json& s : subscriptions) {
    if (s["eventType"] != type) continue;
    const Json& oneOf = s["oneOf"];
    if (oneOf.empty()) return true;
    for (const Json& filter : oneOf) {
      if (event_gateway::filterMatches(filter, data, match)) return true;
    }
  }
  return false;
}

EventGateway::EventGateway(CloudCore& core, std::function<const AuthUser*(const QByteArray&)> verifyToken,
                           QObject* parent)
    : QObject(parent), core_(core), verifyToken_(std::move(verifyToken)) {
  connect(&heartbeatTimer_, &QTimer::timeout, this, &EventGateway::heartbeat);
}

// Zero or less turns the heartbeat off.
void EventGateway::setHeartbeatInterval(int ms) {
  heartbeatTimer_.stop();
  if (ms > 0) heartbeatTimer_.start(ms);
}

// The checks run from the cheapest to the account scope, and each refusal returns before a stream
// exists.
void EventGateway::handle(HttpExchange* exchange) {
  const HttpRequest& request = exchange->request();
  if (request.method != "GET") return exchange->respond(event_gateway::refusal(405, "Method Not Allowed"));
  if (!request.header("accept").contains("text/event-stream")) {
    return exchange->respond(event_gateway::refusal(406, "Accept must be text/event-stream"));
  }
  if (!request.query.hasQueryItem(QStringLiteral("subscriptions"))) {
    return exchange->respond(event_gateway::refusal(400, "missing query parameter subscriptions"));
  }
  const Json subscriptions =
      Json::parse(formQueryItem(request.rawQuery, "subscriptions").toStdString(), nullptr, false);
  if (!subscriptions.is_array())
    return exchange->respond(event_gateway::refusal(400, "subscriptions must be a JSON list"));
  for (const Json& s : subscriptions) {
    // scopeError() and subscriptionsMatch() read these members unchecked, so nothing may get past
    // this loop without them.
    if (!s.is_object() || !s.contains("eventType") || !s["eventType"].is_string() || !s.contains("oneOf") ||
        !s["oneOf"].is_array()) {
      return exchange->respond(event_gateway::refusal(400, "each subscription needs eventType and oneOf"));
    }
    for (const Json& filter : s["oneOf"]) {
      if (!filter.is_object())
        return exchange->respond(event_gateway::refusal(400, "each oneOf filter must be an object"));
      if (filter.contains("authorization")) {
        const Json& token = filter["authorization"];
        if (!token.is_string() || !verifyToken_(QByteArray::fromStdString(token.get<std::string>()))) {
          return exchange->respond(event_gateway::refusal(401, "invalid authorization in subscription"));
        }
      }
    }
  }

  if (const std::string refused = scopeError(subscriptions); !refused.empty()) {
    return exchange->respond(event_gateway::refusal(403, refused));
  }

  // Taken only after all checks, so a refused request does not use up an opening that a test has
  // set.
  const StreamOpening opening = takeOpening();
  exchange->beginStream(200, {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}}, true);
  streams_.push_back({exchange, subscriptions, false, std::make_shared<QByteArray>()});
  // This handler changes streams_, so code that closes exchanges must not be iterating over that
  // list.
  connect(exchange, &HttpExchange::closed, this, [this, exchange] {
    std::erase_if(streams_, [exchange](const Stream& s) { return s.exchange == exchange; });
    emit streamClosed();
  });
  // Valid only while streams_ is unchanged. It is not used after the switch, where ending the
  // exchange may take the stream out of the list.
  Stream& stream = streams_.back();
  writeEvent(stream, "rig.connection.create",
             envelope("rig.connection.create", Json{{"connection_token", randomToken(24)}}, true));
  writeEvent(stream, "rig.subscriptions_set", envelope("rig.subscriptions_set", subscriptions, true));
  switch (opening) {
    case StreamOpening::Normal:
      break;
    case StreamOpening::Stall:
      // A stalled stream stays open and has had its two opening events, but pushes, heartbeats and
      // raw writes skip it from now on.
      stream.stalled = true;
      break;
    case StreamOpening::End:
      exchange->endStream();
      break;
    case StreamOpening::HeartbeatThenReset:
      send(stream, ":heartbeat\n\n");
      [[fallthrough]];
    case StreamOpening::Reset:
      stream.stalled = true;
      // Marks the stream for resetHeld(), which cuts it later; until then it is silent like a
      // stalled one.
      stream.heldForReset = true;
      break;
  }
  // Runs after the opening events are handed to send(), so that whatever it pushes to this stream
  // comes behind them.
  if (onStreamOpened_) onStreamOpened_(subscriptions);
  emit streamOpened();
}

// Returns the reason for a refusal, or an empty string when the subscriptions may stand.
std::string EventGateway::scopeError(const Json& subscriptions) const {
  // The account of the list is the one its authorization tokens name; all of them must agree.
  const Json* account = nullptr;
  // This pass ends before the owner and workspace filters are checked, because the token may stand
  // in a later filter than the owner_id it covers.
  for (const Json& s : subscriptions) {
    for (const Json& filter : s["oneOf"]) {
      if (!filter.contains("authorization")) continue;
      const AuthUser* user = verifyToken_(QByteArray::fromStdString(filter["authorization"].get<std::string>()));
      const Json* creator = user ? creatorOf(core_.state, user->localId) : nullptr;
      if (!creator) return "the authorization names no account";
      if (account && (*account)["id"] != (*creator)["id"]) return "the authorizations name different accounts";
      account = creator;
      if (filter.contains("correlation_id") && filter["correlation_id"] != (*creator)["uid"]) {
        return "correlation_id names another creator";
      }
    }
  }
  for (const Json& s : subscriptions) {
    for (const Json& filter : s["oneOf"]) {
      const bool owner = filter.contains("owner_id"), workspace = filter.contains("workspace_id");
      if (!owner && !workspace) continue;
      if (!account) return "filters on an account need the account's authorization";
      if (owner && filter["owner_id"] != (*account)["id"]) return "owner_id names another account";
      if (workspace && !event_gateway::isMemberWorkspace(*account, filter["workspace_id"])) {
        return "workspace_id names a workspace of which the account is no member";
      }
    }
  }
  return {};
}

// A positive count is used up one stream at a time, and a negative one lasts until setOpening() is
// called again. With Stall and a count of 2, the first two streams stall and the third opens
// normally.
StreamOpening EventGateway::takeOpening() {
  if (openingCount_ == 0) return StreamOpening::Normal;
  if (openingCount_ > 0 && --openingCount_ == 0) {
    // The last use restores Normal, so the value has to be saved before it is overwritten.
    const StreamOpening last = opening_;
    opening_ = StreamOpening::Normal;
    return last;
  }
  return opening_;
}

void EventGateway::setOpening(StreamOpening opening, int count) {
  opening_ = opening;
  openingCount_ = opening == StreamOpening::Normal ? 0 : count;
}

// Line ends are replaced before the bytes are queued, so a longer line end is split into single
// bytes as well. With `ownLineEnds` the bytes keep theirs.
void EventGateway::send(Stream& stream, QByteArray bytes, bool ownLineEnds) {
  if (!stream.exchange) return;
  if (!ownLineEnds && framing_.lineEnd != "\n") bytes.replace('\n', framing_.lineEnd);
  if (!framing_.byteWrites) return stream.exchange->writeStream(bytes);
  // Read before the append: a backlog that is not empty already has a timer pending, and a second
  // chain would double the pace.
  const bool draining = !stream.backlog->isEmpty();
  stream.backlog->append(bytes);
  if (!draining) event_gateway::trickle(stream.exchange, stream.backlog);
}

// Only the gateway's own events carry a time. The members keep this order when written, with the
// type last.
Json EventGateway::envelope(const std::string& type, const Json& data, bool gatewayEvent) const {
  Json e = {{"data", data},
            {"id", randomUuid()},
            {"source", gatewayEvent ? "rig" : "vorlane-backend"},
            {"specversion", "0.2"}};
  if (gatewayEvent) e["time"] = core_.isoNow();
  e["type"] = type;
  return e;
}

// dump() without an indent writes one line and escapes line breaks inside strings, so a single
// data field holds the whole envelope. The blank line ends the event.
void EventGateway::writeEvent(Stream& stream, const std::string& name, const Json& envelope) {
  send(stream, QByteArray("event: ") + QByteArray::fromStdString(name) +
                   "\ndata: " + QByteArray::fromStdString(envelope.dump()) + "\n\n");
}

int EventGateway::push(const std::string& type, const Json& data, const Json& match) {
  return pushToAny(type, data, {match});
}

// Returns the number of streams written to, not of matches: a stream that fits several of
// `matches` gets the event once. With no matches nothing is sent; a match that is not an object
// leaves the decision to the payload.
int EventGateway::pushToAny(const std::string& type, const Json& data, const std::vector<Json>& matches) {
  prune();
  // Built once, so all the streams reached see the same event id.
  const Json e = envelope(type, data, false);
  int reached = 0;
  for (Stream& stream : streams_) {
    if (stream.stalled) continue;
    bool matched = false;
    for (const Json& match : matches) matched = matched || subscriptionsMatch(stream.subscriptions, type, data, match);
    if (!matched) continue;
    writeEvent(stream, type, e);
    ++reached;
  }
  return reached;
}

void EventGateway::heartbeat() {
  prune();
  // A comment and the blank line that ends the block: an event without a name.
  for (Stream& stream : streams_) {
    if (!stream.stalled) send(stream, ":heartbeat\n\n");
  }
}

void EventGateway::cutAll() {
  prune();
  // Works on a copy, because closing an exchange removes its stream from streams_ while the loop
  // runs.
  const auto streams = streams_;
  for (const Stream& stream : streams) {
    if (stream.exchange) stream.exchange->endStream();
  }
}

void EventGateway::resetAll() {
  prune();
  const auto streams = streams_;
  for (const Stream& stream : streams) {
    if (stream.exchange) stream.exchange->resetStream();
  }
}

// Cuts the streams that were opened to be reset and returns how many were held when it began.
int EventGateway::resetHeld() {
  prune();
  std::vector<QPointer<HttpExchange>> held;
  for (const Stream& stream : streams_) {
    if (stream.heldForReset) held.push_back(stream.exchange);
  }
  // A reset closes the exchange, which takes its stream out of the list.
  for (const QPointer<HttpExchange>& exchange : held) {
    if (exchange) exchange->resetStream();
  }
  return static_cast<int>(held.size());
}

// For tests of the framing itself: the caller supplies complete blocks with their line ends, which
// still go out byte by byte if that is switched on.
void EventGateway::writeRaw(const QByteArray& bytes) {
  prune();
  for (Stream& stream : streams_) {
    if (!stream.stalled) send(stream, bytes, true);
  }
}

void EventGateway::sendMalformed() {
  prune();
  for (Stream& stream : streams_) {
    // The event block is complete but its JSON breaks off inside an object, so the client fails on
    // the data and not on the framing.
    if (!stream.stalled) send(stream, "event: composable-full-update\ndata: {\"data\": {\n\n");
  }
}

// Being const it cannot prune, so it skips the entries whose exchange is gone. Stalled streams
// count.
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
        // Counts a stream once, even if it subscribes to the type several times with different
        // filters.
        break;
      }
    }
  }
  return n;
}

// The pointer turns null by itself when the exchange is destroyed; this removes the entry left
// behind.
void EventGateway::prune() {
  std::erase_if(streams_, [](const Stream& s) { return s.exchange.isNull(); });
}

}  // namespace vorlane::fake_cloud
