/*
 * Checks how the endpoint's table of connections changes through connection requests, launches,
 * heartbeats and expiry. Each test starts an EndpointFixture, usually seeds composables 301 and
 * 302, posts messages over a socket and compares the table with the entries expected. Time passes
 * only when a test advances the fixture's clock, and ageing is then applied by calling
 * checkHeartBeats. The last test needs no endpoint and covers the texts and set equality of the
 * state types.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "tests/app/state/http_connection/endpoint_fixture.h"

namespace vorlane::test::plugin_connections_test {
namespace {

using namespace std::chrono_literals;

// Comes with status 200, so an add-on can tell a lost connection only by this text.
constexpr char kUnknown[] = "unknown connection, try reconnecting";

// The empty braces leave the platform at its default, which the state texts print as
// SoftwarePlatform.blender().
PluginConnection connected(const std::string& id, std::int64_t composableId, std::int64_t port) {
  return PluginConnectionConnected{{}, id, composableId, port};
}

// The steps build on one another: each expected table includes what the earlier requests left
// behind, so their order matters.
TEST(PluginConnections, AConnectionRequestAddsOrUpdatesOneEntryAndAnswersWithTheBuild) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  fx.seedComposables();

  // An unknown composable: refused as a failure, nothing changes.
  EXPECT_EQ(fx.post(connectionRequestJson("c_nowhere", "conn-a", "9123")).status, 501);
  EXPECT_TRUE(fx.logged("composable not found"));
  EXPECT_TRUE(fx.table().empty());

  const RawReply first = fx.post(connectionRequestJson("c_courtyard_dusk", "conn-a", "9123"));
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.header("Content-Type"), "application/json; charset=utf-8");
  // Parsed before comparing, so the order of keys does not count. The "1.4.0 (57)" is put together
  // from the version and build number that the fixture's start supplies.
  EXPECT_EQ(Json::parse(first.text()),
            Json::parse(R"J({"event":{"data":{"accepted":true,"hub_version":"1.4.0 (57)",)J"
                        R"J("compositor_version":"VorlaneCompositing_v1_1_4","connection_id":"conn-a"},)J"
                        R"J("key":"connection_response"},"jdi_key":"ConnectionJdi"})J"));
  EXPECT_EQ(fx.table(), PluginConnections({connected("conn-a", 301, 9123)}));

  // Again, on another port (a real: truncated) and naming another composable: the port moves,
  // the composable stays.
  const RawReply again = fx.post(connectionRequestJson("c_stone_hall", "conn-a", "9200.7"));
  // The answer carries the connection id but neither port nor composable, so it is the same as the
  // first although the port has moved.
  EXPECT_EQ(again.text(), first.text());
  EXPECT_EQ(fx.table(), PluginConnections({connected("conn-a", 301, 9200)}));

  // A Blender started for 302 connects with its launch's id: the launch's composable holds,
  // even for a uid the cache does not know.
  fx.endpoint().addConnecting("launch-1", 302);
  // The same uid was refused with 501 at the start of the test. It passes here because launch-1
  // already has an entry, and that entry's 302 is kept while it turns from connecting to
  // connected.
  EXPECT_EQ(fx.post(connectionRequestJson("c_nowhere", "launch-1", "9300")).status, 200);
  EXPECT_EQ(fx.table(), PluginConnections({connected("conn-a", 301, 9200), connected("launch-1", 302, 9300)}));
  fx.endpoint().removeConnection("launch-1");
  EXPECT_EQ(fx.table(), PluginConnections({connected("conn-a", 301, 9200)}));
}

// The limit itself is included: 3,000,000 microseconds of silence keep the connection, 3,000,001
// end it.
TEST(PluginConnections, HeartbeatsKeepAConnectionAliveForThreeSecondsAndNoMore) {
  struct Case {
    std::chrono::microseconds silence;
    bool kept;
  };
  const Case cases[] = {{2'900ms, true}, {3'000ms, true}, {3'000'001us, false}, {3'100ms, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.silence.count());
    // A new fixture for each case, so that neither the clock, the table nor the log lines of one
    // case reach the next.
    EndpointFixture fx;
    ASSERT_TRUE(fx.start());
    fx.seedComposables();
    ASSERT_EQ(fx.post(connectionRequestJson("c_courtyard_dusk", "conn-a", "9123")).status, 200);
    fx.endpoint().addConnecting("launch-1", 302);

    // A heartbeat resets the age: two silences short of the limit, one beat between them.
    fx.clock->advance(2'500ms);
    // Without this beat even the shortest case would expire: 2.5 s and 2.9 s make 5.4 s since the
    // connection request. With it, only the 2.9 s count.
    const RawReply beat = fx.post(heartbeatJson("conn-a"));
    EXPECT_EQ(
        Json::parse(beat.text()),
        Json::parse(
            R"({"event":{"data":{"message":":heartbeat:"},"key":"heartbeat_response"},"jdi_key":"ConnectionJdi"})"));
    fx.clock->advance(c.silence);
    fx.endpoint().checkHeartBeats();

    EXPECT_EQ(fx.table().findId("conn-a") != nullptr, c.kept);
    // A launch's entry never ages out.
    EXPECT_NE(fx.table().findId("launch-1"), nullptr);
    // The braces hold the whole set of expired entries, so this also shows that launch-1 was not
    // among them.
    EXPECT_EQ(fx.logged("expiredConnections={PluginConnection.connected(platform: SoftwarePlatform.blender(), "
                        "connectionId: conn-a, composableId: 301, pluginPort: 9123)}"),
              !c.kept);
    // A late heartbeat does not bring an expired connection back; the add-on has to send a new
    // connection request.
    EXPECT_EQ(fx.post(heartbeatJson("conn-a")).text() == kUnknown, !c.kept);
  }
}

// The launch's id is in the table, but its entry is still connecting, so a heartbeat for it is
// answered just like one for an id never seen.
TEST(PluginConnections, AHeartbeatOfAnUnknownOrLaunchingConnectionAsksToReconnect) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  fx.endpoint().addConnecting("launch-1", 302);
  for (const char* id : {"never-seen", "launch-1"}) {
    const RawReply r = fx.post(heartbeatJson(id));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.text(), kUnknown);
    EXPECT_TRUE(fx.logged(std::string("received heartbeat from an unknown connection ") + id));
  }
  // The check leaves the launch alone however long it waits.
  fx.clock->advance(60s);
  fx.endpoint().checkHeartBeats();
  // Comparing the whole table shows that the heartbeats neither added never-seen nor turned the
  // launch into a connected entry.
  EXPECT_EQ(fx.table(), PluginConnections({PluginConnectionConnecting{{}, "launch-1", 302}}));
}

TEST(PluginConnections, ConnectionsMadeAtOnceAllLand) {
  EndpointFixture fx;
  ASSERT_TRUE(fx.start());
  fx.seedComposables();
  // Both are in before either is answered; each changes the table as it finds it then.
  RawClient a(QHostAddress::LocalHost, fx.port());
  RawClient b(QHostAddress::LocalHost, fx.port());
  // Both sockets are connected before anything is sent, and the loop does not turn again until the
  // first receive, so the two requests go out together.
  a.send(rawRequest("POST", "/", QByteArray::fromStdString(connectionRequestJson("c_courtyard_dusk", "conn-a", "9001")),
                    fx.port()));
  b.send(rawRequest("POST", "/", QByteArray::fromStdString(connectionRequestJson("c_stone_hall", "conn-b", "9002")),
                    fx.port()));
  EXPECT_EQ(a.receive().status, 200);
  EXPECT_EQ(b.receive().status, 200);
  // If one request had written back a table read before the other's change, one of these entries
  // would be missing.
  EXPECT_EQ(fx.table(), PluginConnections({connected("conn-a", 301, 9001), connected("conn-b", 302, 9002)}));
}

TEST(PluginConnections, AHeartbeatIsAnsweredWhileASlowRequestWaits) {
  EndpointFixture fx;
  auto release = std::make_shared<bool>(false);
  // Set before start, which is where the fixture hands its handlers to the container. The flag is
  // shared with the test, which decides when the save is answered.
  fx.handlers.composableSave = [release](PluginController&, ComposableSaveRequest) {
    return answerOnceReleased(release, HTTPResponse::json(Json{{"success", true}}));
  };
  ASSERT_TRUE(fx.start());
  fx.seedComposables();
  ASSERT_EQ(fx.post(connectionRequestJson("c_courtyard_dusk", "conn-a", "9123")).status, 200);

  RawClient slow(QHostAddress::LocalHost, fx.port());
  slow.send(rawRequest("POST", "/", QByteArray::fromStdString(saveRequestJson()), fx.port()));
  // Status 0 after 100 ms means that no reply has come, so the save is still waiting while the
  // heartbeat below is answered.
  EXPECT_EQ(slow.receive(100).status, 0);
  fx.clock->advance(2'900ms);
  EXPECT_EQ(fx.post(heartbeatJson("conn-a")).status, 200);
  // The two advances make 5.8 s, well past the limit of 3 s, so the connection survives only if
  // the heartbeat between them was handled while the save waited.
  fx.clock->advance(2'900ms);
  fx.endpoint().checkHeartBeats();
  EXPECT_NE(fx.table().findId("conn-a"), nullptr);
  *release = true;
  // The delayed answer still arrives on the connection that asked for it.
  EXPECT_EQ(slow.receive().text(), R"({"success":true})");
}

TEST(PluginConnections, StateTextsNameEveryField) {
  // The expected text below takes the time from this error's own timestamp, so the test does not
  // fix how an Instant is written.
  const PluginError error{"blender-open failed with exit code 1", Instant::fromCivil(2026, 3, 4, 5, 6, 7),
                          "/logs/a.txt"};
  EXPECT_EQ(PluginState::uninitialised().toString(), "PluginState.uninitialised()");
  EXPECT_EQ(
      PluginState::initialised(error, 9123, PluginConnections({PluginConnectionConnecting{{}, "l", 3}})).toString(),
      "PluginState.initialised(error: PluginError(message: blender-open failed with exit code 1, timestamp: " +
          error.timestamp.toText() +
          ", pluginLogPath: /logs/a.txt), appPort: 9123, connections: {PluginConnection.connecting(platform: "
          "SoftwarePlatform.blender(), connectionId: l, composableId: 3)})");
  // The table is a set: order does not count, and equal tables hash alike.
  const PluginConnections ab({connected("a", 1, 1), connected("b", 2, 2)});
  // Holds the same entries in another order with "b" given twice; the repeat is dropped, so the
  // size is 2 and not 3.
  const PluginConnections ba({connected("b", 2, 2), connected("a", 1, 1), connected("b", 2, 2)});
  EXPECT_EQ(ab, ba);
  EXPECT_EQ(ab.hash(), ba.hash());
  EXPECT_EQ(ba.size(), 2u);
}

}  // namespace
}  // namespace vorlane::test::plugin_connections_test
