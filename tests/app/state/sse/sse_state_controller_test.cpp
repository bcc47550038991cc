// The account's event stream against the fake cloud's gateway: subscriptions as the gateway
// decodes them, back-off, the watchdog, dispatch to each receiver, and what one account may see.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/platform/preferences_store.h"
#include "app/platform/rest_identity_service.h"
#include "app/platform/secret_store.h"
#include "app/platform/sse_client.h"
#include "app/state/common/sse_resync.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/processing_takes/processing_jobs_controller.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/workspace/workspace_state_controller.h"
#include "tests/app/state/sse/event_stream_fixture.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/gateway_controls.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_account.h"
#include "tests/support/threads.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

using EventStream = test::EventStreamFixture;

// Sends a heartbeat and waits until the holder has taken it in, so that the clock moves on only after it.
bool heartbeatTaken(EventStream& t) {
  // Whole lines are compared, so another line that merely mentions a heartbeat does not count.
  const auto taken = [&t] {
    return std::count(t.logs.begin(), t.logs.end(), std::string("sse_controller: sse heartbeat received"));
  };
  // The baseline must be read before sending. With two heartbeats already logged, the wait ends
  // only when the third is there, so an old line cannot pass for the new one.
  const auto before = taken();
  t.f.cloud->sendHeartbeat();
  return t.settle([&] { return taken() > before; });
}

// The 13 rows the gateway must see, for ada (1001, "cr_ada_lumen").
Json expectedSubscriptions(const std::string& runId, const std::string& token, std::optional<std::int64_t> ws) {
  // The owner filter goes into each of these rows. `byRun` puts a filter on the run id before it,
  // and `inWs` puts one on the workspace after it, if a workspace is selected.
  struct Row {
    const char* type;
    bool byRun;
    bool inWs;
  };
  const Row rows[] = {{"jobs-full-update", true, false},
                      {"composable-delta-update", false, true},
                      {"composable-full-update", true, true},
                      {"composable-version-delta-update", false, true},
                      {"composable-version-full-update", true, true},
                      {"render-full-update", true, true},
                      {"render-delta-update", false, true},
                      {"take-full-update", true, true},
                      {"take-delta-update", false, true},
                      {"creator-delta-update", false, false},
                      {"workspace-full-update", true, true},
                      {"workspace-delta-update", false, true}};
  Json out = Json::array();
  // This row stands apart from the table: it is matched by the account's text id instead of the
  // run or the number, and it alone carries the token. Other tests rely on its place, reading the
  // token at [0]["oneOf"][0]["authorization"].
  out.push_back({{"eventType", "render-token-balance-update"},
                 {"oneOf", Json::array({{{"correlation_id", "cr_ada_lumen"}, {"authorization", token}}})}});
  for (const Row& r : rows) {
    // The order run, owner, workspace is part of what is compared. With workspace 501,
    // "take-full-update" gets three filters and "take-delta-update" two; without a workspace they
    // get two and one.
    Json oneOf = Json::array();
    if (r.byRun) oneOf.push_back({{"correlation_id", runId}});
    oneOf.push_back({{"owner_id", 1001}});
    if (r.inWs && ws) oneOf.push_back({{"workspace_id", *ws}});
    out.push_back({{"eventType", r.type}, {"oneOf", oneOf}});
  }
  return out;
}

// Walks one signed-in account through four workspace selections. Each change must open exactly one
// new request whose filters match the table above, and must leave a single stream open at the
// gateway.
TEST_F(EventStream, TheThirteenSubscriptionsWithoutWithAndAfterSwitchingTheWorkspace) {
  start();
  EXPECT_EQ(stream(), SSEState::uninitialized());
  signIn();
  ASSERT_TRUE(connected());
  const std::string runId = c->read(sseCorrelationIdProvider).toStdString();
  const std::string token = f.tokens->token->toStdString();
  struct Case {
    const char* name;
    std::optional<std::int64_t> ws;
  };
  const Case cases[] = {
      {"no workspace", std::nullopt}, {"workspace 501", 501}, {"switched to 502", 502}, {"cleared", std::nullopt}};
  bool first = true;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int before = streamRequests();
    // The first case looks at the connection that the sign-in has already opened, so nothing is
    // selected and no further request is awaited.
    if (!first) {
      selectWorkspace(k.ws);
      // Connected alone could still be the state of the stream being replaced; the request count
      // shows that a new one was opened.
      ASSERT_TRUE(settle([&] { return streamRequests() == before + 1 && stream().is<sse_state::Connected>(); }));
      EXPECT_EQ(c->read(sseStateProvider).is<sse_state::Connected>(), true);
    }
    first = false;
    // Compared as text, so a failure prints both lists. Clearing the workspace must bring back
    // exactly the list of the first case.
    EXPECT_EQ(lastSubscriptions().dump(), expectedSubscriptions(runId, token, k.ws).dump());
    // The old stream is closed: one stream at a time.
    ASSERT_TRUE(settle([&] { return f.cloud->eventStreamCount() == 1; }));
  }
  const auto requests = f.cloud->requests(test::kStreamPath);
  for (const auto& r : requests) {
    EXPECT_EQ(r.header("accept"), "text/event-stream");
    EXPECT_EQ(r.header("cache-control"), "no-cache");
  }
}

// Runs the whole back-off twice, at both ends of the jitter range, and counts requests at the
// gateway, so a retry that is only logged but not sent would fail.
TEST_F(EventStream, SixFailuresWaitWithinTheJitterBoundsThenTheLastIsFinalAndNothingFollows) {
  for (double factor : {1.0, 0.5}) {
    SCOPED_TRACE(factor);
    jitter = factor;
    start();
    // Six refusals for six requests: the first attempt and its five retries. They are set up
    // before the sign-in because the sign-in is what opens the stream.
    f.cloud->scriptStatuses(test::kStreamPath, {503, 503, 503, 503, 503, 503});
    // The cloud lives through both rounds and keeps counting, so each round measures from its own
    // base.
    const int base = streamRequests();
    signIn();
    ASSERT_TRUE(settle([&] { return streamRequests() == base + 1 && stream() == SSEState::error(false); }));
    for (int full : {200, 400, 800, 1600, 3200}) {
      SCOPED_TRACE(full);
      const auto wait = std::chrono::milliseconds(static_cast<int>(full * factor));
      const int before = streamRequests();
      f.time->advance(wait - 1ms);
      // A request sent too early needs a few turns of the loop to reach the cloud, so the loop
      // runs on for a while before the count is read.
      idle();
      EXPECT_EQ(streamRequests(), before);
      f.time->advance(1ms);
      // Any Error is accepted here, since the fifth retry ends in the final error and the four
      // before it do not. The check after the loop tells them apart.
      ASSERT_TRUE(settle([&] { return streamRequests() == before + 1 && stream().is<sse_state::Error>(); }));
    }
    ASSERT_TRUE(settle([&] { return stream() == SSEState::error(true); }));
    f.time->advance(10min);
    idle(200);
    // Six requests in this round, and none in the ten minutes after the final error.
    EXPECT_EQ(streamRequests(), base + 6);
    EXPECT_TRUE(logged("Max attempts reached (5). error=bad status code 503 from SSE provider. "));
    EXPECT_TRUE(
        logged("Attempt (1/5) failed. Retrying in " + std::to_string(static_cast<int>(200 * factor)) + " ms. error="));
    // The logged wait already includes the jitter: 200 ms at factor 1.0 and 100 ms at 0.5. Signing
    // out here lets the next round start from a new sign-in.
    f.signOut();
    me().logout();
    settle([&] { return c->read(meProvider).isLoggedOut(); });
    // The subscription goes before the container it listens to, in the same order as in the
    // fixture's destructor. start() then builds a new container for the next factor.
    sub.reset();
    c.reset();
    states.clear();
  }
}

// One connection after another on a single attempt count. The steps build on each other, so the
// request numbers 2 to 5 and the attempt numbers only hold in this order.
TEST_F(EventStream, SilenceEndsAndHeartbeatThenDropCostAttemptsAndALateHeartbeatClearsThem) {
  start();
  signIn();
  ASSERT_TRUE(connected());
  // No heartbeat within 30 s of subscribing is a failed attempt, retried after 200 ms.
  f.time->advance(30s);
  // The silence alone is attempt 1 of 5: the gateway has neither refused nor closed anything.
  ASSERT_TRUE(settle([&] { return stream() == SSEState::error(false); }));
  f.time->advance(200ms);
  ASSERT_TRUE(settle([&] { return streamRequests() == 2 && stream().is<sse_state::Connected>(); }));
  // A clean end of the response is an error too; a heartbeat early in a connection does not clear the count.
  ASSERT_TRUE(heartbeatTaken(*this));
  f.cloud->cutEventStreams();
  ASSERT_TRUE(settle([&] { return stream() == SSEState::error(false); }));
  // The silence was the first failure and this cut is the second, since a heartbeat at the very
  // start of the connection leaves the count alone. Hence 200 * 2 = 400 ms.
  EXPECT_TRUE(logged("Attempt (2/5) failed. Retrying in 400 ms."));
  f.time->advance(400ms);
  ASSERT_TRUE(settle([&] { return streamRequests() == 3 && stream().is<sse_state::Connected>(); }));
  // 30 s into this connection a heartbeat proves it: the next failure waits 200 ms again.
  f.time->advance(29s);
  // This heartbeat at 29 s also keeps the watchdog quiet while the clock moves on to 30 s.
  ASSERT_TRUE(heartbeatTaken(*this));
  f.time->advance(1s);
  ASSERT_TRUE(heartbeatTaken(*this));
  f.cloud->cutEventStreams();
  ASSERT_TRUE(settle([&] { return stream() == SSEState::error(false); }));
  EXPECT_TRUE(logged("Attempt (1/5) failed. Retrying in 200 ms."));
  // Had the count stayed at 2, this failure would be the third and would wait 800 ms. A reconnect
  // after 200 ms shows that it was cleared.
  f.time->advance(200ms);
  ASSERT_TRUE(settle([&] { return streamRequests() == 4 && stream().is<sse_state::Connected>(); }));
  // After heartbeats, their silence replaces the holder, which connects again at once.
  ASSERT_TRUE(heartbeatTaken(*this));
  f.time->advance(30s);
  // The fifth request comes without any further step of the clock, so no back-off wait lies
  // between the missing heartbeat and the new connection.
  ASSERT_TRUE(settle([&] { return streamRequests() == 5 && stream().is<sse_state::Connected>(); }));
  EXPECT_TRUE(logged("sse_controller: heart beat missing"));
}

// A signed-in user whose ID token cannot be had.
class TokenlessUser final : public IdentityUser {
 public:
  explicit TokenlessUser(QString uid) : uid_(std::move(uid)) {}
  QString uid() const override { return uid_; }
  bool isAnonymous() const override { return false; }
  QCoro::Task<QString> idToken(bool) override {
    throw IdentityError("network-request-failed", "no network");
    // Not reached, but it makes this function a coroutine: the exception is then kept in the task
    // and thrown where the task is awaited, not at the call.
    co_return QString();
  }

 private:
  QString uid_;
};

TEST_F(EventStream, AFailedIdTokenFetchIsAFailedAttempt) {
  start();
  // The REST side gets a good token of its own, so the account still loads. Only the user object,
  // which the stream asks for its token, fails.
  f.tokens->token = f.idTokenFor(fakes::kAdaFirebaseUid);
  f.auth->set(AuthState::loggedIn(std::make_shared<TokenlessUser>(fakes::kAdaFirebaseUid)));
  me().login();
  ASSERT_TRUE(settle([&] { return c->read(meProvider).isAuthenticated(); }));
  ASSERT_TRUE(settle([&] { return stream() == SSEState::error(false); }));
  EXPECT_TRUE(logged("failed to connect to SSE could not get an ID token"));
  // The attempt ended before any request was made, and yet it counts: the back-off goes on to
  // attempt 2 below.
  EXPECT_EQ(streamRequests(), 0);
  f.time->advance(200ms);
  ASSERT_TRUE(settle([&] { return logged("Attempt (2/5)"); }));
}

// The gateway refuses a token that looks fresh here (revoked there, or its clock ahead): the next
// attempt opens with a renewed one and the stream is back, without the reconnect dialog.
TEST_F(EventStream, ARefusedTokenIsRenewedForTheNextAttempt) {
  start();
  // A real identity service against the cloud replaces the fixture's scripted user, because the
  // test needs a user whose token can be renewed into a different one.
  RestIdentityService identity(f.cloud->baseUrl(), QStringLiteral("fake-api-key"),
                               std::make_shared<MemorySecretStore>(), f.time);
  const IdentityUserPtr user =
      fakes::runTask(identity.signInWithCustomToken(f.cloud->customToken(fakes::kAdaFirebaseUid)));
  ASSERT_TRUE(user);
  // The REST side is given this user's current token, so that the comparison below can tell that
  // the stream opened with the very same one.
  f.tokens->token = fakes::runTask(user->idToken(false));
  f.auth->set(AuthState::loggedIn(user));
  me().login();
  ASSERT_TRUE(settle([&] { return c->read(meProvider).isAuthenticated(); }));
  ASSERT_TRUE(connected());
  const Json before = lastSubscriptions()[0]["oneOf"][0]["authorization"];
  EXPECT_EQ(before, f.tokens->token->toStdString());

  // Revoked first and cut second, so that the retry meets a gateway which no longer takes the
  // token.
  f.cloud->control(QStringLiteral("auth/id-tokens/revoke"));
  f.cloud->cutEventStreams();
  // Attempt 1 is the cut itself; the refusal only comes with the retry and becomes attempt 2,
  // which is why the next wait is 400 ms.
  ASSERT_TRUE(settle([&] { return logged("Attempt (1/5)"); }));
  f.time->advance(200ms);
  // Opened with the token held: refused.
  ASSERT_TRUE(settle([&] { return logged("Attempt (2/5)"); }));
  EXPECT_TRUE(logged("bad status code 401 from SSE provider"));
  // The refused request still carried the old token: nothing on this side had shown it to be bad
  // before the 401.
  EXPECT_EQ(lastSubscriptions()[0]["oneOf"][0]["authorization"], before);
  f.time->advance(400ms);
  // Three requests in all: the first connection, the refused one and the one with the renewed
  // token.
  ASSERT_TRUE(settle([&] { return streamRequests() == 3 && stream().is<sse_state::Connected>(); }));
  const Json after = lastSubscriptions()[0]["oneOf"][0]["authorization"];
  EXPECT_NE(after, before);
  // The user object now hands out the token that the stream was opened with, so the renewal went
  // through the user and was kept there.
  EXPECT_EQ(after, fakes::runTask(user->idToken(false)).toStdString());
}

// Leaves a holder with a retry pending, replaces it by selecting a workspace, and then lets the
// time of that retry pass. Only the new holder's request may be seen.
TEST_F(EventStream, AReplacedHolderNeitherRetriesNorWatchesNorHandsOver) {
  start();
  f.cloud->scriptStatuses(test::kStreamPath, {503});
  signIn();
  ASSERT_TRUE(settle([&] { return stream() == SSEState::error(false); }));
  // Its back-off wait is pending when the workspace changes.
  selectWorkspace(501);
  ASSERT_TRUE(connected());
  // The refused request and the new holder's one. The number must stay at 2 from here on.
  EXPECT_EQ(streamRequests(), 2);
  // The moment at which the replaced holder's retry was due.
  f.time->advance(200ms);
  idle();
  // Together 200 ms + 29 s = 29.2 s, which stays below the 30 s after which the new stream's own
  // watchdog would end it for lack of heartbeats.
  f.time->advance(29s);
  idle();
  EXPECT_EQ(streamRequests(), 2);
  EXPECT_EQ(f.cloud->eventStreamCount(), 1);
  EXPECT_FALSE(logged("retrying sse subscription"));
}

// Checks both sides of a sign-out: the gateway loses its stream and matches no event to it any
// more, and the holder left here stays idle however far the clock moves.
TEST_F(EventStream, SignOutClosesTheStreamAndTheNextHolderWaitsUnstarted) {
  start();
  signIn();
  ASSERT_TRUE(connected());
  EXPECT_EQ(f.cloud->eventStreamCount(), 1);
  f.signOut();
  me().logout();
  // Asked of the gateway, since the state on this side would not prove that the connection is
  // really closed.
  ASSERT_TRUE(settle([&] { return f.cloud->eventStreamCount() == 0; }));
  EXPECT_EQ(stream(), SSEState::uninitialized());
  // Nothing of the account reaches anyone now.
  EXPECT_EQ(
      f.cloud->pushEvent("take-delta-update", {{"correlation_id", "x"}, {"take_id", 4242}, {"result_diff", {{"a", 1}}}},
                         {{"owner_id", 1001}}),
      0);
  // Far beyond any back-off wait or watchdog time, so a timer left over from the closed stream
  // would show up as a second request.
  f.time->advance(10min);
  idle();
  EXPECT_EQ(streamRequests(), 1);
  EXPECT_FALSE(logged("t-4242"));
}

// The run's end takes the stream's network along at once, its thread too: none of it may run on
// into the program's exit, when no later turn comes.
TEST_F(EventStream, TheRunsEndTakesTheStreamsNetworkThreadAlong) {
  // Linux keeps 15 characters of a thread's name, hence the cut-off text. The count is taken
  // before the start, so threads that are already there do not disturb the comparison.
  const int before = fakes::threadsNamed("QNetworkAccessM");
  start();
  signIn();
  ASSERT_TRUE(connected());
  sub.reset();
  c.reset();
  // A thread that has ended is listed a moment longer.
  EXPECT_TRUE(settle([&] { return fakes::threadsNamed("QNetworkAccessM") == before; }, 10'000));
}

// Sends each kind through the gateway and looks for a trace that only its receiver leaves: a log
// line with the key for takes and renders, and changed state for jobs, account and workspace.
TEST_F(EventStream, EachKindReachesItsReceiverUnderItsKey) {
  start();
  signIn();
  ASSERT_TRUE(connected());
  // Exactly one of `nested` and `idKey` is set in each row: full updates carry the key inside the
  // record, partial ones beside it.
  struct Case {
    const char* type;
    const char* nested;      // the member holding the record whose id is the key, or null
    const char* idKey;       // else the payload member holding the key
    const char* holderLine;  // the holder's line naming its key (the key follows)
  };
  const Case cases[] = {
      {"take-full-update", "take", nullptr, "fullUpdate t-"},
      {"take-delta-update", nullptr, "take_id", "deltaUpdate t-"},
      {"render-full-update", "render", nullptr, "fullUpdate r-"},
      {"render-delta-update", nullptr, "render_id", "deltaUpdate r-"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    Json data = test::samplePayload(k.type);
    ASSERT_TRUE(data.is_object());
    // A real number for an id is cut to an integer key.
    if (k.idKey) data[k.idKey] = data[k.idKey].get<double>() + 0.7;
    // Works out the key that the holder should log. An id of 12, sent as 12.7 by the line above,
    // comes back to 12.
    const std::int64_t key = k.nested  ? data[k.nested]["id"].get<std::int64_t>()
                             : k.idKey ? static_cast<std::int64_t>(data[k.idKey].get<double>())
                                       : 0;
    // The result 1 is the one open stream, matched through its owner filter. Without this check a
    // filter that does not match would only show as a timeout later.
    ASSERT_EQ(f.cloud->pushEvent(k.type, data, {{"owner_id", 1001}}), 1);
    const std::string line = k.holderLine + std::to_string(key);
    // The clock moves: a render's partial update waits before it applies.
    EXPECT_TRUE(f.pumpUntil([&] { return logged(line); }, 400)) << line;
  }
  // The jobs snapshot reaches the processing-jobs holder.
  ASSERT_EQ(f.cloud->pushEvent("jobs-full-update", test::samplePayload("jobs-full-update"), {{"owner_id", 1001}}), 1);
  ASSERT_TRUE(settle([&] { return c->read(processingTakeStateProvider).isSynced(); }));
  // The account and workspace holders: a creator delta, and workspace updates keyed by the nested id.
  ASSERT_EQ(
      f.cloud->pushEvent("creator-delta-update", {{"owner_id", 1001}, {"result_diff", {{"bio", "from the stream"}}}}),
      1);
  ASSERT_TRUE(settle([&] {
    const CreatorFull* d = c->read(meProvider).backendDataOrNull();
    return d && d->bio == "from the stream";
  }));
  Json ws = test::seededRecord("workspaces.json", 501);
  ASSERT_TRUE(ws.is_object());
  ws["name"] = "Studio North, renamed";
  ws["updated_at"] = "2030-01-01T00:00:00.000Z";
  // Listening keeps this workspace's holder mounted, so there is a receiver whose data can be read
  // after the push.
  auto wsSub = c->listen(workspaceStateControllerProvider(501), [](const auto&, const auto&) {});
  // The outer workspace_id is 999 on purpose. The change must still arrive at 501, which shows
  // that the key is taken from the nested record.
  ASSERT_EQ(f.cloud->pushEvent("workspace-full-update", {{"workspace_id", 999}, {"owner_id", 1001}, {"workspace", ws}},
                               {{"owner_id", 1001}}),
            1);
  ASSERT_TRUE(f.pumpUntil([&] {
    const auto* data = c->read(workspaceStateControllerProvider(501)).dataOrNull();
    return data && data->name == "Studio North, renamed";
  }));
  // Kinds that are not this stream's change nothing and report nothing.
  const std::size_t reports = f.crashes->captured.size();
  f.cloud->pushEvent("login-token-update", {{"correlation_id", "lt"}, {"uid", "lt"}, {"verified", true}},
                     Json::object());
  idle();
  // Compared with the count from just before the push, so an unknown kind must not be treated as a
  // bad event either.
  EXPECT_EQ(f.crashes->captured.size(), reports);
  EXPECT_TRUE(stream().is<sse_state::Connected>());
}

// Pushes records that belong to bo with a match on ada's owner id, so the gateway delivers them
// and only the checks on this side can stop them. The second half signs out and in again to
// compare the run ids.
TEST_F(EventStream, ForeignRecordsAreDroppedWithAWarningAndTheRunIdIsRenewedAtEachSignIn) {
  start();
  signIn();
  ASSERT_TRUE(connected());
  const std::string firstRun = c->read(sseCorrelationIdProvider).toStdString();
  // A seeded workspace of ada's, changed into one of bo's, so it is a complete record and can be
  // refused only for whose it is.
  Json foreignWs = test::seededRecord("workspaces.json", 501);
  ASSERT_TRUE(foreignWs.is_object());
  foreignWs["id"] = 503;
  foreignWs["uid"] = "ws_bo_sketches";
  foreignWs["owner_id"] = 1002;
  Json foreignComposable = test::samplePayload("composable-full-update");
  // The owner is changed in the nested record, and the workspace with it, so that neither of them
  // ties the composable to ada.
  foreignComposable["composable"]["owner"]["id"] = 1002;
  foreignComposable["composable"]["workspace_id"] = 503;
  struct Case {
    const char* type;
    Json data;
    const char* warning;
  };
  // As if the gateway leaked them: matched to ada's filters, owned by bo.
  const Case cases[] = {
      {"creator-delta-update",
       {{"owner_id", 1002}, {"result_diff", {{"bio", "bo's"}}}},
       "dropped a creator-delta-update of another account"},
      {"workspace-full-update",
       {{"workspace_id", 503}, {"owner_id", 1002}, {"workspace", foreignWs}},
       "dropped a workspace-full-update outside the account's workspaces: ws-503"},
      {"workspace-delta-update",
       {{"workspace_id", 503}, {"owner_id", 1002}, {"result_diff", {{"name", "x"}}}},
       "dropped a workspace-delta-update outside the account's workspaces: ws-503"},
      {"composable-full-update", foreignComposable,
       "dropped a composable-full-update of another account's composable: "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    // The match says 1001 while the data says 1002. The result 1 proves that the event did reach
    // ada's stream and was not held back by the gateway.
    ASSERT_EQ(f.cloud->pushEvent(k.type, k.data, {{"owner_id", 1001}}), 1);
    ASSERT_TRUE(settle([&] { return logged(k.warning); }));
  }
  // The warning alone would not rule out that the record was handed on as well, so the holders'
  // own lines must be absent and ada's bio unchanged.
  EXPECT_FALSE(logged("fullUpdate ws-503"));
  EXPECT_FALSE(logged("fullUpdate c-" + foreignComposable["composable"]["id"].dump()));
  EXPECT_NE(c->read(meProvider).backendDataOrNull()->bio, std::optional<std::string>("bo's"));
  // A new sign-in subscribes with a new run id.
  f.signOut();
  me().logout();
  ASSERT_TRUE(settle([&] { return stream() == SSEState::uninitialized(); }));
  signIn();
  ASSERT_TRUE(connected());
  const std::string secondRun = c->read(sseCorrelationIdProvider).toStdString();
  EXPECT_NE(firstRun, secondRun);
  // Index 1 is the "jobs-full-update" row, whose first filter is the run id.
  EXPECT_EQ(lastSubscriptions()[1]["oneOf"][0]["correlation_id"], secondRun);
}

// Sends six bad events and then a good one over a single connection. Reports are limited by kind
// and connection, so the test counts them, reconnects and counts again.
TEST_F(EventStream, BadEventsCostOneEventAndOneReportPerKindAndConnection) {
  start();
  signIn();
  ASSERT_TRUE(connected());
  const std::size_t before = f.crashes->captured.size();
  // Three of the same sort, to show that repeats add no further report.
  for (int i = 0; i < 3; ++i) f.cloud->sendMalformedEvent();
  // Invalid UTF-8 and data that is no object: dropped like text that is no JSON.
  test::gateway::sendRaw(*f.cloud,
                         "event: take-delta-update\ndata: {\"type\": \"take-delta-update\", \"id\": \"\xff\xfe\"}\n\n");
  test::gateway::sendRaw(*f.cloud, "event: take-delta-update\ndata: [1, 2]\n\n");
  f.cloud->pushEvent("take-delta-update",
                     {{"correlation_id", "c"}, {"take_id", "not a number"}, {"result_diff", Json::object()}},
                     {{"owner_id", 1001}});
  // The good event goes last. Events of one stream are handled in order, so once its line is
  // logged the bad ones before it are done and the reports can be counted. No holder exists for
  // take 7, hence that line.
  f.cloud->pushEvent("take-delta-update", {{"correlation_id", "c"}, {"take_id", 7}, {"result_diff", Json::object()}},
                     {{"owner_id", 1001}});
  // The five events that cannot be read as an object share one report, and the take_id that is not
  // a number makes the other.
  ASSERT_TRUE(settle([&] { return logged("take wrapper not found t-7"); }));
  // One "data" report and one "parse" report; the stream stays as it was.
  EXPECT_EQ(f.crashes->captured.size(), before + 2);
  EXPECT_TRUE(stream().is<sse_state::Connected>());
  EXPECT_EQ(streamRequests(), 1);
  // A new connection reports again.
  f.cloud->cutEventStreams();
  ASSERT_TRUE(settle([&] { return stream() == SSEState::error(false); }));
  f.time->advance(200ms);
  ASSERT_TRUE(connected());
  f.cloud->sendMalformedEvent();
  // The malformed event was already reported on the first connection; that it counts again shows
  // that the limit starts anew with each connection.
  ASSERT_TRUE(settle([&] { return f.crashes->captured.size() == before + 3; }));
}

TEST_F(EventStream, AnEventNestedTooDeepIsDroppedAndReportedLikeAnyBadEvent) {
  start();
  signIn();
  ASSERT_TRUE(connected());
  const std::size_t before = f.crashes->captured.size();
  // About half a megabyte, far under the stream's cap: a member 100,000 levels deep, then another.
  QByteArray deep = "event: take-delta-update\ndata: {\"type\": \"take-delta-update\", \"data\": ";
  // Each level takes five bytes to open and one to close, so 100,000 levels come to about 600,000
  // bytes.
  for (int i = 0; i < 100000; ++i) deep += "{\"a\":";
  deep += "1";
  for (int i = 0; i < 100000; ++i) deep += "}";
  deep += ", \"id\": \"e1\"}\n\n";
  test::gateway::sendRaw(*f.cloud, deep);
  ASSERT_TRUE(settle([&] { return logged("dropped an event whose data is not a JSON object: take-delta-update"); }));
  // One report and no more, just as for text that is no JSON.
  EXPECT_EQ(f.crashes->captured.size(), before + 1);
  // The stream goes on: the next event still reaches its holder.
  f.cloud->pushEvent("take-delta-update", {{"correlation_id", "c"}, {"take_id", 7}, {"result_diff", Json::object()}},
                     {{"owner_id", 1001}});
  ASSERT_TRUE(settle([&] { return logged("take wrapper not found t-7"); }));
  EXPECT_TRUE(stream().is<sse_state::Connected>());
  EXPECT_EQ(streamRequests(), 1);
}

// A gap in the stream loses events for good, so the holders must fetch again once it is back. The
// test changes two records during the gap and waits for both names to show up without any event
// for them.
TEST_F(EventStream, AChangeMadeWhileTheStreamWasDownShowsOnceItIsBack) {
  start();
  signIn();
  ASSERT_TRUE(connected());
  // The baseline for the check that a first connection is not mistaken for a return after a gap,
  // which would cost a needless fetch at each sign-in.
  const int meDetails = f.requests(fakes::AccountFixture::kMeDetail);
  // The first connection of a sign-in fetches nothing more.
  idle();
  EXPECT_EQ(f.requests(fakes::AccountFixture::kMeDetail), meDetails);
  selectWorkspace(501);
  ASSERT_TRUE(settle([&] { return streamRequests() == 2 && stream().is<sse_state::Connected>(); }));
  // The cut: the retry waits on the manual clock, and changes made now reach no stream.
  f.cloud->cutEventStreams();
  ASSERT_TRUE(settle([&] { return stream() == SSEState::error(false); }));
  // The result 0 confirms that the change reached no stream, so what appears later can only have
  // been fetched.
  EXPECT_EQ(test::gateway::updateCreator(*f.cloud, 1001, {{"bio", "changed while down"}})["reached"], 0);
  EXPECT_EQ(test::gateway::updateWorkspace(*f.cloud, 501, {{"name", "Renamed while down"}})["reached"], 0);
  auto wsSub = c->listen(workspaceStateControllerProvider(501), [](const auto&, const auto&) {});
  f.time->advance(200ms);
  ASSERT_TRUE(connected());
  // Both records are awaited in one condition, with null checks, since either holder may have no
  // data while it is loading.
  ASSERT_TRUE(f.pumpUntil([&] {
    const CreatorFull* me = c->read(meProvider).backendDataOrNull();
    const auto* ws = c->read(workspaceStateControllerProvider(501)).dataOrNull();
    return me && me->bio == "changed while down" && ws && ws->name == "Renamed while down";
  })) << "me: "
      << (c->read(meProvider).backendDataOrNull() ? c->read(meProvider).backendDataOrNull()->bio.value_or("(none)")
                                                  : "-")
      << ", workspace: " << c->read(workspaceStateControllerProvider(501)).toString() << "\n"
      << [&] {
           // The streamed text of a gtest assertion is put together only when it fails, so the
           // whole log costs nothing in a passing run.
           std::string all;
           for (const std::string& l : logs) all += l + "\n";
           return all;
         }();
  EXPECT_TRUE(logged("stream back after a gap"));
}

// Follows one composable and one of its versions through a full update, a partial update and a
// gap. After each push both the holder and the database row must show the new name.
TEST_F(EventStream, ComposableAndVersionUpdatesReachTheirHoldersAndTheCacheAndACutMakesMountedOnesRefetch) {
  constexpr std::int64_t kScene = 301;
  constexpr std::int64_t kVersion = 3101;
  start();
  signIn();
  ASSERT_TRUE(connected());
  // The two listeners keep the holders mounted to the end of the test, which the refetch after the
  // gap depends on.
  auto sceneSub = c->listen(composableStateControllerProvider(kScene), [](const auto&, const auto&) {});
  auto versionSub = c->listen(composableVersionStateControllerProvider(kVersion), [](const auto&, const auto&) {});
  auto sceneName = [&] {
    const Composable* d = c->read(composableStateControllerProvider(kScene)).dataOrNull();
    return d ? d->name : std::string();
  };
  auto versionName = [&] {
    const ComposableVersion* d = c->read(composableVersionStateControllerProvider(kVersion)).data();
    return d ? d->name : std::string();
  };
  // Reads the stored row and not the holder, so a pushed change that shows on screen but is not
  // written to the cache would be noticed.
  auto cachedJson = [&](bool version) {
    LocalCacheDatabase& db = *fakes::runTask(state::awaitData(*c, cacheDatabaseProvider));
    std::optional<std::string> data;
    if (version) {
      if (auto w = db.composableVersionWrappers().get(kVersion)) data = w->data;
    } else if (auto w = db.composableWrappers().get(kScene)) {
      data = w->data;
    }
    return data ? Json::parse(*data) : Json();
  };
  struct Push {
    const char* as;  // "full" or "delta", in both families
    const char* name;
  };
  // Each round uses names of its own, so the partial update cannot pass on what the full one has
  // left behind.
  for (const Push& p : {Push{"full", "pushed whole"}, Push{"delta", "pushed in part"}}) {
    SCOPED_TRACE(p.as);
    const std::string scene = std::string("Courtyard, ") + p.name;
    const std::string version = std::string("Hall, ") + p.name;
    // The cloud's own record is changed first and the event is built from its answer, so a fetch
    // at any later time agrees with the event on name and updated_at.
    const Json sceneNow = f.cloud->control("composables/update",
                                           {{"composable_id", kScene}, {"changes", {{"name", scene}}}, {"as", "none"}});
    const Json versionNow =
        f.cloud->control("composable-versions/update",
                         {{"composable_version_id", kVersion}, {"diff", {{"name", version}}}, {"push", "none"}});
    const bool whole = std::string(p.as) == "full";
    // Sent as the gateway sends the account's records: matched by owner.
    const Json owner = {{"owner_id", 1001}};
    // A full update carries the whole record, a partial one only the id and the changed members.
    // The correlation id "-" is not the run's, which leaves the owner as the match.
    ASSERT_EQ(
        f.cloud->pushEvent(
            whole ? "composable-full-update" : "composable-delta-update",
            whole ? Json{{"correlation_id", "-"}, {"composable", sceneNow["composable"]}}
                  : Json{{"correlation_id", "-"},
                         {"composable_id", kScene},
                         {"result_diff", {{"name", scene}, {"updated_at", sceneNow["composable"]["updated_at"]}}}},
            owner),
        1);
    ASSERT_EQ(f.cloud->pushEvent(
                  whole ? "composable-version-full-update" : "composable-version-delta-update",
                  whole ? Json{{"correlation_id", "-"}, {"composable_version", versionNow["composable_version"]}}
                        : Json{{"correlation_id", "-"},
                               {"composable_version_id", kVersion},
                               {"result_diff",
                                {{"name", version}, {"updated_at", versionNow["composable_version"]["updated_at"]}}}},
                  owner),
              1);
    ASSERT_TRUE(f.pumpUntil([&] { return sceneName() == scene && versionName() == version; }));
    // Waited for separately from the holders, so the test does not depend on the cache being
    // written at the same moment.
    ASSERT_TRUE(f.pumpUntil(
        [&] { return cachedJson(false).value("name", "") == scene && cachedJson(true).value("name", "") == version; }));
  }
  // Changed while the stream is down: only the refetch after the gap brings it.
  f.cloud->cutEventStreams();
  ASSERT_TRUE(settle([&] { return stream() == SSEState::error(false); }));
  f.time->advance(6s);  // past the freshness window of the pushed copies
  ASSERT_EQ(f.cloud->control("composables/update", {{"composable_id", kScene},
                                                    {"changes", {{"name", "Courtyard, while down"}}},
                                                    {"as", "none"}})["reached"],
            0);
  ASSERT_EQ(f.cloud->control("composable-versions/update", {{"composable_version_id", kVersion},
                                                            {"diff", {{"name", "Hall, while down"}}},
                                                            {"push", "none"}})["reached"],
            0);
  // No further step of the clock is needed: the 6 s above also cover the 200 ms of the back-off
  // wait.
  ASSERT_TRUE(connected());
  ASSERT_TRUE(
      f.pumpUntil([&] { return sceneName() == "Courtyard, while down" && versionName() == "Hall, while down"; }));
  EXPECT_TRUE(logged("stream back after a gap"));
  EXPECT_EQ(cachedJson(true).value("name", ""), "Hall, while down");
}

// Two complete client states share the cloud and the clock but nothing else. Ada's events are sent
// as the service would, without a forced match where the record names its owner, so the gateway's
// filtering is tested too.
TEST_F(EventStream, TwoAccountsNeverReceiveEachOthersRecords) {
  start();
  signIn();
  ASSERT_TRUE(connected());
  // Bo in a container of its own, on the same cloud.
  auto boTokens = std::make_shared<fakes::SwitchableTokenSource>();
  auto boAuth = std::make_shared<fakes::ScriptedAuthCell>();
  // Declared before the container that keeps its database and preferences in it, so the directory
  // is removed only after the container is gone.
  QTemporaryDir boDb;
  auto bo = std::make_unique<state::Container>(std::vector<state::Override>{
      state::overrideWithValue(serviceConfigProvider, fakes::servicesAt(f.cloud->baseUrl())),
      state::overrideWithValue(restIdTokenSourceProvider, std::shared_ptr<IdTokenSource>(boTokens)),
      state::overrideWithValue(localDatabaseDirectoryProvider, boDb.path()),
      state::overrideWithValue(preferencesProvider, std::shared_ptr<PreferencesStore>(
                                                        std::make_shared<QtPreferencesStore>(boDb.filePath("p.ini")))),
      state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(f.time)),
      state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(f.time)), fakes::scriptedAuth(boAuth)});
  // A listener is what keeps bo's stream holder alive, as `sub` does for ada's.
  auto boStream = bo->listen(sseStateProvider, [](const auto&, const auto&) {});
  const QString boToken = f.idTokenFor(fakes::kBoFirebaseUid);
  boTokens->token = boToken;
  // The user and the REST token source hold the same token, so bo's stream and his requests speak
  // for one account.
  boAuth->set(AuthState::loggedIn(test::fakeUser(fakes::kBoFirebaseUid, false, boToken)));
  bo->notifier(meProvider).login();
  ASSERT_TRUE(settle([&] { return bo->read(sseStateProvider).is<sse_state::Connected>(); }));
  ASSERT_EQ(f.cloud->eventStreamCount(), 2);
  // Kept for the end of the test, where bo's bio must be the same as before ada's events.
  const std::string boBio = bo->read(meProvider).backendDataOrNull()->bio.value_or("");

  // Ada's records as the service sends them: only ada's stream takes them.
  EXPECT_EQ(test::gateway::updateCreator(*f.cloud, 1001, {{"bio", "ada's news"}})["reached"], 1);
  for (const std::string& type : fake_cloud::recordEventTypes()) {
    // The creator delta has already been sent above with a known text, and the balance row is not
    // matched by owner at all.
    if (type == "creator-delta-update" || type == "render-token-balance-update") continue;
    SCOPED_TRACE(type);
    // Seeded takes and renders name no owner: the gateway matches them by the account's.
    const bool ownerless = type == "take-full-update" || type == "render-full-update";
    f.cloud->pushEvent(type, test::samplePayload(type), ownerless ? Json{{"owner_id", 1001}} : Json());
  }
  ASSERT_TRUE(f.pumpUntil([&] { return c->read(meProvider).backendDataOrNull()->bio == "ada's news"; }));
  // Ada's take and render holders were handed their records once; bo's were handed nothing.
  for (const char* kind : {"take", "render"}) {
    SCOPED_TRACE(kind);
    const Json payload = test::samplePayload(std::string(kind) + "-full-update");
    // The first letter of the kind makes the holder's key: take 12 is logged as "fullUpdate t-12".
    const std::string line = std::string("fullUpdate ") + kind[0] + "-" + payload[kind]["id"].dump();
    ASSERT_TRUE(f.pumpUntil([&] { return logged(line); }));
    // Time for a second delivery to show up before the lines are counted.
    idle();
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [&](const std::string& l) {
                              // The line has to end with the text, so that "t-12" is not also
                              // found in "t-123". A count of 2 would mean that bo's holder was
                              // handed the record as well.
                              return l.size() >= line.size() &&
                                     l.compare(l.size() - line.size(), line.size(), line) == 0;
                            }),
              1);
  }
  EXPECT_EQ(bo->read(meProvider).backendDataOrNull()->bio.value_or(""), boBio);
  // Bo's sign-in renewed nothing of ada's: each stream names its own run id.
  const auto requests = f.cloud->requests(test::kStreamPath);
  // The first request is ada's and the last one bo's; row 1 begins with the run id.
  EXPECT_NE(test::streamSubscriptionsOf(requests.front())[1]["oneOf"][0],
            test::streamSubscriptionsOf(requests.back())[1]["oneOf"][0]);
  // The listener is closed before its container is destroyed, as the fixture does with its own.
  boStream.close();
  bo.reset();
}

TEST_F(EventStream, NoTokenInAnyLogBreadcrumbOrReport) {
  start();
  // The run passes through a refusal, a connection, a malformed event and a dropped stream, so the
  // token has a chance to slip out on each of these paths.
  f.cloud->scriptStatuses(test::kStreamPath, {401});
  signIn();
  ASSERT_TRUE(settle([&] { return stream() == SSEState::error(false); }));
  f.time->advance(200ms);
  ASSERT_TRUE(connected());
  f.cloud->sendMalformedEvent();
  f.cloud->cutEventStreams();
  ASSERT_TRUE(settle([&] { return stream() == SSEState::error(false); }));
  const std::string token = f.tokens->token->toStdString();
  ASSERT_FALSE(token.empty());
  // Makes sure that the line about the server's address was captured at all; otherwise the search
  // below could pass on a log without it.
  EXPECT_TRUE(logged("starting sse subscription serverUrl=http://127.0.0.1:"));
  for (const auto& line : logs) {
    EXPECT_EQ(line.find(token), std::string::npos) << line;
    // The token travels inside this query parameter, where it may be percent-encoded and escape
    // the plain search above, so the parameter itself must not be logged either.
    EXPECT_EQ(line.find("subscriptions="), std::string::npos) << line;
  }
  // Breadcrumbs and reports go to the crash recorder and not to the log, so they are searched on
  // their own.
  for (const auto& crumb : f.crashes->breadcrumbs)
    EXPECT_EQ(crumb.message.find(token), std::string::npos) << crumb.message;
  for (const auto& report : f.crashes->captured)
    EXPECT_EQ(report.message.find(token), std::string::npos) << report.message;
}

TEST(EventStreamUrl, TheListIsOneQueryComponentSoReservedCharactersArriveIntact) {
  fake_cloud::FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  fake_cloud::FakeCloud cloud(options);
  ASSERT_TRUE(cloud.start());
  // Each of these characters could break a query: & would end the parameter, # would start the
  // fragment, + may be read as a space and % begins an escape.
  const std::string odd = "a&b+c=d%e#f g\"{}[]";
  std::vector<RigSubscription> subs = SSEStateController::subscriptionsFor(odd, odd, 7, "tok&en=1+2", std::nullopt);
  auto delay = std::make_shared<ManualTime>();
  QtSseClient client(delay);
  bool opened = false;
  client.subscribe(SSEStateController::streamUrl(cloud.baseUrl(), subs), {{"Accept", "text/event-stream"}},
                   {[&](const SseBlock&) { opened = true; }, [](const SseError&) {}});
  // The gateway refuses the token, but the request is what matters.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return cloud.requestCount(test::kStreamPath) == 1; }));
  // Decoded from the raw query as the server received it, so encoding too little or twice would
  // both show up as a difference.
  const Json decoded = test::streamSubscriptionsOf(cloud.requests(test::kStreamPath)[0]);
  Json sent = Json::array();
  for (const auto& s : subs) sent.push_back(s.toJson());
  EXPECT_EQ(decoded.dump(), sent.dump());
  EXPECT_EQ(decoded[0]["oneOf"][0]["authorization"], "tok&en=1+2");
  // The callback refers to `opened`, which is declared after the client and so destroyed before
  // it. The subscription has to end while both still exist.
  client.unsubscribe();
}

}  // namespace
