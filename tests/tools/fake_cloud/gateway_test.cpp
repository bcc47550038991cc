// The event gateway's scoping by account, its stream behaviours and framing for fault tests, and
// stored records changed with their deltas pushed.
#include "tests/tools/fake_cloud/cloud_client.h"

#include "tests/support/gateway_controls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vorlane::fake_cloud::testing {
namespace gateway_test {
namespace {

namespace gw = vorlane::test::gateway;

// Row 1 of an account's list: its creator uid and ID token, then whatever else the case adds.
Json accountList(const std::string& creatorUid, const std::string& idToken, const Json& more = Json::array()) {
  // The uid and the token sit in the same filter object. This row is what ties the whole list to
  // an account, so the rows added after it carry no token of their own.
  Json list = Json::array({{{"eventType", "render-token-balance-update"},
                            {"oneOf", Json::array({{{"correlation_id", creatorUid}, {"authorization", idToken}}})}}});
  for (const Json& s : more) list.push_back(s);
  return list;
}

// Each object in `filters` is an alternative: an event needs to match only one of them.
Json row(const char* eventType, const Json& filters) { return Json{{"eventType", eventType}, {"oneOf", filters}}; }

// The raw body of a stream, read by read.
struct RawStream {
  // A QPointer turns null if the reply is deleted elsewhere, for example along with its network
  // manager, and the destructor then leaves it alone.
  QPointer<QNetworkReply> reply;
  QByteArray bytes;
  // Counts readyRead signals, not bytes, to show whether the stream came in many small pieces.
  int reads = 0;

  RawStream(CloudClient& client, const Json& subscriptions) {
    QNetworkRequest request(client.url(QStringLiteral("/_rig/v1/connection/sse?subscriptions=") +
                                       QString::fromStdString(subscriptionsQuery(subscriptions))));
    request.setRawHeader("Accept", "text/event-stream");
    reply = client.network().get(request);
    // The handler holds `this`, so the object has to stay where it is while the reply lives.
    QObject::connect(reply, &QNetworkReply::readyRead, [this] {
      bytes += reply->readAll();
      ++reads;
    });
  }
  ~RawStream() {
    if (reply) {
      // abort() emits signals. Disconnecting first keeps the handler from running on an object
      // that is being destroyed.
      reply->disconnect();
      reply->abort();
      reply->deleteLater();
    }
  }
};

// A stream read straight from its socket, below Qt's HTTP client: that client may report a reset
// chunked body as complete when the reset is read after the socket is gone, so only the wire tells
// an end (the last chunk) from a reset (ECONNRESET without it).
class WireStream {
 public:
  // Closed means that recv returned 0, Reset that it failed with ECONNRESET. A body that ended
  // properly can still be Open, because the server may keep the connection after the last chunk.
  enum class Ending { Open, Closed, Reset };

  WireStream(const QUrl& url) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(url.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This connect blocks, yet it does not deadlock with a server run by this thread's event loop:
    // the kernel completes the handshake for a listening socket. The address is always loopback,
    // and only the port is taken from the URL.
    ok_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!ok_) return;
    // Removing scheme and authority leaves the path and the encoded query, as a request line wants
    // them.
    const QByteArray request = "GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                               " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(url.port()) +
                               "\r\nAccept: text/event-stream\r\n\r\n";
    // MSG_NOSIGNAL turns a broken connection into an error instead of a SIGPIPE that would end the
    // test program. A partial send counts as a failure. The socket becomes non-blocking only after
    // this, so that read() can never stall the loop.
    ok_ = ::send(fd_, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~WireStream() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool connected() const { return ok_; }
  // Reads what has arrived; the loop serves the fake cloud in between.
  Ending read() {
    char chunk[4096];
    // Drains the socket, then keeps the ending once it is known. The kernel reports ECONNRESET
    // just once and a later recv would return 0, so without the stored value a second read() would
    // turn Reset into Closed.
    while (ending_ == Ending::Open) {
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n > 0) {
        bytes.append(chunk, int(n));
      } else if (n == 0) {
        ending_ = Ending::Closed;
      } else if (errno == ECONNRESET) {
        ending_ = Ending::Reset;
      } else {
        // Usually there is just nothing to read yet, so the stream stays Open and the caller tries
        // again after the loop has run.
        break;
      }
    }
    return ending_;
  }
  // `count` blocks arrived (each ends in a blank line), or the stream ended before them.
  bool hasBlocks(int count) {
    // Reads first, so it can serve as a wait condition alone. The blank line after the headers is
    // CRLF CRLF, which contains no "\n\n" and is not counted.
    read();
    // An ended stream also gives true, which spares the caller a timeout. Whoever needs the stream
    // open must check read() afterwards.
    return bytes.count("\n\n") >= count || ending_ != Ending::Open;
  }
  // The leading CRLF closes the chunk before, so a chunk size that merely ends in 0, such as "a0",
  // cannot match.
  bool endedWithLastChunk() const { return bytes.endsWith("\r\n0\r\n\r\n"); }
  // The event names of the whole blocks of the chunked body so far, "" for a block without one
  // (a heartbeat).
  std::vector<std::string> events() const {
    QByteArray body;
    qsizetype at = bytes.indexOf("\r\n\r\n");
    // The headers are not complete yet, so there is no body to look at.
    if (at < 0) return {};
    at += 4;
    while (true) {
      const qsizetype lineEnd = bytes.indexOf("\r\n", at);
      if (lineEnd < 0) break;
      bool ok = false;
      // Chunk sizes are hexadecimal: "1f" announces 31 bytes. They start 2 past the end of this
      // line, and the next size line starts 2 past their own end, after the CRLF that closes the
      // chunk.
      const qsizetype size = bytes.mid(at, lineEnd - at).toLongLong(&ok, 16);
      // Stops at the last chunk, at a size that does not parse, and at a chunk that has only
      // partly arrived. Everything is parsed afresh on each call, so a partial chunk is picked up
      // later.
      if (!ok || size == 0 || lineEnd + 2 + size > bytes.size()) break;
      body += bytes.mid(lineEnd + 2, size);
      at = lineEnd + 2 + size + 2;
    }
    std::vector<std::string> out;
    qsizetype from = 0;
    while (true) {
      // Blocks are sought in the joined body because a chunk need not end where a block does. A
      // trailing block without its blank line is left out.
      const qsizetype end = body.indexOf("\n\n", from);
      if (end < 0) break;
      std::string event;
      for (const QByteArray& line : body.mid(from, end - from).split('\n')) {
        // 7 is the length of "event: ".
        if (line.startsWith("event: ")) event = line.mid(7).toStdString();
      }
      out.push_back(event);
      from = end + 2;
    }
    return out;
  }

  // Everything received, with headers and chunk framing, as the checks for the last chunk need it.
  QByteArray bytes;

 private:
  // -1 until socket() succeeds, so the destructor closes nothing that was not opened.
  int fd_ = -1;
  bool ok_ = false;
  Ending ending_ = Ending::Open;
};

class GatewayTest : public FakeCloudTest {
 protected:
  void SetUp() override {
    // The base class comes first: it provides the cloud and the client that both sign-ins use.
    FakeCloudTest::SetUp();
    ada = client->signInAccount(*cloud)["idToken"].get<std::string>();
    bo = client->signInAccount(*cloud, QStringLiteral("bo"))["idToken"].get<std::string>();
  }

  Json adaList(const Json& more = Json::array()) const { return accountList("cr_ada_lumen", ada, more); }
  Json boList(const Json& more = Json::array()) const { return accountList("cr_bo_marsh", bo, more); }

  // ID tokens, fetched anew for each test. Ada is owner 1001 and bo is owner 1002.
  std::string ada, bo;
};

TEST_F(GatewayTest, FiltersNamingAnotherAccountAreRefused) {
  const Json ownRows =
      Json::array({row("workspace-delta-update", Json::array({{{"owner_id", 1001}}, {{"workspace_id", 501}}})),
                   row("creator-delta-update", Json::array({{{"owner_id", 1001}}}))});
  struct Case {
    const char* what;
    Json subscriptions;
    int status;
  };
  // The ids fix who may see what: ada may name owner 1001 and workspaces 501 and 502, while 503 is
  // bo's. One filter outside the account is enough to refuse the whole stream, even beside a valid
  // token row.
  const std::vector<Case> cases = {
      {"the account's own owner and workspace filters", adaList(ownRows), 200},
      {"a workspace the account shares with another",
       adaList(Json::array({row("take-delta-update", Json::array({{{"workspace_id", 502}}}))})), 200},
      {"bo in his own workspace",
       boList(Json::array({row("take-delta-update", Json::array({{{"workspace_id", 503}}}))})), 200},
      {"a login token's update needs no account",
       Json::array({row("login-token-update", Json::array({{{"correlation_id", "lt"}, {"login_token", "t"}}}))}), 200},
      {"another account's owner id",
       adaList(Json::array({row("take-delta-update", Json::array({{{"owner_id", 1002}}}))})), 403},
      {"another account's workspace",
       adaList(Json::array({row("take-delta-update", Json::array({{{"workspace_id", 503}}}))})), 403},
      {"an unknown workspace", adaList(Json::array({row("take-delta-update", Json::array({{{"workspace_id", 999}}}))})),
       403},
      {"another creator's uid beside the token", accountList("cr_bo_marsh", ada), 403},
      {"an owner filter without any token",
       Json::array({row("creator-delta-update", Json::array({{{"owner_id", 1001}}}))}), 403},
      {"two tokens of two accounts", Json::array({adaList()[0], boList()[0]}), 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SseListener stream(*client, c.subscriptions);
    if (c.status == 200) {
      // An accepted stream stays open, so the wait is for its two opening blocks. The second
      // echoes the subscription list, and comparing it whole shows that nothing was dropped or
      // rewritten.
      ASSERT_TRUE(stream.waitForBlocks(2));
      EXPECT_EQ(stream.status(), 200);
      EXPECT_EQ(Json::parse(stream.blocks()[1].data)["data"], c.subscriptions);
    } else {
      // A refused stream finishes by itself with the error status, so there are no blocks to wait
      // for.
      ASSERT_TRUE(waitUntil([&] { return stream.finished(); }));
      EXPECT_EQ(stream.status(), c.status);
    }
  }
}

TEST_F(GatewayTest, ThePlusOfAQueryReadsAsABlank) {
  // As sent: one "+" left bare, one encoded.
  const QString list = QStringLiteral(
      "[{\"eventType\":\"login-token-update\",\"oneOf\":[{\"correlation_id\":\"a+b\",\"login_token\":\"c+d\"}]}]");
  QByteArray query = QUrl::toPercentEncoding(list);
  // Encoding turned both plus signs into %2B. Only the first is put back, which leaves "a+b"
  // beside "c%2Bd"; 3 is the length of "%2B".
  query.replace(query.indexOf("%2B"), 3, "+");
  // Built from bytes that are already encoded, and parsed strictly, so that the bare plus and the
  // %2B reach the server as written here.
  QNetworkRequest request(
      QUrl::fromEncoded(client->url(QStringLiteral("/_rig/v1/connection/sse")).toEncoded() + "?subscriptions=" + query,
                        QUrl::StrictMode));
  request.setRawHeader("Accept", "text/event-stream");
  QNetworkReply* reply = client->network().get(request);
  QByteArray body;
  QObject::connect(reply, &QNetworkReply::readyRead, [&] { body += reply->readAll(); });
  ASSERT_TRUE(waitUntil([&] { return body.count("\n\n") >= 2; }));
  // The echoed list shows how the server read the query: the bare plus became a blank and the
  // encoded one stayed a plus.
  EXPECT_TRUE(body.contains(R"({"correlation_id":"a b","login_token":"c+d"})")) << body.toStdString();
  // Ended here, while the local `body` that the handler appends to still exists.
  reply->abort();
  reply->deleteLater();
}

TEST_F(GatewayTest, TheNextStreamsBehaveAsAsked) {
  struct Case {
    const char* what;
    // Sets the behaviour of the next stream only, so it has to run before that stream opens.
    std::function<void()> ask;
    std::vector<std::string> events;  // the blocks' event names, "" for a heartbeat
    bool ends;
    // Whether the last chunk arrives. It matters only where `ends` is set: an end has it, a reset
    // does not.
    bool cleanly;
    bool held;  // open and silent until resetHeld()
  };
  const std::vector<Case> cases = {
      {"stall: nothing after the gateway's events",
       [&] { gw::stallNext(*cloud); },
       {"rig.connection.create", "rig.subscriptions_set"},
       false,
       false,
       false},
      {"end: a clean end",
       [&] { gw::endNext(*cloud); },
       {"rig.connection.create", "rig.subscriptions_set"},
       true,
       true,
       false},
      {"reset", [&] { gw::resetNext(*cloud); }, {"rig.connection.create", "rig.subscriptions_set"}, true, false, true},
      {"one heartbeat, then reset",
       [&] { gw::heartbeatThenResetNext(*cloud); },
       {"rig.connection.create", "rig.subscriptions_set", ""},
       true,
       false,
       true},
  };
  // The creator row matters: with it the update below would reach the asked stream too, if that
  // stream behaved as usual.
  const Json list = adaList(Json::array({row("creator-delta-update", Json::array({{{"owner_id", 1001}}}))}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.ask();
    // Read from the wire: Qt's client may take a reset for an end.
    WireStream asked(client->url(QStringLiteral("/_rig/v1/connection/sse?subscriptions=") +
                                 QString::fromStdString(subscriptionsQuery(list))));
    ASSERT_TRUE(asked.connected());
    // events() only looks at bytes already read. The read() in the second half is what fetches
    // more, and it runs as long as events are still lacking.
    ASSERT_TRUE(waitUntil(
        [&] { return asked.events().size() >= c.events.size() || asked.read() != WireStream::Ending::Open; }));
    // The one after it is as usual; what it hears, the asked stream would have heard first.
    SseListener usual(*client, list);
    ASSERT_TRUE(usual.waitForBlocks(2));
    cloud->sendHeartbeat();
    gw::updateCreator(*cloud, 1001, {{"bio", "hello"}});
    // Two opening blocks, the heartbeat and the creator update make 4. Once they are here,
    // anything meant for the older stream has been sent as well.
    ASSERT_TRUE(usual.waitForBlocks(4));
    // A stream to reset waits for the word that its client has read what came before.
    if (!c.ends || c.held) {
      EXPECT_EQ(asked.read(), WireStream::Ending::Open);
      EXPECT_FALSE(asked.endedWithLastChunk());
    }
    // Returns how many streams were reset, so it must be 0 for a stall or a clean end.
    EXPECT_EQ(gw::resetHeld(*cloud), c.held ? 1 : 0);
    if (c.ends) {
      // A clean end may show only as the last chunk on a connection that stays open, so either
      // sign ends the wait.
      ASSERT_TRUE(waitUntil([&] { return asked.read() != WireStream::Ending::Open || asked.endedWithLastChunk(); }));
      EXPECT_EQ(asked.endedWithLastChunk(), c.cleanly) << asked.bytes.toStdString();
      if (!c.cleanly) {
        EXPECT_EQ(asked.read(), WireStream::Ending::Reset);
      }
    }
    EXPECT_FALSE(usual.finished());
    // Compared last, so a heartbeat or update that slipped through to the asked stream would show
    // up as an extra entry.
    EXPECT_EQ(asked.events(), c.events);
  }
}

// The same over HTTP, as a demo would ask for it.
TEST_F(GatewayTest, AHeldStreamIsResetThroughTheControlPath) {
  const Json list = adaList();
  ASSERT_EQ(
      client->postJson(QStringLiteral("/_control/v1/event-streams/next"), Json{{"behaviour", "heartbeat-then-reset"}})
          .status,
      200);
  WireStream asked(client->url(QStringLiteral("/_rig/v1/connection/sse?subscriptions=") +
                               QString::fromStdString(subscriptionsQuery(list))));
  ASSERT_TRUE(asked.connected());
  // Two opening blocks and the one heartbeat. The check after it is needed because hasBlocks is
  // also true for a stream that ended early.
  ASSERT_TRUE(waitUntil([&] { return asked.hasBlocks(3); }));
  ASSERT_EQ(asked.read(), WireStream::Ending::Open);
  const Reply reset = client->postJson(QStringLiteral("/_control/v1/event-streams/reset-held"), Json::object());
  ASSERT_EQ(reset.status, 200);
  EXPECT_EQ(reset.json()["reset"], 1);
  ASSERT_TRUE(waitUntil([&] { return asked.read() != WireStream::Ending::Open; }));
  EXPECT_EQ(asked.read(), WireStream::Ending::Reset);
}

TEST_F(GatewayTest, OpenStreamsCanBeEndedOrReset) {
  const QUrl streamUrl = client->url(QStringLiteral("/_rig/v1/connection/sse?subscriptions=") +
                                     QString::fromStdString(subscriptionsQuery(Json::array())));
  // Each round opens two streams, to show that the control call reaches all open ones and not just
  // the newest. They go out of scope with the round, so the next one starts with fresh
  // connections.
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "end");
    WireStream a(streamUrl), b(streamUrl);
    ASSERT_TRUE(a.connected() && b.connected());
    // Both must be up before the control call, or one of them could open after it and never end.
    ASSERT_TRUE(waitUntil([&] { return a.hasBlocks(2) && b.hasBlocks(2); }));
    const Reply control = client->postJson(
        reset ? QStringLiteral("/_control/v1/event-streams/reset") : QStringLiteral("/_control/v1/event-streams/end"),
        Json::object());
    ASSERT_EQ(control.status, 200);
    for (WireStream* stream : {&a, &b}) {
      if (reset) {
        ASSERT_TRUE(waitUntil([&] { return stream->read() != WireStream::Ending::Open; }));
        EXPECT_EQ(stream->read(), WireStream::Ending::Reset);
        EXPECT_FALSE(stream->endedWithLastChunk()) << stream->bytes.toStdString();
      } else {
        ASSERT_TRUE(
            waitUntil([&] { return stream->read() != WireStream::Ending::Open || stream->endedWithLastChunk(); }));
        EXPECT_TRUE(stream->endedWithLastChunk()) << stream->bytes.toStdString();
        // After the last chunk the connection may stay open or be closed. Both are fine, and only
        // a reset would be wrong.
        EXPECT_NE(stream->read(), WireStream::Ending::Reset);
      }
    }
  }
}

TEST_F(GatewayTest, FramingAndRawBytesReachTheWireAsAsked) {
  struct Case {
    // The name the control path knows the line end by; `expected` holds the bytes it stands for on
    // the wire.
    const char* lineEnd;
    QByteArray expected;
    bool byteWrites;
  };
  const std::vector<Case> cases = {
      {"lf", "\n", false}, {"crlf", "\r\n", false}, {"cr", "\r", false}, {"crlf", "\r\n", true}, {"cr", "\r", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lineEnd) + (c.byteWrites ? ", a byte a write" : ""));
    // Set before the stream opens, so that the opening events are framed this way too. Each case
    // sends both fields, which leaves nothing over from the case before.
    ASSERT_EQ(client
                  ->postJson(QStringLiteral("/_control/v1/event-streams/framing"),
                             Json{{"line_end", c.lineEnd}, {"byte_writes", c.byteWrites}})
                  .status,
              200);
    RawStream stream(*client, Json::array());
    // A block ends in two line ends, so for "crlf" this is "\r\n\r\n" and for "cr" it is "\r\r".
    const QByteArray blank = c.expected + c.expected;
    ASSERT_TRUE(waitUntil([&] { return stream.bytes.count(blank) >= 2; }));
    cloud->sendHeartbeat();
    // A heartbeat is a comment line, which starts with a colon and has no event name. Finding it
    // at the very end shows that its blank line is framed the same way.
    ASSERT_TRUE(waitUntil([&] { return stream.bytes.endsWith(":heartbeat" + blank); }));
    EXPECT_TRUE(stream.bytes.startsWith("event: rig.connection.create" + c.expected + "data: {"))
        << stream.bytes.toStdString();
    if (c.expected == "\r") {
      EXPECT_FALSE(stream.bytes.contains('\n'));
    }
    if (c.byteWrites) {
      // The network may merge several writes into one read, so this asks only for clearly more
      // reads than there are blocks, not for one per byte.
      EXPECT_GT(stream.reads, 20);
    }
    // Raw bytes go as they stand, whatever the framing: invalid UTF-8 too.
    const QByteArray raw("data: \xff\xfe\n\n", 10);
    // JSON text must be valid UTF-8, so these bytes can travel in it only as base64.
    ASSERT_EQ(
        client
            ->postJson(QStringLiteral("/_control/v1/event-streams/raw"), Json{{"base64", raw.toBase64().toStdString()}})
            .status,
        200);
    ASSERT_TRUE(waitUntil([&] { return stream.bytes.endsWith(raw); }));
  }
}

TEST_F(GatewayTest, HeartbeatIntervalIsSetOverHttp) {
  SseListener stream(*client, Json::array());
  ASSERT_TRUE(stream.waitForBlocks(2));
  // The stream is already open, so the two blocks awaited next show that a new interval applies to
  // existing streams as well.
  ASSERT_EQ(client->postJson(QStringLiteral("/_control/v1/event-streams/heartbeat-interval"), Json{{"ms", 10}}).status,
            200);
  ASSERT_TRUE(stream.waitForBlocks(4));
  EXPECT_EQ(stream.blocks()[2].event, "");
  EXPECT_EQ(stream.blocks()[3].event, "");
  ASSERT_EQ(client->postJson(QStringLiteral("/_control/v1/event-streams/heartbeat-interval"), Json{{"ms", 0}}).status,
            200);
}

TEST_F(GatewayTest, ARecordUpdateChangesTheStoredRecordAndReachesWhoeverListens) {
  // Each listener filters on its own owner id alone. Bo names no workspace, so what he hears about
  // 501 comes from his membership and not from an extra filter.
  SseListener adaStream(*client,
                        adaList(Json::array({row("creator-delta-update", Json::array({{{"owner_id", 1001}}})),
                                             row("workspace-delta-update", Json::array({{{"owner_id", 1001}}}))})));
  SseListener boStream(*client,
                       boList(Json::array({row("creator-delta-update", Json::array({{{"owner_id", 1002}}})),
                                           row("workspace-delta-update", Json::array({{{"owner_id", 1002}}}))})));
  ASSERT_TRUE(adaStream.waitForBlocks(2) && boStream.waitForBlocks(2));

  struct Case {
    const char* kind;
    qint64 id;
    Json changes;
    bool toAda, toBo;
  };
  const std::vector<Case> cases = {
      {"workspace", 501, {{"name", "Studio South"}}, true, true},  // owned by ada, bo a member
      {"workspace", 503, {{"name", "Bo's Drafts"}}, false, true},  // bo's own
      {"creator", 1001, {{"bio", "new bio"}}, true, false},
      {"creator", 1002, {{"username", "bo2"}}, false, true},
  };
  // Blocks each stream has had so far, starting with the two opening ones. The newest block is
  // therefore at index seen - 1.
  std::size_t adaSeen = 2, boSeen = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.id));
    const Reply reply = client->postJson(QStringLiteral("/_control/v1/records/update"),
                                         Json{{"kind", c.kind}, {"id", c.id}, {"changes", c.changes}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    // Counts the streams the delta went to: 2 for workspace 501, which concerns both accounts, and
    // 1 for the others.
    EXPECT_EQ(reply.json()["reached"], int(c.toAda) + int(c.toBo));
    const Json diff = reply.json()["result_diff"];
    // The request did not name updated_at. The server stamps the change itself and includes it in
    // the diff.
    EXPECT_TRUE(diff["updated_at"].is_string());
    for (auto* seen : {&adaSeen, &boSeen}) {
      const bool reaches = seen == &adaSeen ? c.toAda : c.toBo;
      SseListener& stream = seen == &adaSeen ? adaStream : boStream;
      if (!reaches) continue;
      // The count goes up before the wait: for the first event 2 becomes 3, and the block is read
      // at index 2.
      ASSERT_TRUE(stream.waitForBlocks(++*seen));
      const Json data = Json::parse(stream.blocks()[*seen - 1].data)["data"];
      EXPECT_EQ(data["result_diff"], diff);
      EXPECT_EQ(stream.blocks()[*seen - 1].event, std::string(c.kind) + "-delta-update");
    }
  }
  // Nothing else went anywhere: a heartbeat is the next block of each.
  cloud->sendHeartbeat();
  // By now ada has had 2 + 2 blocks and bo 2 + 3, so the heartbeat must be at index 4 and 5. A
  // delta sent to the wrong account would sit there instead.
  ASSERT_TRUE(adaStream.waitForBlocks(adaSeen + 1) && boStream.waitForBlocks(boSeen + 1));
  EXPECT_EQ(adaStream.blocks()[adaSeen].event, "");
  EXPECT_EQ(boStream.blocks()[boSeen].event, "");

  // What the service answers afterwards is the changed record.
  const Json me =
      client->rest(QByteArray::fromStdString(ada), QStringLiteral("/creator-api/v2/creators/me-detail")).json();
  EXPECT_EQ(me["bio"], "new bio");
  EXPECT_EQ(me["member_workspaces"][0]["name"], "Studio South");
  const Json workspace =
      client->rest(QByteArray::fromStdString(bo), QStringLiteral("/workspace-api/v1/workspaces/detail/503")).json();
  EXPECT_EQ(workspace["name"], "Bo's Drafts");

  EXPECT_EQ(client
                ->postJson(QStringLiteral("/_control/v1/records/update"),
                           Json{{"kind", "workspace"}, {"id", 999}, {"changes", {{"name", "x"}}}})
                .status,
            404);
  // A record's id cannot be changed: the whole update is refused with 400, while an unknown record
  // gives 404.
  EXPECT_EQ(client
                ->postJson(QStringLiteral("/_control/v1/records/update"),
                           Json{{"kind", "creator"}, {"id", 1001}, {"changes", {{"id", 7}}}})
                .status,
            400);
}

TEST_F(GatewayTest, SceneAndVersionUpdatesReachTheOwnerAndTheWorkspace) {
  const Json kinds = Json::array({"composable-delta-update", "composable-full-update",
                                  "composable-version-delta-update", "composable-version-full-update"});
  Json adaRows = Json::array(), boRows = Json::array();
  // Ada listens by owner alone. Bo listens by his own owner id or by workspace 501, so he hears
  // about ada's scenes only when they lie in that workspace.
  for (const Json& kind : kinds) {
    adaRows.push_back(row(kind.get<std::string>().c_str(), Json::array({{{"owner_id", 1001}}})));
    boRows.push_back(
        row(kind.get<std::string>().c_str(), Json::array({{{"owner_id", 1002}}, {{"workspace_id", 501}}})));
  }
  SseListener adaStream(*client, adaList(adaRows));
  SseListener boStream(*client, boList(boRows));
  ASSERT_TRUE(adaStream.waitForBlocks(2) && boStream.waitForBlocks(2));

  struct Case {
    const char* what;
    const char* action;
    Json body;
    const char* event;
    bool toBo;  // ada owns them all; bo only sees those in the shared workspace 501
  };
  // The two actions name their fields differently: scenes take "changes" and "as", versions take
  // "diff" and "push". Without "as" or "push" the partial delta is sent, and with "full" the
  // full-update event.
  const std::vector<Case> cases = {
      {"ada's own scene, partial",
       "composables/update",
       {{"composable_id", 302}, {"changes", {{"name", "a"}}}},
       "composable-delta-update",
       false},
      {"a workspace scene, whole",
       "composables/update",
       {{"composable_id", 301}, {"changes", {{"name", "b"}}}, {"as", "full"}},
       "composable-full-update",
       true},
      {"ada's own version, partial",
       "composable-versions/update",
       {{"composable_version_id", 3202}, {"diff", {{"name", "c"}}}},
       "composable-version-delta-update",
       false},
      {"a workspace version, whole",
       "composable-versions/update",
       {{"composable_version_id", 3101}, {"diff", {{"name", "d"}}}, {"push", "full"}},
       "composable-version-full-update",
       true},
  };
  std::size_t adaSeen = 2, boSeen = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply reply = client->postJson(QStringLiteral("/_control/v1/") + QString::fromLatin1(c.action), c.body);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    // Ada's stream is always reached, and bo's adds one for a record in the shared workspace.
    EXPECT_EQ(reply.json()["reached"], 1 + int(c.toBo));
    ASSERT_TRUE(adaStream.waitForBlocks(++adaSeen));
    EXPECT_EQ(adaStream.blocks()[adaSeen - 1].event, c.event);
    if (c.toBo) {
      ASSERT_TRUE(boStream.waitForBlocks(++boSeen));
      EXPECT_EQ(boStream.blocks()[boSeen - 1].event, c.event);
    }
  }
  // Bo got only the two workspace records, so his heartbeat must be block index 4. An update of
  // scene 302 or version 3202 that leaked to him would shift it.
  cloud->sendHeartbeat();
  ASSERT_TRUE(boStream.waitForBlocks(boSeen + 1));
  EXPECT_EQ(boStream.blocks()[boSeen].event, "");
}

}  // namespace

}  // namespace gateway_test
}  // namespace vorlane::fake_cloud::testing
