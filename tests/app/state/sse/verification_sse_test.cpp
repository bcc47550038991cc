// The verification stream of a QR sign-in against the fake cloud's gateway, waits on ManualTime.

#include <gtest/gtest.h>

#include <QUrlQuery>

#include "tests/support/sign_in_fixture.h"

using namespace vorlane;
using namespace vorlane::auth_state;

namespace {

using VerificationStream = test::SignInFixture;

Json subscriptionsOf(const fake_cloud::RecordedRequest& request) {
  const QUrlQuery query(QString::fromLatin1(request.rawQuery));
  return Json::parse(query.queryItemValue(QStringLiteral("subscriptions"), QUrl::FullyDecoded).toStdString(), nullptr, false);
}

TEST_F(VerificationStream, TheWaitOpensOneStreamForTheTokenAndHeadersAsTheGatewayExpects) {
  startRun();
  const auto waiting = waitForCode();
  const auto requests = cloud->requests(test::kEventStreamPath);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(subscriptionsOf(requests[0]).dump(),
            Json::array({{{"eventType", "login-token-update"},
                          {"oneOf", Json::array({{{"correlation_id", waiting.loginTokenUid}, {"login_token", waiting.loginToken}}})}}})
                .dump());
  bool accept = false, noCache = false;
  for (const auto& [name, value] : requests[0].headers) {
    accept = accept || (name == "accept" && value == "text/event-stream");
    noCache = noCache || (name == "cache-control" && value == "no-cache");
  }
  EXPECT_TRUE(accept && noCache);
  // Before the wait and after it the holder is idle.
  EXPECT_EQ(verification.front(), SSEState::connecting());
  cloud->approveLoginToken(QString::fromStdString(waiting.loginTokenUid));
  ASSERT_TRUE(untilState<LoggedIn>());
  EXPECT_EQ(c->read(verificationSseStateProvider), SSEState::uninitialized());
  ASSERT_TRUE(until([&] { return cloud->eventStreamCount() == 0; }));
  EXPECT_EQ(cloud->requests(test::kEventStreamPath).size(), 1);
  // The logs show the gateway's host, never the query.
  for (const auto& line : logs) EXPECT_EQ(line.find("subscriptions="), std::string::npos) << line;
  expectNoSecretInLogs();
}

TEST_F(VerificationStream, OnlyAnUpdateFromTheWatchedTokenMovesSignInOnAndOtherKindsAreReported) {
  startRun();
  const auto waiting = waitForCode();
  const Json match = {{"correlation_id", waiting.loginTokenUid}, {"login_token", waiting.loginToken}};
  struct Case {
    const char* name;
    std::function<void()> send;
    bool reported;
  };
  auto update = [&](Json data) { return [this, data, match] { ASSERT_EQ(cloud->pushEvent("login-token-update", data, match), 1); }; };
  const Case cases[] = {
      {"another token's uid", update({{"correlation_id", "lt-other"}, {"uid", "lt-other"}, {"verified", true}}), false},
      {"the uid right, the correlation id not",
       update({{"correlation_id", "lt-other"}, {"uid", waiting.loginTokenUid}, {"verified", true}}), false},
      {"an event whose data does not read", [this] { cloud->sendMalformedEvent(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t reportsBefore = crashes->captured.size();
    const std::size_t logsBefore = logs.size();
    c.send();
    ASSERT_TRUE(until([&] {
      for (std::size_t i = logsBefore; i < logs.size(); ++i) {
        if (logs[i].find("dropped") != std::string::npos) return true;
      }
      return false;
    }));
    EXPECT_EQ(crashes->captured.size() > reportsBefore, c.reported);
    EXPECT_TRUE(auth().is<WaitingForVerification>()) << auth().toString();
    EXPECT_TRUE(this->c->read(verificationSseStateProvider).is<sse_state::Connected>());
  }
  EXPECT_TRUE(cloud->graphqlRequests("GenerateAuthToken").isEmpty());
  expectNoSecretInLogs();
}

TEST_F(VerificationStream, FailuresBackOffThenTheLastIsFinalAndThirtySecondsLaterANewRunStarts) {
  cloud->scriptStatuses(test::kEventStreamPath, {503, 503, 503, 503, 503, 503});
  startRun();
  ASSERT_TRUE(untilState<WaitingForVerification>());
  auto attempts = [&] { return cloud->requestCount(test::kEventStreamPath); };
  ASSERT_TRUE(until([&] { return attempts() == 1 && c->read(verificationSseStateProvider) == SSEState::error(false); }));
  for (int wait : {200, 400, 800, 1600, 3200}) {
    SCOPED_TRACE(wait);
    const int before = attempts();
    time->advance(std::chrono::milliseconds(wait - 1));
    until([] { return false; }, 100);
    EXPECT_EQ(attempts(), before);
    time->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(until([&] { return attempts() == before + 1 && c->read(verificationSseStateProvider).is<sse_state::Error>(); }));
  }
  EXPECT_EQ(c->read(verificationSseStateProvider), SSEState::error(true));
  time->advance(std::chrono::seconds(29));
  until([] { return false; }, 100);
  EXPECT_EQ(attempts(), 6);
  // Sign-in still waits: a fresh run, which the gateway now lets through.
  time->advance(std::chrono::seconds(1));
  ASSERT_TRUE(until([&] { return c->read(verificationSseStateProvider).is<sse_state::Connected>(); }));
  EXPECT_EQ(attempts(), 7);
  cloud->approveLoginToken(QString::fromStdString(auth().as<WaitingForVerification>()->loginTokenUid));
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
}

TEST_F(VerificationStream, AHeartbeatArmsTheWatchdogAndItsSilenceOpensANewStreamForTheSameToken) {
  startRun();
  const auto waiting = waitForCode();
  // Before any heartbeat nothing restarts the stream.
  time->advance(std::chrono::seconds(60));
  until([] { return false; }, 100);
  EXPECT_EQ(cloud->requestCount(test::kEventStreamPath), 1);
  cloud->sendHeartbeat();
  until([] { return false; }, 100);
  time->advance(std::chrono::seconds(29));
  until([] { return false; }, 100);
  EXPECT_EQ(cloud->requestCount(test::kEventStreamPath), 1);
  time->advance(std::chrono::seconds(1));
  ASSERT_TRUE(until([&] { return cloud->requestCount(test::kEventStreamPath) == 2 && cloud->eventStreamCount() == 1; }));
  EXPECT_EQ(subscriptionsOf(cloud->requests(test::kEventStreamPath)[1])[0]["oneOf"][0]["login_token"], waiting.loginToken);
  bool missing = false;
  for (const auto& line : logs) missing = missing || line.find("heart beat missing") != std::string::npos;
  EXPECT_TRUE(missing);
}

TEST_F(VerificationStream, AStreamThatEndsCountsAsAFailure) {
  startRun();
  waitForCode();
  cloud->cutEventStreams();
  ASSERT_TRUE(until([&] { return c->read(verificationSseStateProvider) == SSEState::error(false); }));
  time->advance(std::chrono::milliseconds(200));
  ASSERT_TRUE(until([&] { return c->read(verificationSseStateProvider).is<sse_state::Connected>(); }));
  EXPECT_EQ(cloud->requestCount(test::kEventStreamPath), 2);
}

}  // namespace
