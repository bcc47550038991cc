// The event-stream client against the fake cloud's event gateway over real HTTP on 127.0.0.1.

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/platform/sse_client.h"
#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/qt_messages.h"
#include "tools/fake_cloud/fake_cloud.h"

using namespace vorlane;

namespace {

// The stream's address and the faults set up in the cloud share this path, so a fault meets the
// client's own request.
constexpr const char* kSsePath = "/_rig/v1/connection/sse";

struct SseClientTest : ::testing::Test {
  // The client's clock moves only when a test advances it, so its time limits can be checked to
  // the millisecond without waiting.
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  std::unique_ptr<fake_cloud::FakeCloud> cloud;
  std::unique_ptr<QtSseClient> client = std::make_unique<QtSseClient>(time);
  std::vector<SseBlock> blocks;
  std::vector<SseError> errors;
  // Holds characters that would end or alter a query value if sent bare, and ends in a plain word
  // that the error messages are searched for.
  const std::string secret = "tok&en+=%#secret";

  // The failure test calls this again for each of its cases, which replaces the cloud with a fresh
  // one.
  void SetUp() override {
    fake_cloud::FakeCloudOptions options;
    options.heartbeatIntervalMs = 0;
    cloud = std::make_unique<fake_cloud::FakeCloud>(options);
    QString error;
    ASSERT_TRUE(cloud->start(&error)) << error.toStdString();
  }

  QUrl streamUrl() const {
    // Builds an array of one object whose oneOf is again an array of one object, the shape the
    // first test reads back from the gateway.
    const nlohmann::ordered_json subs = nlohmann::ordered_json::array(
        {{{"eventType", "login-token-update"}, {"oneOf", {{{"correlation_id", "u-1"}, {"login_token", secret}}}}}});
    QUrl url(cloud->baseUrl().toString() + kSsePath);
    // The JSON is percent-encoded as a whole, so "&" becomes "%26" and "#" becomes "%23". Without
    // this the token would cut the query short.
    url.setQuery(QStringLiteral("subscriptions=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(subs.dump()))),
                 QUrl::StrictMode);
    return url;
  }

  void subscribe() {
    client->subscribe(
        streamUrl(), {{"Accept", "text/event-stream"}, {"Cache-Control", "no-cache"}},
        {[this](const SseBlock& b) { blocks.push_back(b); }, [this](const SseError& e) { errors.push_back(e); }});
  }
};

TEST_F(SseClientTest, DeliversTheGatewaysBlocksAndAHeartbeatAsAnUnnamedBlock) {
  subscribe();
  ASSERT_TRUE(fakes::processEventsUntil([&] { return blocks.size() >= 2; }));
  EXPECT_EQ(blocks[0].event, "rig.connection.create");
  const auto envelope = nlohmann::ordered_json::parse(blocks[1].data);
  EXPECT_EQ(envelope["type"], "rig.subscriptions_set");
  // The subscription arrived whole, its token's "&+=%#" included.
  EXPECT_EQ(envelope["data"][0]["oneOf"][0]["login_token"], secret);

  cloud->sendHeartbeat();
  ASSERT_TRUE(fakes::processEventsUntil([&] { return blocks.size() >= 3; }));
  // A block with neither event name nor data is still handed on, so a listener can see that the
  // stream is alive.
  EXPECT_EQ(blocks[2], (SseBlock{"", ""}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(SseClientTest, EachFailureComesAsOneErrorWithoutTheAddressQuery) {
  struct Case {
    // Either step may be null and is then left out.
    const char* name;
    std::function<void(SseClientTest&)> arrange;  // before subscribing
    std::function<void(SseClientTest&)> provoke;  // once subscribed
    SseErrorKind kind;
    std::string text;  // part of the message
  };
  const Case cases[] = {
      {"bad status", [](SseClientTest& t) { t.cloud->failNext(kSsePath, 1, 503); }, nullptr, SseErrorKind::BadStatus,
       "bad status code 503 from SSE provider"},
      {"no head within 5 s", [](SseClientTest& t) { t.cloud->holdNext(kSsePath, 1); },
       [](SseClientTest& t) {
         // The request must have reached the cloud before the clock moves. The time then stops at
         // 4999 ms without an error, and the last millisecond completes the 5 s.
         ASSERT_TRUE(fakes::processEventsUntil([&] { return t.cloud->heldCount() == 1; }));
         t.time->advance(std::chrono::milliseconds(4999));
         QCoreApplication::processEvents();
         EXPECT_TRUE(t.errors.empty());
         t.time->advance(std::chrono::milliseconds(1));
       },
       SseErrorKind::HeadTimeout, "within 5 s"},
      {"cut in the middle", nullptr,
       [](SseClientTest& t) {
         // Two blocks have arrived by now, so the cut meets a running stream and not a request
         // still waiting for its head.
         ASSERT_TRUE(fakes::processEventsUntil([&] { return t.blocks.size() >= 2; }));
         t.cloud->cutEventStreams();
       },
       SseErrorKind::Ended, ""},
      {"connection refused", [](SseClientTest& t) { t.cloud->stop(); }, nullptr, SseErrorKind::Network, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A stopped cloud or an unused fault must not carry over to the next case. The lists are
    // cleared after the old client is replaced, so they start without its errors.
    SetUp();
    client = std::make_unique<QtSseClient>(time);
    blocks.clear();
    errors.clear();
    const test::QtMessages qt;
    if (c.arrange) c.arrange(*this);
    subscribe();
    if (c.provoke) c.provoke(*this);
    ASSERT_TRUE(fakes::processEventsUntil([&] { return !errors.empty(); }));
    // Nothing more after the first error.
    QCoreApplication::processEvents();
    // The reply is let go once: Qt has no second error to complain of.
    EXPECT_TRUE(qt.containing("must only be called once").isEmpty()) << qt.all().join('\n').toStdString();
    ASSERT_EQ(errors.size(), 1u);
    if (c.kind == SseErrorKind::Ended) {
      // A cut may read as the end or as a network failure: either is an error.
      EXPECT_TRUE(errors[0].kind == SseErrorKind::Ended || errors[0].kind == SseErrorKind::Network)
          << errors[0].message;
    } else {
      EXPECT_EQ(errors[0].kind, c.kind) << errors[0].message;
    }
    EXPECT_NE(errors[0].message.find(c.text), std::string::npos) << errors[0].message;
    // The query's parameter name and the token's last word are plain letters, which
    // percent-encoding leaves alone. The search thus finds a leaked query in encoded and in
    // decoded form.
    EXPECT_EQ(errors[0].message.find("subscriptions"), std::string::npos) << errors[0].message;
    EXPECT_EQ(errors[0].message.find("secret"), std::string::npos) << errors[0].message;
  }
}

TEST_F(SseClientTest, AfterUnsubscribingNothingIsDeliveredAndTheGatewaySeesTheStreamClose) {
  subscribe();
  // Waits for the cloud to count the stream as open too, so that the later zero means it closed.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return blocks.size() >= 2 && cloud->eventStreamCount() == 1; }));
  client->unsubscribe();
  // Sent straight after unsubscribing: a client still listening would record a third block.
  cloud->sendHeartbeat();
  ASSERT_TRUE(fakes::processEventsUntil([&] { return cloud->eventStreamCount() == 0; }));
  EXPECT_EQ(blocks.size(), 2u);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
