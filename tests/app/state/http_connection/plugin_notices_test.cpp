/*
 * Checks what connected add-ons are sent when a composable's version state is announced. A fixture
 * starts the endpoint with the info builder above and seeds composables; tests then register
 * listeners by posting connection requests and tell a state through the version update registry.
 * The posts go on after that call returns, so tests pump events until a request or log line turns
 * up, and wait a fixed while where nothing may arrive.
 */
#include <gtest/gtest.h>

#include "app/state/composables/version_update_registry.h"
#include "tests/app/state/http_connection/endpoint_fixture.h"

namespace vorlane::test::plugin_notices_test {
namespace {

// The notice's info result, as the info handler will build it: here the composable's name and
// the state's text, enough to tell what reached whom.
ComposableInfoResult infoResult(const std::string& name, const ComposableVersionState& s) {
  return {.composableName = name,
          .backendContentVersion = 7,
          .updatedAt = "2026-01-01T00:00:00.000Z",
          .updating = true,
          .updateMessage = s.toString(),
          .errorMessage = std::nullopt};
}

struct NoticeFixture : EndpointFixture {
  NoticeFixture() {
    // Set before start(), so the endpoint has this builder from its first notice on.
    handlers.infoResult = infoResult;
    EXPECT_TRUE(start());
    seedComposables();
  }
  void connectAt(const std::string& uid, const std::string& id, quint16 port) {
    // A failed ASSERT leaves this helper but not the calling test, which then carries on with the
    // add-on unconnected.
    ASSERT_EQ(post(connectionRequestJson(uid, id, std::to_string(port))).status, 200);
  }
  // As the composable holders tell it: through the registry the running endpoint joined.
  void send(std::int64_t composableId, ComposableVersionState s = cv_state::NotSynced{}) {
    // A failure inside the told task comes out here as an exception, which the unknown composable
    // test relies on.
    fakes::runTask(c->read(versionUpdateRegistryProvider)->tell(composableId, std::move(s)));
  }
};

TEST(PluginNotices, PostTheVersionToEveryConnectedAddOnOfTheComposableOnly) {
  NoticeFixture fx;
  AddonListener link, assetPrep, elsewhere;
  fx.connectAt("c_courtyard_dusk", "conn-link", link.port());
  fx.connectAt("c_courtyard_dusk", "conn-prep", assetPrep.port());
  fx.connectAt("c_stone_hall", "conn-other", elsewhere.port());
  // A further entry for 301, added without a port; the two listeners must still get their notices
  // with it in the table.
  fx.endpoint().addConnecting("launch-1", 301);

  fx.send(301);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return link.requests.size() == 1 && assetPrep.requests.size() == 1; }));
  const std::string expected =
      R"({"event":{"data":{"info_result":{"composable_name":"Courtyard at Dusk","backend_content_version":7,)"
      R"("updated_at":"2026-01-01T00:00:00.000Z","updating":true,"update_message":")" +
      ComposableVersionState(cv_state::NotSynced{}).toString() +
      R"("}},"key":"composable_version_updated_notifier"},"jdi_key":"ComposableJdi"})";
  for (const AddonListener* l : {&link, &assetPrep}) {
    const auto& r = l->requests.front();
    EXPECT_EQ(r.requestLine, "post / HTTP/1.1");
    EXPECT_EQ(r.parts.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.parts.header("Content-Length").toInt(), r.parts.body.size());
    EXPECT_EQ(r.parts.text(), expected);
  }
  // A wrong or repeated post could still be on its way, so the counts are checked again after a
  // pause.
  fakes::settleFor(100);
  EXPECT_TRUE(elsewhere.requests.empty());
  EXPECT_EQ(link.requests.size(), 1u);
}

TEST(PluginNotices, AGoneOrHungAddOnIsAWarningAndKeepsItsEntry) {
  NoticeFixture fx;
  AddonListener live;
  AddonListener hung(true);
  quint16 closedPort = 0;
  {
    // The system picks a free port and the server gives it up at the end of the block, so nothing
    // listens there when the notice is posted.
    QTcpServer gone;
    gone.listen(QHostAddress::LocalHost, 0);
    closedPort = gone.serverPort();
  }
  fx.connectAt("c_courtyard_dusk", "conn-gone", closedPort);
  fx.connectAt("c_courtyard_dusk", "conn-hung", hung.port());
  fx.connectAt("c_courtyard_dusk", "conn-live", live.port());

  fx.send(301);  // returns once the posts are started
  ASSERT_TRUE(fakes::processEventsUntil([&] { return live.requests.size() == 1; }));
  ASSERT_TRUE(fakes::processEventsUntil([&] {
    return fx.logged("conn-gone, composableId: 301, pluginPort: " + std::to_string(closedPort) + ") failed");
  }));
  // This add-on does take the request in, so its failure comes later than that of the closed port
  // and gets a longer limit.
  ASSERT_TRUE(fakes::processEventsUntil(
      [&] {
        return fx.logged("conn-hung, composableId: 301, pluginPort: " + std::to_string(hung.port()) + ") failed");
      },
      8000));
  EXPECT_EQ(hung.requests.size(), 1u);
  EXPECT_TRUE(fx.f.crashes->captured.empty());
  // Failed posts must not drop entries: gone, hung and live are all still there.
  EXPECT_EQ(fx.table().size(), 3u);
}

TEST(PluginNotices, AComposableTheCacheDoesNotHoldFailsAndSendsNothing) {
  NoticeFixture fx;
  AddonListener link;
  fx.connectAt("c_courtyard_dusk", "conn-link", link.port());
  try {
    fx.send(999);
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "composable not found");
  }
  fx.send(302);  // known, nobody connected
  fakes::settleFor(100);
  EXPECT_TRUE(link.requests.empty());
  EXPECT_TRUE(fx.logged("sending plugin connection update for c-999"));
}

}  // namespace
}  // namespace vorlane::test::plugin_notices_test
