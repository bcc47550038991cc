// The event gateway: connection events, heartbeats, pushed events by subscription, verification.
#include "tests/tools/fake_cloud/cloud_client.h"

#include <QCoreApplication>

namespace vorlane::fake_cloud::testing {
namespace {

// Keeps a signed-in account whose ID token goes into the subscription filters. The fixture's cloud
// sends no heartbeats by itself, so each block after the first two comes from something the test
// did.
class EventStreamTest : public FakeCloudTest {
 protected:
  void SetUp() override {
    FakeCloudTest::SetUp();
    signedIn = client->signInAccount(*cloud);
  }

  // The entries of oneOf are alternatives: a workspace update fits by owner 1001 or by workspace
  // 501. The result depends only on signedIn, so a second call gives an equal value to compare
  // with.
  Json mainSubscriptions() const {
    return Json::array(
        {{{"eventType", "render-token-balance-update"},
          {"oneOf", Json::array({{{"correlation_id", "cr_ada_lumen"}, {"authorization", signedIn["idToken"]}}})}},
         {{"eventType", "workspace-delta-update"},
          {"oneOf", Json::array({{{"owner_id", 1001}}, {{"workspace_id", 501}}})}},
         {{"eventType", "take-full-update"},
          {"oneOf", Json::array({{{"correlation_id", "run-1"}}, {{"owner_id", 1001}}})}}});
  }

  Json signedIn;
};

TEST_F(EventStreamTest, StreamOpensWithConnectionAndSubscriptionEvents) {
  SseListener stream(*client, mainSubscriptions());
  ASSERT_TRUE(stream.waitForBlocks(2));
  EXPECT_EQ(stream.status(), 200);
  EXPECT_TRUE(stream.reply()
                  ->header(QNetworkRequest::ContentTypeHeader)
                  .toString()
                  .startsWith(QStringLiteral("text/event-stream")));

  const Json created = Json::parse(stream.blocks()[0].data);
  EXPECT_EQ(stream.blocks()[0].event, "rig.connection.create");
  EXPECT_EQ(created["type"], "rig.connection.create");
  EXPECT_TRUE(created["data"]["connection_token"].is_string());
  // The opening event carries a time, unlike the pushed events, which are checked to have none.
  for (const char* key : {"id", "source", "specversion", "time"}) EXPECT_TRUE(created[key].is_string()) << key;

  const Json set = Json::parse(stream.blocks()[1].data);
  EXPECT_EQ(set["type"], "rig.subscriptions_set");
  // The gateway echoes the accepted subscriptions unchanged, including the token inside the
  // filter.
  EXPECT_EQ(set["data"], mainSubscriptions());
  EXPECT_EQ(cloud->eventStreamCount(), 1);
}

TEST_F(EventStreamTest, HeartbeatIsABlockWithoutEventName) {
  SseListener stream(*client, mainSubscriptions());
  ASSERT_TRUE(stream.waitForBlocks(2));
  cloud->sendHeartbeat();
  ASSERT_TRUE(stream.waitForBlocks(3));
  // The heartbeat carries no event line, so the listener closes a block whose name is still empty.
  EXPECT_EQ(stream.blocks()[2].event, "");
}

TEST_F(EventStreamTest, HeartbeatsFollowTheirInterval) {
  // The fixture's cloud has its interval set to 0, so this test starts a second one that beats
  // every 20 ms.
  FakeCloudOptions options;
  options.heartbeatIntervalMs = 20;
  FakeCloud beating(options);
  ASSERT_TRUE(beating.start());
  CloudClient beatingClient(beating.baseUrl());
  // An empty subscription list is valid: the stream still opens with its two events and then
  // receives heartbeats, here at indexes 2 and 3.
  SseListener stream(beatingClient, Json::array());
  ASSERT_TRUE(stream.waitForBlocks(4));
  EXPECT_EQ(stream.blocks()[2].event, "");
  EXPECT_EQ(stream.blocks()[3].event, "");
}

TEST_F(EventStreamTest, PushedEventReachesOnlyMatchingSubscriptions) {
  SseListener stream(*client, mainSubscriptions());
  ASSERT_TRUE(stream.waitForBlocks(2));

  const Json diff = {{"owner_id", 1001}, {"workspace_id", 501}, {"result_diff", {{"name", "Renamed"}}}};
  // The owner and the workspace both match, yet the result is 1, so one stream is not counted
  // twice for two fitting alternatives.
  EXPECT_EQ(cloud->pushEvent("workspace-delta-update", diff), 1);
  // Another owner's take, another kind nobody subscribed to: nothing arrives.
  EXPECT_EQ(cloud->pushEvent("take-full-update",
                             Json{{"correlation_id", "other-run"}, {"take", {{"id", 3}, {"owner_id", 77}}}}),
            0);
  // The correlation id "run-1" appears in a subscription, but for takes; the event type has to
  // match as well as the filter.
  EXPECT_EQ(cloud->pushEvent("render-full-update", Json{{"correlation_id", "run-1"}, {"render", {{"owner_id", 1001}}}}),
            0);
  // A full update matches by the owner inside its record.
  EXPECT_EQ(cloud->pushEvent("take-full-update",
                             Json{{"correlation_id", "other-run"}, {"take", {{"id", 4}, {"owner_id", 1001}}}}),
            1);

  // Two opening blocks and the two pushes that returned 1 make four. Finding take 4 at index 3
  // also shows that take 3 did not slip in between.
  ASSERT_TRUE(stream.waitForBlocks(4));
  EXPECT_EQ(stream.blocks()[2].event, "workspace-delta-update");
  const Json envelope = Json::parse(stream.blocks()[2].data);
  EXPECT_EQ(envelope["type"], "workspace-delta-update");
  EXPECT_EQ(envelope["data"], diff);
  for (const char* key : {"id", "source", "specversion"}) EXPECT_TRUE(envelope[key].is_string()) << key;
  EXPECT_FALSE(envelope.contains("time"));
  EXPECT_EQ(Json::parse(stream.blocks()[3].data)["data"]["take"]["id"], 4);
}

TEST_F(EventStreamTest, LoginApprovalReachesTheVerificationStream) {
  const QByteArray anonymous = QByteArray::fromStdString(client->signUpAnonymously()["idToken"].get<std::string>());
  const Json token =
      client->graphql(anonymous, kCreateLoginToken, "CreateLoginToken").json()["data"]["createLoginToken"];
  // The filter pairs the token's uid, as correlation_id, with its secret, as login_token.
  const Json subscription =
      Json::array({{{"eventType", "login-token-update"},
                    {"oneOf", Json::array({{{"correlation_id", token["uid"]}, {"login_token", token["token"]}}})}}});
  SseListener waiting(*client, subscription);
  // A stream for somebody else's token hears nothing.
  SseListener other(*client,
                    Json::array({{{"eventType", "login-token-update"},
                                  {"oneOf", Json::array({{{"correlation_id", "x"}, {"login_token", "y"}}})}}}));
  // Both streams must be subscribed before the approval; otherwise the silence of the second one
  // would prove nothing.
  ASSERT_TRUE(waiting.waitForBlocks(2));
  ASSERT_TRUE(other.waitForBlocks(2));
  EXPECT_EQ(cloud->subscriberCount("login-token-update"), 2);

  ASSERT_TRUE(cloud->approveLoginToken(QString::fromStdString(token["uid"].get<std::string>())));
  ASSERT_TRUE(waiting.waitForBlocks(3));
  EXPECT_EQ(waiting.blocks()[2].event, "login-token-update");
  const Json event = Json::parse(waiting.blocks()[2].data);
  EXPECT_EQ(event["data"], (Json{{"correlation_id", token["uid"]}, {"uid", token["uid"]}, {"verified", true}}));
  // Silence cannot be waited for, so a heartbeat serves as a marker. A misdirected approval would
  // have been block 2 of the other stream, ahead of it; an empty name there shows that none came.
  cloud->sendHeartbeat();
  ASSERT_TRUE(other.waitForBlocks(3));
  EXPECT_EQ(other.blocks()[2].event, "");
}

TEST_F(EventStreamTest, ApproveLoginsAfterApprovesOnceTheApplicationWaits) {
  FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  // With no delay, only the missing subscription can hold the approval back.
  options.approveLoginsAfterMs = 0;
  FakeCloud demo(options);
  ASSERT_TRUE(demo.start());
  CloudClient demoClient(demo.baseUrl());
  const QByteArray anonymous = QByteArray::fromStdString(demoClient.signUpAnonymously()["idToken"].get<std::string>());
  const Json token =
      demoClient.graphql(anonymous, kCreateLoginToken, "CreateLoginToken").json()["data"]["createLoginToken"];
  // Gives an approval scheduled at creation the chance to run, so the check below shows that
  // creating the token alone does not start it.
  QCoreApplication::processEvents();
  EXPECT_EQ(demo.loginToken(QString::fromStdString(token["uid"].get<std::string>()))["verified"], false);

  SseListener waiting(
      demoClient,
      Json::array({{{"eventType", "login-token-update"},
                    {"oneOf", Json::array({{{"correlation_id", token["uid"]}, {"login_token", token["token"]}}})}}}));
  // The third block is the approval, which arrives without any call to approveLoginToken. The same
  // anonymous user can then exchange the uid for a custom token.
  ASSERT_TRUE(waiting.waitForBlocks(3));
  EXPECT_EQ(Json::parse(waiting.blocks()[2].data)["data"]["verified"], true);
  const Json generated =
      demoClient
          .graphql(anonymous, kGenerateAuthToken, "GenerateAuthToken", Json{{"generate_in", {{"uid", token["uid"]}}}})
          .json();
  EXPECT_TRUE(generated["data"]["generateAuthToken"]["custom_firebase_token"].is_string());
}

TEST_F(EventStreamTest, RejectedLoginReportsVerifiedFalse) {
  const QByteArray anonymous = QByteArray::fromStdString(client->signUpAnonymously()["idToken"].get<std::string>());
  const Json token =
      client->graphql(anonymous, kCreateLoginToken, "CreateLoginToken").json()["data"]["createLoginToken"];
  SseListener waiting(
      *client,
      Json::array({{{"eventType", "login-token-update"},
                    {"oneOf", Json::array({{{"correlation_id", token["uid"]}, {"login_token", token["token"]}}})}}}));
  ASSERT_TRUE(waiting.waitForBlocks(2));
  // Passes the token text where the other tests pass the uid, so the call has to accept either. A
  // rejection also returns true and still sends an event, with verified set to false.
  ASSERT_TRUE(cloud->approveLoginToken(QString::fromStdString(token["token"].get<std::string>()), false));
  ASSERT_TRUE(waiting.waitForBlocks(3));
  EXPECT_EQ(Json::parse(waiting.blocks()[2].data)["data"]["verified"], false);
}

// A refused request is an ordinary finished reply with a status and must leave no open stream
// behind. A malformed list gives 400, a token that does not verify 401 and an unsuitable Accept
// header 406.
TEST_F(EventStreamTest, BadRequestsGetAStatusInsteadOfAStream) {
  struct Case {
    const char* what;
    Json subscriptions;
    Headers headers;
    int status;
  };
  const std::vector<Case> cases = {
      {"not a list", Json::object(), {}, 400},
      {"subscription without oneOf", Json::array({{{"eventType", "take-full-update"}}}), {}, 400},
      {"forged token in a filter",
       Json::array(
           {{{"eventType", "render-token-balance-update"}, {"oneOf", Json::array({{{"authorization", "x.y.z"}}})}}}),
       {},
       401},
      {"no event-stream Accept", Json::array(), {{"Accept", "application/json"}}, 406},
  };
  for (const Case& c : cases) {
    // Extra headers are set after the listener's defaults, so the Accept in the last case replaces
    // text/event-stream.
    SseListener stream(*client, c.subscriptions, c.headers);
    // Waits for the end of the reply, not for blocks, since a refusal does not open a stream.
    ASSERT_TRUE(waitUntil([&] { return stream.finished(); })) << c.what;
    EXPECT_EQ(stream.status(), c.status) << c.what;
  }
  EXPECT_EQ(cloud->eventStreamCount(), 0);
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
