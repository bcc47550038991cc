#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/platform/preferences_store.h"
#include "tests/app/state/http_connection/endpoint_fixture.h"
#include "tests/support/loaded_objects.h"

namespace vorlane::test::plugin_endpoint_test {
namespace {

constexpr char kFailure[] = "Unknown error occured during handling of the request";

// The preferences store of the test, recording what is written to it.
class RecordingPreferences final : public PreferencesStore {
 public:
  explicit RecordingPreferences(std::shared_ptr<PreferencesStore> inner) : inner_(std::move(inner)) {}
  std::optional<std::string> getString(const std::string& key) const override { return inner_->getString(key); }
  void setString(const std::string& key, const std::string& value) override {
    writes.push_back(key);
    inner_->setString(key, value);
  }
  std::optional<std::int64_t> getInt(const std::string& key) const override { return inner_->getInt(key); }
  void setInt(const std::string& key, std::int64_t value) override {
    writes.push_back(key);
    inner_->setInt(key, value);
  }
  void remove(const std::string& key) override {
    writes.push_back(key);
    inner_->remove(key);
  }
  std::vector<std::string> writes;

 private:
  std::shared_ptr<PreferencesStore> inner_;
};

// A port free at this moment.
quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

TEST(PluginEndpoint, ChoosesItsPortFromTheStoredOneElseADrawnOneThatItSaves) {
  enum class Stored { none, free, taken, outOfRange };
  for (const Stored stored : {Stored::none, Stored::free, Stored::taken, Stored::outOfRange}) {
    SCOPED_TRACE(static_cast<int>(stored));
    EndpointFixture fx;
    QTcpServer other;  // another program on the stored port
    std::optional<std::int64_t> storedPort;
    if (stored == Stored::free) storedPort = freePort();
    if (stored == Stored::taken) {
      ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
      storedPort = other.serverPort();
    }
    if (stored == Stored::outOfRange) storedPort = 70000;
    if (storedPort) fx.f.prefs->setInt("app_port", *storedPort);
    auto prefs = std::make_shared<RecordingPreferences>(fx.f.prefs);
    fx.f.prefs = prefs;
    ASSERT_TRUE(fx.start());

    const std::int64_t port = fx.port();
    if (stored == Stored::free) {
      EXPECT_EQ(port, *storedPort);
      EXPECT_TRUE(prefs->writes.empty());
    } else {
      EXPECT_GE(port, 9000);
      EXPECT_LE(port, 9999);
      EXPECT_NE(port, storedPort.value_or(0));
      EXPECT_EQ(prefs->writes, std::vector<std::string>{"app_port"});
      EXPECT_EQ(prefs->getInt("app_port"), port);
    }
    EXPECT_TRUE(fx.logged("App Server running on IP : 127.0.0.1:" + std::to_string(port) + " "));
    // It serves on the port it publishes.
    EXPECT_EQ(fx.exchange(rawRequest("GET", "/health", {}, fx.port())).status, 200);
  }
}

TEST(PluginEndpoint, AnswersTheHealthCheckOnItsExactPathByAnyMethod) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  struct Case {
    QByteArray method, target, body;
    int status;
  };
  const Case cases[] = {
      {"GET", "/health", "", 200},
      {"POST", "/health", "{\"jdi_key\":\"TakeJdi\"}", 200},
      {"DELETE", "/health?verbose=1", "", 200},
      {"PUT", "/health", "not json at all", 200},
      {"OPTIONS", "/health", "", 200},
      {"PROPFIND", "/health", "", 200},
      {"GET", "/health/", "", 501},
      {"GET", "/Health", "", 501},
      {"GET", "/healthz", "", 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method.toStdString() + " " + c.target.toStdString());
    const RawReply r = fx.exchange(rawRequest(c.method, c.target, c.body, fx.port()));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.text(), c.status == 200 ? "VORLANE_IS_ALIVE" : kFailure);
  }
}

TEST(PluginEndpoint, AnswersEveryBadMessageWithTheFixedFailureAndLogsItsCause) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  struct Case {
    std::string body;
    std::string cause;  // part of the SEVERE log line
  };
  const Case cases[] = {
      {"", "parse error"},
      {"[1,2]", "expected an object, got array"},
      {"5", "expected an object, got integer"},
      {"{\"jdi_key\":", "parse error"},
      {std::string("{\"jdi_key\":\"dummy\",\"x\":\"\xff\xfe\"}"), "UTF-8"},
      {"{\"jdi_key\":\"ConnectionJdi\",\"event\":{\"data\":{},\"key\":\"hello_request\"}}", "hello_request"},
      {"{\"jdi_key\":\"connectionjdi\",\"event\":{\"data\":{},\"key\":\"heartbeat_request\"}}", "connectionjdi"},
      // The line names the union whose key was wrong.
      {"{\"jdi_key\":\"PhotoJdi\",\"event\":{\"data\":{},\"key\":\"x\"}}",
       "at \"jdi_key\" (InboundHandler): Invalid union type \"PhotoJdi\""},
      {"{\"jdi_key\":\"ComposableJdi\",\"event\":{\"data\":{},\"key\":\"photo_request\"}}",
       "at \"event.key\" (InboundComposableJdi): Invalid union type \"photo_request\""},
      {"{\"jdi_key\":\"ConnectionJdi\",\"event\":{\"key\":\"heartbeat_request\"}}", "data"},
      {connectionRequestJson("c_courtyard_dusk", "conn-1", "\"9123\""), "plugin_port"},
      {connectionRequestJson("c_courtyard_dusk", "conn-1", "1e300"), "plugin_port"},
      {connectionRequestJson("c_courtyard_dusk", "conn-1", "0.5"), "plugin_port"},
      {connectionRequestJson("c_courtyard_dusk", "conn-1", "65536"), "plugin_port"},
      {connectionRequestJson("c_courtyard_dusk", "conn-1", "-9123"), "plugin_port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    fx.logs.clear();
    const RawReply r = fx.post(c.body);
    EXPECT_EQ(r.status, 501);
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.text(), kFailure);
    ASSERT_FALSE(fx.logs.empty());
    EXPECT_NE(fx.logs.back().find("error handling request "), std::string::npos) << fx.logs.back();
    EXPECT_NE(fx.logs.back().find(c.cause), std::string::npos) << fx.logs.back();
  }
  EXPECT_TRUE(fx.table().empty());
  // The endpoint still serves.
  EXPECT_EQ(fx.post("{\"jdi_key\":\"dummy\"}").text(), "unhandled message type InboundHandler.dummy()");
}

TEST(PluginEndpoint, CountsTheLengthOfItsAnswersInUtf8Bytes) {
  EndpointFixture fx;
  fx.handlers.composableSave = [](PluginController&, ComposableSaveRequest) -> QCoro::Task<HTTPResponse> {
    co_return HTTPResponse::error("Szene „Café“ ✓");
  };
  fx.handlers.composableInfo = [](PluginController&, ComposableInfoRequest r) -> QCoro::Task<HTTPResponse> {
    co_return HTTPResponse::json(Json{{"composable_name", "Café ✓ " + r.composableUid}});
  };
  ASSERT_TRUE(fx.start());
  const RawReply text = fx.post(saveRequestJson());
  EXPECT_EQ(text.status, 200);
  EXPECT_EQ(text.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(text.text(), "Szene „Café“ ✓");
  EXPECT_EQ(text.header("Content-Length").toInt(), std::string("Szene „Café“ ✓").size());
  const RawReply json = fx.post(infoRequestJson());
  EXPECT_EQ(json.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(json.text(), "{\"composable_name\":\"Café ✓ c_courtyard_dusk\"}");
  EXPECT_EQ(json.header("Content-Length").toInt(), json.body.size());
}

TEST(PluginEndpoint, TellsAnAddOnWhatThisBuildCannotAnswerYet) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  const std::string takes =
      R"({"event":{"data":{"composable_uid":"c_courtyard_dusk","composable_version_uid":"cv_1","blend_file_path":"/s/a.blend"},)"
      R"("key":"take_feed_request"},"jdi_key":"TakeJdi"})";
  for (const std::string& message : {takes, infoRequestJson(), saveRequestJson()}) {
    const RawReply r = fx.post(message);
    EXPECT_EQ(r.status, 200) << message;
    EXPECT_NE(r.text().find("is not available"), std::string::npos) << r.text();
  }
  // The probe add-ons send is read whole and named back.
  std::string dummy = takes;
  dummy.replace(dummy.find("take_feed_request"), 17, "dummy_request");
  const RawReply probe = fx.post(dummy);
  EXPECT_EQ(probe.status, 200);
  EXPECT_EQ(
      probe.text().rfind(
          "unhandled message type InboundHandler.take(event: InboundTakeJdi.dummyRequest(requestData: TakeFeedRequest(",
          0),
      0u)
      << probe.text();
}

TEST(PluginEndpoint, RefusesBrowsersAndForeignHostsAndActsOnNothing) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  fx.seedComposables();
  const QByteArray connect = QByteArray::fromStdString(connectionRequestJson("c_courtyard_dusk", "conn-guard", "9123"));
  const QByteArray port = QByteArray::number(fx.port());
  struct Case {
    QList<QByteArray> headers;
    int status;
  };
  const Case refused[] = {
      {{"Host: evil.example:" + port}, 403},
      {{"Host: 127.0.0.1:" + QByteArray::number(fx.port() + 1)}, 403},
      {{"Host: 127.0.0.1"}, 403},
      {{"Host: 127.0.0.2:" + port}, 403},
      {{}, 403},
      {{"Host: 127.0.0.1:" + port, "Host: evil.example"}, 403},
      {{"Host: 127.0.0.1:" + port, "Origin: http://evil.example"}, 403},
      {{"Host: localhost:" + port, "Origin: null"}, 403},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.headers.join(" | ").toStdString());
    const RawReply r = fx.exchange(rawRequest("POST", "/", connect, fx.port(), c.headers, false));
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(fx.table().empty());
  }
  // What add-ons send is taken, by either name of the loopback.
  for (const QByteArray& host : {"127.0.0.1:" + port, "localhost:" + port, "LocalHost:" + port}) {
    EXPECT_EQ(fx.exchange(rawRequest("POST", "/", connect, fx.port(), {"Host: " + host}, false)).status, 200)
        << host.toStdString();
  }
  EXPECT_EQ(fx.table().size(), 1u);
}

TEST(PluginEndpoint, EachRefusalIsLoggedAtMostOnceASecondPerReason) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  const QByteArray port = QByteArray::number(fx.port());
  const QByteArray body = "{\"jdi_key\":\"dummy\"}";
  const auto send = [&](const QList<QByteArray>& headers) {
    return fx.exchange(rawRequest("POST", "/", body, fx.port(), headers, false)).status;
  };
  const auto origin = [&] { return send({"Host: 127.0.0.1:" + port, "Origin: http://evil.example"}); };
  const auto host = [&] { return send({"Host: evil.example:" + port}); };
  const auto oversized = [&] {
    RawClient client(QHostAddress::LocalHost, fx.port());
    client.send("POST / HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                "\r\nContent-Length: " + QByteArray::number((1 << 20) + 1) + "\r\n\r\n");
    return client.receive().status;
  };
  const auto lines = [&] {
    std::vector<std::string> out;
    for (const auto& l : fx.logs) {
      if (l.rfind("refused a request to the add-on endpoint", 0) == 0) out.push_back(l);
    }
    return out;
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(origin(), 403);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(host(), 403);
  EXPECT_EQ(oversized(), 413);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return lines().size() == 3; })) << lines().size();
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "refused a request to the add-on endpoint (403): a browser's Origin header",
                         "refused a request to the add-on endpoint (403): a Host header other than the endpoint's",
                         "refused a request to the add-on endpoint (413): a body over 1 MiB",
                     }));
  // Within the second nothing more; at its end the next line counts what it passed over.
  fx.clock->advance(std::chrono::milliseconds(999));
  EXPECT_EQ(origin(), 403);
  EXPECT_EQ(lines().size(), 3u);
  fx.clock->advance(std::chrono::milliseconds(1));
  EXPECT_EQ(origin(), 403);
  EXPECT_EQ(host(), 403);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return lines().size() == 5; })) << lines().size();
  EXPECT_EQ(
      lines()[3],
      "refused a request to the add-on endpoint (403): a browser's Origin header; 3 more since the last such line");
  EXPECT_EQ(lines()[4],
            "refused a request to the add-on endpoint (403): a Host header other than the endpoint's; 1 more since the "
            "last such line");
  // What add-ons send is not a refusal.
  EXPECT_EQ(send({"Host: 127.0.0.1:" + port}), 200);
  EXPECT_EQ(lines().size(), 5u);
}

TEST(PluginEndpoint, RefusesABodyOverOneMebibyteBeforeReadingIt) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  {
    // Only the head is sent: the refusal cannot come from a body that was read.
    RawClient client(QHostAddress::LocalHost, fx.port());
    client.send("POST / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(fx.port()) +
                "\r\nContent-Length: " + QByteArray::number((1 << 20) + 1) + "\r\n\r\n{\"jdi_key\":");
    const RawReply r = client.receive();
    EXPECT_EQ(r.status, 413);
    EXPECT_TRUE(client.closedByPeer());
  }
  {
    // A length too large to be a number.
    RawClient client(QHostAddress::LocalHost, fx.port());
    client.send("POST / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(fx.port()) +
                "\r\nContent-Length: 99999999999999999999999\r\n\r\n");
    EXPECT_EQ(client.receive().status, 413);
  }
  {
    // Chunks without a length up front: refused once they pass the cap.
    RawClient client(QHostAddress::LocalHost, fx.port());
    client.send("POST / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(fx.port()) +
                "\r\nTransfer-Encoding: chunked\r\n\r\n");
    const QByteArray chunk = QByteArray(64 * 1024, 'x');
    for (int i = 0; i < 17; ++i) client.send(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
    EXPECT_EQ(client.receive().status, 413);
  }
  // A body of exactly the cap is read (and, not being a message, fails as such).
  const RawReply whole = fx.exchange(rawRequest("POST", "/", QByteArray(1 << 20, ' '), fx.port()));
  EXPECT_EQ(whole.status, 501);
  EXPECT_EQ(whole.text(), kFailure);
  EXPECT_EQ(fx.post("{\"jdi_key\":\"dummy\"}").status, 200);
}

// Past its limit a head is refused and the connection closed: Qt's reader would keep every byte
// of a head that never ends. The head is read as Qt's reader reads it, so that a head ended by bare
// line feeds is held to the body cap too.
TEST(PluginEndpoint, RefusesAHeadOverItsLimitAndClosesTheConnection) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(fx.port());
  const QByteArray start = "GET /health HTTP/1.1\r\n" + host + "\r\nX-Pad: ";
  const qsizetype limit = AddonHttpServer::kMaxHeadBytes;
  struct Case {
    const char* what;
    QList<QByteArray> pieces;
    int status;
  };
  const Case cases[] = {
      {"a head one byte over the limit", {start + QByteArray(limit + 1 - start.size(), 'a')}, 431},
      {"a head that never ends, in pieces", QList<QByteArray>{start} + QList<QByteArray>(25, QByteArray(8 * 1024, 'a')),
       431},
      {"a request line that never ends", {"GET /" + QByteArray(limit, 'a')}, 431},
      {"bare line feeds and a length over the cap",
       {"POST / HTTP/1.1\n" + host + "\nContent-Length: " + QByteArray::number((1 << 20) + 1) + "\n\n{"},
       413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client(QHostAddress::LocalHost, fx.port());
    for (const QByteArray& piece : c.pieces) client.send(piece);
    EXPECT_EQ(client.receive().status, c.status);
    EXPECT_TRUE(client.closedByPeer());
  }
  // A head of the limit exactly is read, and so is one of bare line feeds, after which the same
  // connection takes the next request.
  const QByteArray end = "\r\n\r\n";
  EXPECT_EQ(fx.exchange(start + QByteArray(limit - start.size() - end.size(), 'a') + end).text(), "VORLANE_IS_ALIVE");
  RawClient bare(QHostAddress::LocalHost, fx.port());
  for (int i = 0; i < 2; ++i) {
    bare.send("GET /health HTTP/1.1\n" + host + "\n\n");
    EXPECT_EQ(bare.receive().text(), "VORLANE_IS_ALIVE") << i;
  }
  EXPECT_EQ(fx.post("{\"jdi_key\":\"dummy\"}").status, 200);
}

// A request not sent whole within its time gets 408 and its connection is closed, whether it sent
// nothing, half a head or half a body; a connection idle between requests is kept.
TEST(PluginEndpoint, TimesOutRequestsNotSentWholeInTimeAndKeepsIdleConnections) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(fx.port());
  RawClient silent(QHostAddress::LocalHost, fx.port());
  RawClient halfHead(QHostAddress::LocalHost, fx.port());
  halfHead.send("GET /health HTTP/1.1\r\n" + host);
  RawClient halfBody(QHostAddress::LocalHost, fx.port());
  halfBody.send("POST / HTTP/1.1\r\n" + host + "\r\nContent-Length: 19\r\n\r\n{\"jdi_key\"");
  RawClient slow(QHostAddress::LocalHost, fx.port());
  slow.send("GET /health HTTP/1.1\r\n");
  RawClient kept(QHostAddress::LocalHost, fx.port());
  kept.send(rawRequest("GET", "/health", {}, fx.port()));
  ASSERT_EQ(kept.receive().status, 200);

  // Within its time a slow request is answered.
  fx.clock->advance(std::chrono::seconds(4));
  slow.send(host + "\r\n\r\n");
  EXPECT_EQ(slow.receive().text(), "VORLANE_IS_ALIVE");
  fx.clock->advance(AddonHttpServer::kRequestTimeout - std::chrono::seconds(4) + std::chrono::milliseconds(1));
  for (RawClient* late : {&silent, &halfHead, &halfBody}) {
    const RawReply r = late->receive();
    EXPECT_EQ(r.status, 408);
    EXPECT_EQ(r.header("Connection"), "close");
    EXPECT_TRUE(late->closedByPeer());
  }
  EXPECT_TRUE(fx.logged("refused a request to the add-on endpoint (408): a request not sent whole within 5 s"));
  // The kept connections are idle, not late: they take their next requests.
  for (RawClient* idle : {&kept, &slow}) {
    idle->send(rawRequest("GET", "/health", {}, fx.port()));
    EXPECT_EQ(idle->receive().text(), "VORLANE_IS_ALIVE");
  }
}

// At its cap a new connection closes the longest idle one; one whose request is being handled is
// never closed, and an add-on that beat since the flood began keeps its connection.
TEST(PluginEndpoint, ANewConnectionAtTheCapClosesTheLongestIdleOne) {
  EndpointFixture fx;
  auto release = std::make_shared<bool>(false);
  fx.handlers.composableInfo = [release](PluginController&, ComposableInfoRequest) {
    return answerOnceReleased(release, HTTPResponse::error("info"));
  };
  ASSERT_TRUE(fx.start());
  rlimit descriptors{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &descriptors), 0);
  const int cap = AddonHttpServer::connectionCapsFor(descriptors.rlim_cur).perPeer;
  const QByteArray halfHead = "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(fx.port());

  RawClient busy(QHostAddress::LocalHost, fx.port());
  busy.send(rawRequest("POST", "/", QByteArray::fromStdString(infoRequestJson()), fx.port()));
  std::vector<std::unique_ptr<RawClient>> flood;
  for (int i = 0; i < cap - 2; ++i) {
    flood.push_back(std::make_unique<RawClient>(QHostAddress::LocalHost, fx.port()));
    flood.back()->send(halfHead);
  }
  fx.clock->advance(std::chrono::seconds(1));
  RawClient addon(QHostAddress::LocalHost, fx.port());
  addon.send(rawRequest("GET", "/health", {}, fx.port()));
  ASSERT_EQ(addon.receive().status, 200);

  // Each of these takes the place of the longest idle one of the flood.
  std::vector<std::unique_ptr<RawClient>> more;
  for (int i = 0; i < 3; ++i) {
    more.push_back(std::make_unique<RawClient>(QHostAddress::LocalHost, fx.port()));
    more.back()->send(halfHead);
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(flood[i]->closedByPeer()) << i;
  EXPECT_TRUE(fx.logged(
      "refused a request to the add-on endpoint (503): too many open connections: the longest idle one closed"));
  EXPECT_TRUE(flood[3]->connected());
  addon.send(rawRequest("GET", "/health", {}, fx.port()));
  EXPECT_EQ(addon.receive().text(), "VORLANE_IS_ALIVE");
  EXPECT_EQ(fx.exchange(rawRequest("GET", "/health", {}, fx.port())).text(), "VORLANE_IS_ALIVE");
  *release = true;
  EXPECT_EQ(busy.receive().text(), "info");
}

TEST(PluginEndpoint, ListensOnTheIpv4LoopbackOnly) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  for (const char* address : {"127.0.0.2", "::1"}) {
    RawClient client{QHostAddress(QString::fromLatin1(address)), fx.port()};
    EXPECT_FALSE(client.connected()) << address;
  }
  EXPECT_TRUE(RawClient(QHostAddress::LocalHost, fx.port()).connected());
}

// Qt's HTTP reader sets up the TLS backend as it is made: the endpoint makes it when an add-on first
// connects, not to listen. Only a process of its own shows what the endpoint loaded.
TEST(PluginEndpoint, LoadsNoTlsBackendUntilAnAddOnConnects) {
  if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
    GTEST_SKIP() << "other tests of this process may load it";
  const auto tlsLoaded = [] {
    for (const std::string& file : fakes::loadedObjects()) {
      if (file.find("/plugins/tls/") != std::string::npos) return true;
    }
    return false;
  };
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  EXPECT_FALSE(tlsLoaded());
  // The first connection, and each after it, is read whole.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(fx.exchange(rawRequest("GET", "/health", {}, fx.port())).text(), "VORLANE_IS_ALIVE");
}

TEST(PluginEndpoint, AnswersPipelinedRequestsInTheirOrderWhileASlowOneWaits) {
  EndpointFixture fx;
  auto release = std::make_shared<bool>(false);
  fx.handlers.composableInfo = [release](PluginController&, ComposableInfoRequest) {
    return answerOnceReleased(release, HTTPResponse::error("takes"));
  };
  ASSERT_TRUE(fx.start());
  RawClient pipelined(QHostAddress::LocalHost, fx.port());
  pipelined.send(rawRequest("POST", "/", QByteArray::fromStdString(infoRequestJson()), fx.port()) +
                 rawRequest("GET", "/health", {}, fx.port()));
  // Another connection is not held up by the slow request...
  EXPECT_EQ(fx.exchange(rawRequest("GET", "/health", {}, fx.port())).text(), "VORLANE_IS_ALIVE");
  // ...and on its own connection the slow reply comes first, as HTTP wants.
  EXPECT_EQ(pipelined.receive(200).status, 0);
  *release = true;
  EXPECT_EQ(pipelined.receive().text(), "takes");
  EXPECT_EQ(pipelined.receive().text(), "VORLANE_IS_ALIVE");
}

// Qt's reader leaves the start of a pipelined head unread until the rest comes: its bytes count
// once towards the head's limit.
TEST(PluginEndpoint, CountsEachByteOfAPipelinedHeadOnce) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  const QByteArray second = "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(fx.port()) +
                            "\r\nX-Pad: " + QByteArray(50 * 1024, 'a') + "\r\n\r\n";
  const qsizetype firstPart = 47 * 1024;
  RawClient client(QHostAddress::LocalHost, fx.port());
  client.send(rawRequest("GET", "/health", {}, fx.port()) + second.left(firstPart));
  EXPECT_EQ(client.receive().text(), "VORLANE_IS_ALIVE");
  client.send(second.mid(firstPart));
  const RawReply r = client.receive();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.text(), "VORLANE_IS_ALIVE");
}

// Qt's reader gives no header at all of a head with too many fields: such a head is refused as
// what it is, not as one without a Host.
TEST(PluginEndpoint, RefusesAHeadOfMoreFieldsThanTheReaderTakesForWhatItIs) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  const auto withFields = [&](int fields) {
    QList<QByteArray> lines;
    for (int i = 2; i < fields; ++i) lines.push_back("X-Ln: v");  // and the Host and the length
    return fx.exchange(rawRequest("GET", "/health", {}, fx.port(), lines)).status;
  };
  struct Case {
    int fields;
    int status;
  };
  for (const Case c : {Case{2, 200}, Case{AddonRequestFraming::kMaxHeaderFields, 200},
                       Case{AddonRequestFraming::kMaxHeaderFields + 1, 431}, Case{102, 431}, Case{402, 431}}) {
    EXPECT_EQ(withFields(c.fields), c.status) << c.fields << " fields";
  }
  EXPECT_TRUE(
      fx.logged("refused a request to the add-on endpoint (431): a request head of more than 100 header fields"));
  EXPECT_FALSE(fx.logged("(403)"));
}

TEST(PluginEndpoint, AnswersThousandsOfPipelinedRequestsInOrder) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  constexpr int kRequests = 10000;
  QByteArray all;
  for (int i = 0; i < kRequests; ++i) all += rawRequest("GET", "/health?n=" + QByteArray::number(i), {}, fx.port());
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, fx.port());
  client.write(all);
  // Answered as they come, each request once: a time to answer that grows with what is buffered
  // would not see them all.
  qsizetype answered = 0;
  QByteArray got;
  fakes::processEventsUntil(
      [&] {
        got += client.readAll();
        answered += got.count("\r\n\r\nVORLANE_IS_ALIVE");
        const qsizetype last = got.lastIndexOf("VORLANE_IS_ALIVE");
        if (last >= 0) got.remove(0, last + 16);
        return answered >= kRequests;
      },
      30000);
  EXPECT_EQ(answered, kRequests);
}

// A refused peer that keeps sending is read up to a bound, then let go.
TEST(PluginEndpoint, LetsGoOfARefusedPeerThatKeepsSending) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  // A plain socket: it may go on sending after the endpoint has shut its side.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(fx.port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  QByteArray bytes = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(fx.port()) +
                     "\r\nContent-Length: " + QByteArray::number(AddonHttpServer::kMaxBodyBytes + 1) + "\r\n\r\n{";
  const QByteArray more(64 * 1024, 'x');
  constexpr qint64 kMost = qint64(64) << 20;
  qint64 sent = 0;
  bool letGo = false;
  // The endpoint's clock does not move: only the bound ends it.
  fakes::processEventsUntil(
      [&] {
        const ssize_t n = ::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL);
        if (n > 0) {
          sent += n;
          bytes = more;
        }
        letGo = n < 0 && (errno == EPIPE || errno == ECONNRESET);
        return letGo || sent >= kMost;
      },
      30000);
  ::close(fd);
  EXPECT_TRUE(letGo) << sent << " bytes sent";
}

// A connection an add-on made its handshake on and beats on is served whatever other local
// processes do: fill the endpoint with half-sent requests, from every loopback address they may
// bind, and it is not the one closed to make room.
TEST(PluginEndpoint, KeepsAnAddOnsConnectionWhateverOtherLocalPeersDo) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  fx.seedComposables();
  rlimit descriptors{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &descriptors), 0);
  const int total = AddonHttpServer::connectionCapsFor(descriptors.rlim_cur).total;
  RawClient addon(QHostAddress::LocalHost, fx.port());
  addon.send(rawRequest("POST", "/",
                        QByteArray::fromStdString(connectionRequestJson("c_courtyard_dusk", "conn-kept", "9123")),
                        fx.port()));
  ASSERT_EQ(addon.receive().status, 200);
  const QByteArray halfHead = "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(fx.port());
  std::vector<std::unique_ptr<QTcpSocket>> flood;
  for (int i = 0; i < 2 * total; ++i) {
    auto s = std::make_unique<QTcpSocket>();
    s->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % 250)));
    s->connectToHost(QHostAddress::LocalHost, fx.port());
    s->write(halfHead);
    flood.push_back(std::move(s));
  }
  const auto closed = [&] {
    return std::count_if(flood.begin(), flood.end(),
                         [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
  };
  // Past the cap the endpoint closes the flood's own, however many addresses it comes from.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return closed() >= total; }, 30000)) << closed();
  for (int i = 0; i < 3; ++i) {
    addon.send(rawRequest("POST", "/", QByteArray::fromStdString(heartbeatJson("conn-kept")), fx.port()));
    const RawReply r = addon.receive();
    EXPECT_EQ(r.status, 200) << i;
    EXPECT_NE(r.text().find("heartbeat_response"), std::string::npos) << r.text();
  }
  EXPECT_TRUE(addon.connected());
}

// What a process of user `uid` got for a /health request: the reply's first bytes, empty when the
// connection closed without one; nullopt when this machine cannot run a process as that user.
std::optional<std::string> healthAsUser(quint16 port, uid_t uid) {
  int result[2];
  if (::pipe(result) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    // Only system calls here: the parent has threads.
    ::close(result[0]);
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) ::_exit(3);
    char request[128];
    const int n = std::snprintf(request, sizeof request, "GET /health HTTP/1.1\r\nHost: 127.0.0.1:%u\r\n\r\n", port);
    if (::write(fd, request, static_cast<std::size_t>(n)) != n) ::_exit(4);
    char reply[64];
    const ssize_t got = ::read(fd, reply, sizeof reply);
    if (got > 0) (void)!::write(result[1], reply, static_cast<std::size_t>(got));
    ::_exit(0);
  }
  ::close(result[1]);
  if (child < 0) {
    ::close(result[0]);
    return std::nullopt;
  }
  // The endpoint runs on this loop: it is turned while the child waits for its answer.
  std::string got;
  int status = 0;
  fakes::processEventsUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 20000);
  char buffer[64];
  for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  ::close(result[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) return std::nullopt;
  return got;
}

TEST(PluginEndpoint, ServesOnlyTheUserWhoRunsIt) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "runs a client as another user, which needs root and a 'nobody'";
  const std::optional<std::string> other = healthAsUser(fx.port(), nobody->pw_uid);
  if (!other) GTEST_SKIP() << "this machine does not let a test run a process as 'nobody'";
  EXPECT_EQ(*other, "");
  EXPECT_TRUE(fx.logged("refused a request to the add-on endpoint (403): a connection of another user"));
  // The owner's own process is served as before.
  EXPECT_EQ(healthAsUser(fx.port(), ::geteuid()).value_or("").rfind("HTTP/1.1 200", 0), 0u);
}

constexpr int kDescriptorLimit = 128;
// More half-sent requests than the endpoint's process has descriptors.
constexpr int kFlood = 300;

// The endpoint in a process of its own under a low descriptor limit, flooded from this one with
// half-sent requests held open.
struct FloodedEndpoint {
  QTemporaryDir home;
  QTemporaryDir runtime;
  QProcess child;
  quint16 port = 0;
  QByteArray out;

  // Under `prlimit --nofile=kDescriptorLimit`; or, given `spare`, at as many descriptors more than
  // it has open once it serves.
  explicit FloodedEndpoint(std::optional<int> spare = std::nullopt) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("VORLANE_FLOODED_ENDPOINT", spare ? QString::number(*spare) : QStringLiteral("limit"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList test = {QCoreApplication::applicationFilePath(),
                              "--gtest_filter=PluginEndpointFloodChild.ServesUntilItsInputCloses"};
    if (spare) child.start(test[0], test.mid(1));
    else child.start("prlimit", QStringList{"--nofile=" + QString::number(kDescriptorLimit), "--"} + test);
    fakes::processEventsUntil(
        [&] {
          out += child.readAllStandardOutput();
          return out.contains("serving on ") || child.state() == QProcess::NotRunning;
        },
        60000);
    const qsizetype at = out.indexOf("serving on ");
    if (at >= 0) port = static_cast<quint16>(out.mid(at + 11, out.indexOf('\n', at) - at - 11).toUInt());
  }
  ~FloodedEndpoint() {
    child.closeWriteChannel();
    if (!child.waitForFinished(10000)) {
      child.kill();
      child.waitForFinished();
    }
  }
};

// A heartbeat on a connection of its own, as add-ons send them.
RawReply heartbeat(quint16 port, const std::string& connectionId) {
  RawClient client(QHostAddress::LocalHost, port);
  if (!client.connected()) return {-1, {}, {}};
  client.send(rawRequest("POST", "/", QByteArray::fromStdString(heartbeatJson(connectionId)), port));
  return client.receive(10000);
}

TEST(PluginEndpointFlood, AnswersHeartbeatsWhileMoreHalfSentRequestsAreHeldThanItHasDescriptors) {
  FloodedEndpoint endpoint;
  ASSERT_NE(endpoint.port, 0) << endpoint.out.toStdString();
  const quint16 port = endpoint.port;
  RawClient addon(QHostAddress::LocalHost, port);
  addon.send(rawRequest(
      "POST", "/", QByteArray::fromStdString(connectionRequestJson("c_courtyard_dusk", "conn-flood", "9123")), port));
  ASSERT_EQ(addon.receive().status, 200);

  const QByteArray halfHead = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nContent-";
  std::vector<std::unique_ptr<QTcpSocket>> flood;
  for (int i = 0; i < kFlood; ++i) {
    flood.push_back(std::make_unique<QTcpSocket>());
    flood.back()->connectToHost(QHostAddress::LocalHost, port);
    flood.back()->write(halfHead);
  }
  // The endpoint has gone past its descriptors' worth of them, closing them to make room.
  const auto closed = [&] {
    return std::count_if(flood.begin(), flood.end(),
                         [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
  };
  ASSERT_TRUE(fakes::processEventsUntil([&] { return closed() >= kDescriptorLimit; }, 60000)) << closed();
  for (int i = 0; i < 5; ++i) {
    const RawReply r = heartbeat(port, "conn-flood");
    EXPECT_EQ(r.status, 200) << i;
    EXPECT_NE(r.text().find(":heartbeat:"), std::string::npos) << r.text();
  }
  EXPECT_EQ(endpoint.child.state(), QProcess::Running);
}

// At its descriptor limit the endpoint takes no connection it cannot hold, without trying again
// and again, and gives the oldest half-sent ones' descriptors to new ones: heartbeats are answered.
TEST(PluginEndpointFlood, AnswersHeartbeatsAtItsDescriptorLimit) {
  for (const int spare : {1, 2}) {
    SCOPED_TRACE(std::to_string(spare) + " descriptors to spare");
    FloodedEndpoint endpoint(spare);
    ASSERT_NE(endpoint.port, 0) << endpoint.out.toStdString();
    const quint16 port = endpoint.port;
    const RawReply hello = [&] {
      RawClient client(QHostAddress::LocalHost, port);
      client.send(rawRequest("POST", "/",
                             QByteArray::fromStdString(connectionRequestJson("c_courtyard_dusk", "conn-limit", "9123")),
                             port));
      return client.receive(10000);
    }();
    ASSERT_EQ(hello.status, 200);
    const QByteArray halfHead = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nContent-";
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 30; ++i) {
      held.push_back(std::make_unique<RawClient>(QHostAddress::LocalHost, port));
      held.back()->send(halfHead);
    }
    for (int i = 0; i < 5; ++i) {
      const RawReply r = heartbeat(port, "conn-limit");
      EXPECT_EQ(r.status, 200) << i;
      EXPECT_NE(r.text().find(":heartbeat:"), std::string::npos) << r.text();
    }
    EXPECT_EQ(endpoint.child.state(), QProcess::Running);
  }
}

// The endpoint of the test above: it prints its port and serves until its standard input closes.
TEST(PluginEndpointFloodChild, ServesUntilItsInputCloses) {
  if (qEnvironmentVariableIsEmpty("VORLANE_FLOODED_ENDPOINT")) GTEST_SKIP() << "run by PluginEndpointFlood";
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  fx.seedComposables();
  bool spareOk = false;
  const int spare = qEnvironmentVariableIntValue("VORLANE_FLOODED_ENDPOINT", &spareOk);
  if (spareOk) {
    // The reader, the JSON reading and what they load are opened by a first message, before the
    // limit is lowered.
    ASSERT_EQ(fx.post("{\"jdi_key\":\"dummy\"}").status, 200);
    // New descriptors take the lowest free numbers below the limit: the lowest limit with
    // `spare` of them free.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    int below = 0;
    int at = 0;
    for (; at - below < spare; ++at) below += ::fcntl(at, F_GETFD) != -1;
    limit.rlim_cur = static_cast<rlim_t>(at);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  std::printf("serving on %u\n", static_cast<unsigned>(fx.port()));
  std::fflush(stdout);
  // Read on a thread of its own: the loop serves meanwhile.
  std::atomic<bool> closed{false};
  std::thread reader([&] {
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    closed = true;
  });
  fakes::processEventsUntil([&] { return closed.load(); }, 600000);
  reader.join();
  if (qEnvironmentVariableIsSet("VORLANE_FLOODED_ENDPOINT_LOG")) {
    for (const auto& l : fx.logs) std::fprintf(stderr, "child: %s\n", l.c_str());
  }
}

}  // namespace
}  // namespace vorlane::test::plugin_endpoint_test
