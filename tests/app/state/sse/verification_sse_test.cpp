// The verification stream of a QR sign-in against the fake cloud's gateway, waits on ManualTime.

#include <gtest/gtest.h>

#include <QUrlQuery>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/fake_identity_user.h"
#include "tests/support/gateway_controls.h"
#include "tests/support/log_capture.h"
#include "tests/support/scripted_auth.h"
#include "tests/support/sign_in_fixture.h"

using namespace vorlane;
using namespace vorlane::auth_state;

namespace {

using VerificationStream = test::SignInFixture;

// Runs a QR sign-in against a fake gateway and checks the event stream that waits for the
// approval. A test typically starts a run, waits for the code, then makes the gateway push, stall,
// reset or refuse, and compares the stream's state with the sign-in state and the number of
// requests the gateway saw. Clock and network move separately: until() lets the event loop run
// until something has arrived, and only then may a test advance the clock, or the timer it aims at
// may not be running yet. One cloud serves a whole test, so loops count requests from a baseline.
Json subscriptionsOf(const fake_cloud::RecordedRequest& request) {
  const QUrlQuery query(QString::fromLatin1(request.rawQuery));
  // FullyDecoded turns the percent escapes back into text, while QUrlQuery leaves a plus sign as
  // it is. The last argument turns exceptions off, so text that is no JSON gives a discarded value
  // instead of a throw at this point.
  return Json::parse(query.queryItemValue(QStringLiteral("subscriptions"), QUrl::FullyDecoded).toStdString(), nullptr,
                     false);
}

// The heartbeats the holder has taken in, from their log line (at the finest level, raised while
// this lives): a test moves the clock past a heartbeat only once the holder has it.
class HeartbeatsTaken {
 public:
  // Whole lines are compared, so rewording the log message makes each wait on this count run out.
  // A test with several streams must compare against an earlier reading, not against 1.
  int count() const {
    return static_cast<int>(
        std::count(log_.begin(), log_.end(), std::string("verification_sse_controller: sse heartbeat received")));
  }

 private:
  test::LogCapture log_{{.levels = {{"", LogLevel::Finest}}}};
};

// Follows one stream from opening to disposal: what the request asks for, that approval ends it,
// and that nothing reconnects afterwards.
TEST_F(VerificationStream, TheWaitOpensOneStreamForTheTokenAndHeadersAsTheGatewayExpects) {
  startRun();
  const auto waiting = waitForCode();
  const auto requests = cloud->requests(test::kEventStreamPath);
  ASSERT_EQ(requests.size(), 1);
  // Json::array is spelled out because the lists have a single element, and bare braces would
  // leave the library to choose between an array and an object.
  EXPECT_EQ(
      subscriptionsOf(requests[0]).dump(),
      Json::array({{{"eventType", "login-token-update"},
                    {"oneOf",
                     Json::array({{{"correlation_id", waiting.loginTokenUid}, {"login_token", waiting.loginToken}}})}}})
          .dump());
  // Names are matched in lower case without folding, so this relies on the fake recording them
  // that way. The order of headers and additional ones do not matter.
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
  EXPECT_EQ(verificationStream(), SSEState::uninitialized());
  // The state already reads uninitialized, but closing the connection and disposing the holder
  // take further turns of the event loop, so these two are polled.
  ASSERT_TRUE(until([&] {
    return cloud->eventStreamCount() == 0 &&
           !c->exists(verificationSseStateProvider({waiting.loginTokenUid, waiting.loginToken}));
  }));
  EXPECT_EQ(cloud->requests(test::kEventStreamPath).size(), 1);
  // The logs show the gateway's host, never the query.
  for (const auto& line : logs) EXPECT_EQ(line.find("subscriptions="), std::string::npos) << line;
  expectNoSecretInLogs();
}

// Sends events that must not advance sign-in, all over one connection, and checks after each that
// the code is still awaited and the stream still connected.
TEST_F(VerificationStream, OnlyAnUpdateFromTheWatchedTokenMovesSignInOnAndOtherKindsAreReported) {
  startRun();
  const auto waiting = waitForCode();
  // Selects the receiving stream by its subscription, separately from the event's data. That is
  // how an event about another token can still be delivered to this client.
  const Json match = {{"correlation_id", waiting.loginTokenUid}, {"login_token", waiting.loginToken}};
  struct Case {
    const char* name;
    std::function<void()> send;
    // Whether a crash report is expected in addition to the log line that each case must produce.
    bool reported;
  };
  // Data and match are copied into the returned lambda because it runs later, in the loop below.
  // The expected 1 is the number of streams reached: with 0 the case would prove nothing.
  auto update = [&](Json data) {
    return [this, data, match] { ASSERT_EQ(cloud->pushEvent("login-token-update", data, match), 1); };
  };
  // The order matters. The malformed event has to come before the invalid UTF-8, which would
  // otherwise be the first of its kind on this connection and be reported.
  const Case cases[] = {
      {"another token's uid", update({{"correlation_id", "lt-other"}, {"uid", "lt-other"}, {"verified", true}}), false},
      {"the uid right, the correlation id not",
       update({{"correlation_id", "lt-other"}, {"uid", waiting.loginTokenUid}, {"verified", true}}), false},
      {"an event whose data does not read", [this] { cloud->sendMalformedEvent(); }, true},
      // One report per kind and connection: the next such event is only logged.
      {"invalid UTF-8 in the data",
       [this] {
         // The byte 0xff cannot occur in UTF-8. The blank line at the end completes the event,
         // without which the client would go on waiting for more fields.
         test::gateway::sendRaw(*cloud, QByteArray("event: login-token-update\ndata: {\"data\": \"\xff\"}\n\n"));
       },
       false},
      {"a kind nobody subscribed to here",
       [this] {
         // This one is readable JSON throughout, so its kind is the only thing that sets it apart.
         test::gateway::sendRaw(
             *cloud,
             "event: render-full-update\ndata: {\"data\": {\"correlation_id\": \"r\", \"render\": {\"id\": 7}}, "
             "\"id\": \"e1\", \"source\": \"s\", \"specversion\": \"0.2\", \"type\": \"render-full-update\"}\n\n");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t reportsBefore = crashes->captured.size();
    const std::size_t logsBefore = logs.size();
    c.send();
    // An ignored event changes no state, so its log line is the only sign that it has been
    // handled. The search starts at logsBefore, or the line of an earlier case would end the wait
    // at once.
    ASSERT_TRUE(until([&] {
      for (std::size_t i = logsBefore; i < logs.size(); ++i) {
        if (logs[i].find("dropped") != std::string::npos || logs[i].find("unhandled ") != std::string::npos)
          return true;
      }
      return false;
    }));
    EXPECT_EQ(crashes->captured.size() > reportsBefore, c.reported);
    EXPECT_TRUE(auth().is<WaitingForVerification>()) << auth().toString();
    EXPECT_TRUE(this->verificationStream().is<sse_state::Connected>());
  }
  EXPECT_TRUE(cloud->graphqlRequests("GenerateAuthToken").isEmpty());
  expectNoSecretInLogs();
}

// Checks the whole retry schedule to the millisecond for three jitter factors, then the pause of
// 30 s before a new run.
TEST_F(VerificationStream, FailuresBackOffThenTheLastIsFinalAndThirtySecondsLaterANewRunStarts) {
  struct Case {
    double factor;
    std::vector<int> waits;
  };
  // A wait is 200 ms, doubled after each failure and scaled by the factor: the third one at 0.75
  // is 800 * 0.75 = 600 ms.
  const Case cases[] = {
      {1.0, {200, 400, 800, 1600, 3200}}, {0.5, {100, 200, 400, 800, 1600}}, {0.75, {150, 300, 600, 1200, 2400}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.factor);
    jitter = k.factor;
    secrets = std::make_shared<MemorySecretStore>();  // a first start: the QR road again
    // The cloud keeps counting over all three cases, so attempts are measured from here.
    const int first = cloud->requestCount(test::kEventStreamPath);
    auto attempts = [&] { return cloud->requestCount(test::kEventStreamPath) - first; };
    // Six refusals: the first attempt and the five retries, one for each listed wait. The seventh
    // request finds the script used up and gets through.
    cloud->scriptStatuses(test::kEventStreamPath, {503, 503, 503, 503, 503, 503});
    startRun();
    ASSERT_TRUE(untilState<WaitingForVerification>());
    ASSERT_TRUE(until([&] { return attempts() == 1 && verificationStream() == SSEState::error(false); }));
    for (int wait : k.waits) {
      SCOPED_TRACE(wait);
      const int before = attempts();
      // Stops one millisecond short of the back-off, so a retry that fires early is caught here
      // and one that fires late is caught after the next advance.
      time->advance(std::chrono::milliseconds(wait - 1));
      // A condition that never holds just keeps the event loop running until the limit, which
      // gives an unwanted request time to show up.
      until([] { return false; }, 100);
      EXPECT_EQ(attempts(), before);
      time->advance(std::chrono::milliseconds(1));
      // The request count alone is not enough: the next back-off can start only after the refusal
      // has been taken in, and time advanced before that would not count towards it.
      ASSERT_TRUE(until([&] { return attempts() == before + 1 && verificationStream().is<sse_state::Error>(); }));
    }
    EXPECT_EQ(verificationStream(), SSEState::error(true));
    // 29 s and then 1 s place the new run at 30 s after the final failure, no sooner.
    time->advance(std::chrono::seconds(29));
    until([] { return false; }, 100);
    EXPECT_EQ(attempts(), 6);
    // Sign-in still waits: a fresh run, which the gateway now lets through.
    time->advance(std::chrono::seconds(1));
    ASSERT_TRUE(until([&] { return verificationStream().is<sse_state::Connected>(); }));
    EXPECT_EQ(attempts(), 7);
    // Finishes this sign-in so that the next factor starts with no wait left open.
    cloud->approveLoginToken(QString::fromStdString(auth().as<WaitingForVerification>()->loginTokenUid));
    ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
  }
  expectNoSecretInLogs();
}

// Silence has two outcomes. Before any heartbeat it is a failed attempt with a back-off; after one
// it makes a new stream open without a back-off.
TEST_F(VerificationStream, ASilentStreamCostsAnAttemptAndAHeartbeatThenSilenceOpensANewStreamForTheSameToken) {
  const HeartbeatsTaken heartbeats;
  // Has to be set before the run starts, since it applies to the next stream to open.
  test::gateway::stallNext(*cloud);
  startRun();
  const auto waiting = waitForCode();
  // The gateway accepted, then said nothing: 30 s later that is a failed attempt.
  time->advance(std::chrono::seconds(29));
  until([] { return false; }, 100);
  EXPECT_EQ(verificationStream(), SSEState::connected());
  time->advance(std::chrono::seconds(1));
  ASSERT_TRUE(until([&] { return verificationStream() == SSEState::error(false); }));
  // The first back-off is 200 ms at its longest, so this is enough to release the retry.
  time->advance(std::chrono::milliseconds(200));
  ASSERT_TRUE(until([&] {
    return cloud->requestCount(test::kEventStreamPath) == 2 && verificationStream().is<sse_state::Connected>();
  }));

  // Heartbeats keep it; their silence replaces the holder, which asks for the same token.
  cloud->sendHeartbeat();
  ASSERT_TRUE(until([&] { return heartbeats.count() == 1; }));
  time->advance(std::chrono::seconds(29));
  until([] { return false; }, 100);
  EXPECT_EQ(cloud->requestCount(test::kEventStreamPath), 2);
  time->advance(std::chrono::seconds(1));
  // The clock is not moved again for a back-off: the third request follows directly from the 30 s
  // of silence. Waiting for a single open stream also shows that the replaced one was closed.
  ASSERT_TRUE(
      until([&] { return cloud->requestCount(test::kEventStreamPath) == 3 && cloud->eventStreamCount() == 1; }));
  EXPECT_EQ(subscriptionsOf(cloud->requests(test::kEventStreamPath)[2])[0]["oneOf"][0]["login_token"],
            waiting.loginToken);
  bool missing = false;
  for (const auto& line : logs) missing = missing || line.find("heart beat missing") != std::string::npos;
  EXPECT_TRUE(missing);
}

// Checks that failures add up over connections that brought nothing but a heartbeat. If a
// heartbeat cleared the count, each reset would be a first failure and the retries would never
// end.
TEST_F(VerificationStream, AHeartbeatThenADropDoesNotLoopTheStream) {
  // Every stream: one heartbeat, then the connection is reset. An early heartbeat proves nothing.
  // The reset waits until the holder has the heartbeat: a reset before the client has read the
  // response looks to Qt like a dropped keep-alive connection, and Qt sends the GET again itself.
  const HeartbeatsTaken heartbeats;
  startRun();
  ASSERT_TRUE(untilState<WaitingForVerification>());
  // One round for the first stream and one for each retry, six in all as the request count at the
  // end confirms.
  for (int stream = 1; stream <= SseReconnect::kMaxAttempts + 1; ++stream) {
    SCOPED_TRACE(stream);
    ASSERT_TRUE(until([&] {
      return cloud->requestCount(test::kEventStreamPath) == stream && verificationStream().is<sse_state::Connected>();
    }));
    const int before = heartbeats.count();
    cloud->sendHeartbeat();
    ASSERT_TRUE(until([&] { return heartbeats.count() == before + 1; }));
    test::gateway::resetAll(*cloud);
    ASSERT_TRUE(until([&] { return verificationStream().is<sse_state::Error>(); }));
    // Only the reset of the last round may be final: with five retries, rounds 1 to 5 give false
    // and round 6 gives true.
    EXPECT_EQ(verificationStream(), SSEState::error(stream > SseReconnect::kMaxAttempts));
    // 3200 ms is the longest back-off, so one step covers each of them. After the final failure it
    // stays well below the 30 s that would start a new run.
    time->advance(std::chrono::milliseconds(3200));
  }
  EXPECT_EQ(cloud->requestCount(test::kEventStreamPath), 6);
  // Qt's texts of a reset name the address: its query never reaches a log.
  expectNoSecretInLogs();
}

// A rejection must replace the code and its stream together: one new request, made for the new
// token, and the old stream closed.
TEST_F(VerificationStream, ARejectedCodeLeadsToExactlyOneNewStreamForTheNewCode) {
  startRun();
  const auto first = waitForCode();
  const std::string firstToken = first.loginToken;
  // The false rejects the code instead of approving it.
  ASSERT_TRUE(cloud->approveLoginToken(QString::fromStdString(first.loginTokenUid), false));
  // The state can pass through others on the way to the new code, so the pointer is checked for
  // null before the tokens are compared.
  ASSERT_TRUE(until([&] {
    const auto* w = auth().as<WaitingForVerification>();
    return w && w->loginToken != firstToken && verificationStream().is<sse_state::Connected>();
  })) << auth().toString();
  const auto requests = cloud->requests(test::kEventStreamPath);
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(subscriptionsOf(requests[1])[0]["oneOf"][0]["login_token"],
            auth().as<WaitingForVerification>()->loginToken);
  ASSERT_TRUE(until([&] { return cloud->eventStreamCount() == 1; }));
  // The code on screen was the rejected one until the new one came.
  bool expiredShown = false;
  // The rejected code with its error is only a passing state that a poll could miss, so it is
  // looked up in the recorded states.
  for (const auto& s : states) {
    const auto* w = s.as<WaitingForVerification>();
    expiredShown = expiredShown || (w && w->loginToken == firstToken && w->error);
  }
  EXPECT_TRUE(expiredShown);
  cloud->approveLoginToken(QString::fromStdString(auth().as<WaitingForVerification>()->loginTokenUid));
  ASSERT_TRUE(untilState<LoggedIn>());
  EXPECT_EQ(cloud->requests(test::kEventStreamPath).size(), 2);
  expectNoSecretInLogs();
}

TEST_F(VerificationStream, ReservedCharactersOfTheUidAndTokenArriveIntact) {
  // Scripted auth lets the test choose the uid and token, which the cloud would otherwise issue.
  startRun({test::scriptedAuth()});
  // An unescaped ampersand, equals sign or hash would cut the query short or split it, a plus may
  // be read as a space, and the literal %20 turns into a space if the text is decoded once too
  // often.
  const std::string uid = "lt&+=%#1 ?/", token = "tok&+=%#=&x%20+";
  test::scriptedAuthOf(*c).set(
      WaitingForVerification{test::fakeUser(QStringLiteral("anon-1"), true), token, uid, std::nullopt});
  ASSERT_TRUE(until([&] { return verificationStream().is<sse_state::Connected>(); }));
  // The gateway matches by what it decoded: one stream hears it only if both texts came intact.
  ASSERT_EQ(cloud->pushEvent("login-token-update", Json{{"correlation_id", uid}, {"uid", uid}, {"verified", true}},
                             Json{{"correlation_id", uid}, {"login_token", token}}),
            1);
  ASSERT_TRUE(until([&] { return auth().is<FetchingAuthToken>(); })) << auth().toString();
  EXPECT_EQ(auth().as<FetchingAuthToken>()->uid, uid);
  for (const auto& line : logs) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

// Repeats a sign-in with CR LF and with CR alone as line ends, each in normal writes and byte by
// byte. Single bytes can put the CR and LF of one line end into separate reads, where the pair
// must not count as two line ends.
TEST_F(VerificationStream, TheApprovalReadsInEveryFramingTheGatewayMayUse) {
  using test::gateway::LineEnd;
  const std::pair<LineEnd, bool> framings[] = {
      {LineEnd::CrLf, false}, {LineEnd::Cr, false}, {LineEnd::CrLf, true}, {LineEnd::Cr, true}};
  for (const auto& [lineEnd, byteWrites] : framings) {
    SCOPED_TRACE(std::to_string(int(lineEnd)) + (byteWrites ? ", a byte a write" : ""));
    // An empty store makes each round a first start that shows a code again, since the previous
    // round ended logged in.
    secrets = std::make_shared<MemorySecretStore>();
    test::gateway::frame(*cloud, lineEnd, byteWrites);
    startRun();
    const auto waiting = waitForCode();
    // Puts an event ahead of the approval, so the reader has to find the boundary between two
    // events in this framing.
    cloud->sendHeartbeat();
    ASSERT_TRUE(cloud->approveLoginToken(QString::fromStdString(waiting.loginTokenUid)));
    ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
  }
  EXPECT_TRUE(crashes->captured.empty());
}

TEST_F(VerificationStream, ASecondApprovalInTheSameReadSignsInOnce) {
  startRun();
  const auto waiting = waitForCode();
  const Json data = {{"correlation_id", waiting.loginTokenUid}, {"uid", waiting.loginTokenUid}, {"verified", true}};
  const Json match = {{"correlation_id", waiting.loginTokenUid}, {"login_token", waiting.loginToken}};
  // No wait stands between these sends, so the client can find several approvals in a single read.
  // Only the first may count.
  ASSERT_EQ(cloud->pushEvent("login-token-update", data, match), 1);
  ASSERT_EQ(cloud->pushEvent("login-token-update", data, match), 1);
  ASSERT_TRUE(cloud->approveLoginToken(QString::fromStdString(waiting.loginTokenUid)));
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
  EXPECT_EQ(cloud->graphqlRequests("GenerateAuthToken").size(), 1);
  // Counting the recorded states also catches a second entry into this step that sends no request
  // of its own.
  int authTokenSteps = 0;
  for (const auto& s : states) authTokenSteps += s.is<FetchingAuthToken>() ? 1 : 0;
  EXPECT_EQ(authTokenSteps, 1);
}

TEST_F(VerificationStream, AnOversizedLineFailsTheConnectionAndTheNextOneSignsIn) {
  startRun();
  const auto waiting = waitForCode();
  // One byte over 16 MiB after the field name, and no line end. The client has to give up on the
  // size of an unfinished line, because the line never completes.
  test::gateway::sendRaw(*cloud, "data: " + QByteArray(16 * 1024 * 1024 + 1, 'a'));
  ASSERT_TRUE(until([&] { return verificationStream() == SSEState::error(false); }));
  time->advance(std::chrono::milliseconds(200));
  ASSERT_TRUE(until([&] { return verificationStream().is<sse_state::Connected>(); }));
  // The first uid is still the right one: a failed connection replaces the stream, not the code.
  ASSERT_TRUE(cloud->approveLoginToken(QString::fromStdString(waiting.loginTokenUid)));
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
}

// Sign-in leaves the waiting state while a retry is pending, and that retry must die with the
// holder.
TEST_F(VerificationStream, ABackOffThatEndsAfterSignInMovedOnOpensNothing) {
  startRun({test::scriptedAuth()});
  const auto user = test::fakeUser(QStringLiteral("anon-1"), true);
  cloud->scriptStatuses(test::kEventStreamPath, {503});
  test::scriptedAuthOf(*c).set(WaitingForVerification{user, "token-1", "lt-1", std::nullopt});
  ASSERT_TRUE(until([&] { return verificationStream() == SSEState::error(false); }));
  test::scriptedAuthOf(*c).set(FetchingAuthToken{user, "lt-1", std::nullopt});
  EXPECT_EQ(verificationStream(), SSEState::uninitialized());
  // The holder goes once the loop turns; a clock moved before that fires its back-off first.
  ASSERT_TRUE(until([&] { return !c->exists(verificationSseStateProvider({"lt-1", "token-1"})); }));
  // 60 s is beyond both the first back-off and the 30 s after which a fresh run would start.
  time->advance(std::chrono::seconds(60));
  fakes::settleFor(100);
  EXPECT_EQ(cloud->requestCount(test::kEventStreamPath), 1);
  EXPECT_EQ(cloud->eventStreamCount(), 0);
}

// A stream that the gateway closes is retried after the first back-off, like a refused one.
TEST_F(VerificationStream, AStreamThatEndsCountsAsAFailure) {
  startRun();
  waitForCode();
  cloud->cutEventStreams();
  ASSERT_TRUE(until([&] { return verificationStream() == SSEState::error(false); }));
  time->advance(std::chrono::milliseconds(200));
  ASSERT_TRUE(until([&] { return verificationStream().is<sse_state::Connected>(); }));
  EXPECT_EQ(cloud->requestCount(test::kEventStreamPath), 2);
}

}  // namespace
