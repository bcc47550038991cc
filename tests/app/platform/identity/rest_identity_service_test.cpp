// The sign-in service against the fake cloud over real HTTP, with its refresh token in memory.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/state/auth/auth_state.h"
#include "app/utils/logging.h"
#include "tests/support/identity_fixture.h"
#include "tests/support/log_capture.h"

using namespace vorlane;
using namespace std::chrono_literals;
using fakes::runTask;

namespace {

// Lets several services share one secret store within a test, so that a second service behaves
// like the next run of the app.
class RestIdentityServiceTest : public ::testing::Test, public test::IdentityFixture {
 protected:
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();

  // A service whose restore has finished.
  std::unique_ptr<RestIdentityService> readyService() {
    auto s = service(secrets);
    runTask(s->restored());
    return s;
  }
  IdentityUserPtr signInAccount(RestIdentityService& s) {
    return runTask(s.signInWithCustomToken(cloud->customToken()));
  }
  // Reads the store directly, past the service; an empty optional means that no sign-in is kept.
  std::optional<QString> stored() { return runTask(secrets->read(RestIdentityService::kSecretKey)); }
};

TEST_F(RestIdentityServiceTest, SignInsGiveUsersWhoseTokensTheServiceAccepts) {
  auto s = service(secrets);
  test::UserRecorder stream(*s);
  // The service was not waited for, so this first event also shows that the restore has finished.
  ASSERT_TRUE(stream.waitFor(1));
  EXPECT_EQ(stream.users[0], nullptr) << "nothing stored: the stream starts with no user";

  const IdentityUserPtr anonymous = runTask(s->signInAnonymously());
  EXPECT_TRUE(anonymous->isAnonymous());
  EXPECT_FALSE(anonymous->uid().isEmpty());
  EXPECT_EQ(graphqlStatus(runTask(anonymous->idToken())), 200);

  const IdentityUserPtr account = signInAccount(*s);
  EXPECT_FALSE(account->isAnonymous());
  EXPECT_EQ(account->uid(), cloud->accountFirebaseUid());
  const QString token = runTask(account->idToken());
  EXPECT_EQ(graphqlStatus(token), 200);
  EXPECT_EQ(restStatus(token), 200);

  ASSERT_TRUE(stream.waitFor(3));
  // Compares pointers, so the stream has to hand out the very object that the sign-in returned.
  // The three events are no user, the anonymous user and the account.
  EXPECT_EQ(stream.users[1], anonymous);
  EXPECT_EQ(stream.users[2], account);
  EXPECT_EQ(s->currentUser(), account);
  EXPECT_EQ(refreshRequests(), 0) << "fresh tokens need no refresh";

  // A listener that joins later gets the current user first.
  test::UserRecorder late(*s);
  ASSERT_TRUE(late.waitFor(1));
  EXPECT_EQ(late.users[0], account);
}

TEST_F(RestIdentityServiceTest, TokenIsRefreshedOnlyWhenCloseToItsExpiry) {
  struct Case {
    std::chrono::minutes after;
    bool refreshes;
  };
  // Tokens live an hour; the last five minutes count as expired.
  for (const Case c :
       {Case{0min, false}, Case{54min, false}, Case{56min, true}, Case{60min, true}, Case{180min, true}}) {
    // Every case signs in anew, because the clock has moved on in the previous one and the age of
    // a token counts from its sign-in.
    auto s = readyService();
    const IdentityUserPtr user = signInAccount(*s);
    const QString first = runTask(user->idToken());
    const int before = refreshRequests();
    advance(c.after);
    const QString next = runTask(user->idToken());
    // Counts from `before`, as the request counter runs on over the cases. The limit lies at 60 -
    // 5 = 55 minutes, so 54 keeps the token and 56 replaces it.
    EXPECT_EQ(refreshRequests() - before, c.refreshes ? 1 : 0) << c.after.count() << " min";
    EXPECT_EQ(next != first, c.refreshes) << c.after.count() << " min";
    EXPECT_EQ(restStatus(next), 200) << c.after.count() << " min";
  }
}

TEST_F(RestIdentityServiceTest, AnHourOnTheNextTokenRequestsShareOneRefresh) {
  auto s = readyService();
  const IdentityUserPtr user = signInAccount(*s);
  const QString old = runTask(user->idToken());
  advance(1h);
  EXPECT_EQ(restStatus(old), 401) << "the cloud no longer takes the old token";

  // Two callers at once, as the GraphQL and REST clients may be: one refresh serves both.
  std::optional<QString> a, b;
  auto ask = [](IdentityUserPtr u, std::optional<QString>* out) -> QCoro::Task<> { *out = co_await u->idToken(); };
  // QCoro tasks start running when they are called, so both callers have asked before either is
  // waited for. Awaiting the first before creating the second would not test sharing.
  QCoro::Task<> first = ask(user, &a);
  QCoro::Task<> second = ask(user, &b);
  runTask(std::move(first));
  runTask(std::move(second));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(refreshRequests(), 1);
  EXPECT_EQ(restStatus(*a), 200);
  EXPECT_EQ(graphqlStatus(*a), 200);
  EXPECT_EQ(runTask(user->idToken()), *a);
  // The refreshed token is kept, so asking again sends no further request.
  EXPECT_EQ(refreshRequests(), 1);
  EXPECT_EQ(s->currentUser(), user);
}

TEST_F(RestIdentityServiceTest, RevokedRefreshTokenSignsOut) {
  auto s = readyService();
  test::UserRecorder stream(*s);
  const IdentityUserPtr user = signInAccount(*s);
  ASSERT_TRUE(stream.waitFor(2));
  ASSERT_TRUE(stored());

  // At least one token must be revoked, or the failure expected below would have no cause.
  EXPECT_GE(cloud->revokeRefreshTokens(cloud->accountFirebaseUid()), 1);
  // Needed because a token that is still valid is returned without asking the cloud, and the
  // revocation would go unnoticed.
  advance(1h);
  try {
    runTask(user->idToken());
    ADD_FAILURE() << "a revoked refresh token gave a token";
  } catch (const IdentityError& e) {
    EXPECT_EQ(e.code(), "invalid-user-token");
  }
  // The events are no user, the account and again no user, so listeners learn of the forced
  // sign-out too.
  ASSERT_TRUE(stream.waitFor(3));
  EXPECT_EQ(stream.users[2], nullptr);
  EXPECT_EQ(s->currentUser(), nullptr);
  EXPECT_FALSE(stored()) << "the refused sign-in is forgotten";

  // And the next run starts signed out.
  auto next = service(secrets);
  test::UserRecorder nextStream(*next);
  ASSERT_TRUE(nextStream.waitFor(1));
  EXPECT_EQ(nextStream.users[0], nullptr);
}

TEST_F(RestIdentityServiceTest, RefreshThatFailsForWantOfNetworkKeepsTheUser) {
  struct Case {
    const char* what;
    std::function<void(fake_cloud::FakeCloud&)> fault;
  };
  const QString path = QString::fromLatin1(test::kTokenPath);
  const Case cases[] = {
      // Qt sends once more on a fresh connection when a kept-alive one is closed under it.
      {"connection dropped", [&](fake_cloud::FakeCloud& c) { c.dropNext(path, 2); }},
      {"503", [&](fake_cloud::FakeCloud& c) { c.failNext(path, 1, 503); }},
      {"500", [&](fake_cloud::FakeCloud& c) { c.failNext(path, 1, 500); }},
  };
  for (const Case& c : cases) {
    auto s = readyService();
    test::UserRecorder stream(*s);
    const IdentityUserPtr user = signInAccount(*s);
    // Holds for later rounds as well: the store keeps the sign-in of the round before, so the
    // first event is then a restored user in place of none, and the new sign-in is still the
    // second.
    ASSERT_TRUE(stream.waitFor(2)) << c.what;
    advance(1h);
    // Set after the sign-in and the hour's wait, so that it meets the refresh and nothing earlier.
    c.fault(*cloud);
    try {
      runTask(user->idToken());
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const IdentityError& e) {
      EXPECT_EQ(e.code(), "network-request-failed") << c.what;
    }
    // Removes what is left of the fault, such as a second drop that was not used up, before the
    // service is asked again.
    cloud->clearFaults();
    EXPECT_EQ(s->currentUser(), user) << c.what;
    EXPECT_TRUE(stored()) << c.what;
    // Once the service answers again, the same user gets a token.
    EXPECT_EQ(restStatus(runTask(user->idToken())), 200) << c.what;
    // An event that should not come cannot be waited for, so a late sign-out gets a short time to
    // show up.
    fakes::settleFor(50);
    EXPECT_EQ(stream.users.size(), 2u) << c.what << ": the stream saw no sign-out";
  }
}

TEST_F(RestIdentityServiceTest, NextRunRestoresTheLastSignIn) {
  for (const bool anonymous : {true, false}) {
    QString uid;
    {
      // The inner scope ends the first service before the next one starts, which leaves the secret
      // store as the only link between the two.
      auto first = readyService();
      uid = (anonymous ? runTask(first->signInAnonymously()) : signInAccount(*first))->uid();
    }
    auto next = service(secrets);
    // The restore runs as a task, so the user is not there right after construction; callers have
    // to wait for the stream or for restored().
    EXPECT_EQ(next->currentUser(), nullptr) << "no user before the restore has finished";
    test::UserRecorder stream(*next);
    ASSERT_TRUE(stream.waitFor(1));
    const IdentityUserPtr restored = stream.users[0];
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->uid(), uid);
    EXPECT_EQ(restored->isAnonymous(), anonymous);
    const QString token = runTask(restored->idToken());
    EXPECT_EQ(graphqlStatus(token), 200);
    // A 404 here means that the token was accepted and no account was found, whereas a refused
    // token gives 401.
    EXPECT_EQ(restStatus(token), anonymous ? 404 : 200) << "an anonymous user has no account, but its token passes";
  }
}

TEST_F(RestIdentityServiceTest, OfflineStartKeepsTheStoredUserAndSignOutForgetsIt) {
  { signInAccount(*readyService()); }
  // Two drops, because Qt may send the request again on a fresh connection; with just one the
  // restore could succeed after all.
  cloud->dropNext(QString::fromLatin1(test::kTokenPath), 2);
  auto next = service(secrets);
  test::UserRecorder stream(*next);
  ASSERT_TRUE(stream.waitFor(1));
  cloud->clearFaults();
  ASSERT_NE(stream.users[0], nullptr) << "a start without network keeps the sign-in";
  // Taken after the offline start, so that its failed requests are not counted with the refresh
  // made below.
  const int before = refreshRequests();
  EXPECT_EQ(restStatus(runTask(stream.users[0]->idToken())), 200);
  EXPECT_EQ(refreshRequests(), before + 1) << "the token is asked for again once it is needed";

  runTask(next->signOut());
  ASSERT_TRUE(stream.waitFor(2));
  EXPECT_EQ(stream.users[1], nullptr);
  EXPECT_FALSE(stored());
}

TEST_F(RestIdentityServiceTest, FailuresCarryTheServiceCode) {
  struct Case {
    const char* what;
    QString apiKey;
    QByteArray refusal;  // an answer the cloud gives instead, when set
    // A function and not a task, because the call must start on the service that is made for its
    // case.
    std::function<QCoro::Task<IdentityUserPtr>(RestIdentityService&)> call;
    std::string code;
  };
  const auto anonymousSignIn = [](RestIdentityService& s) { return s.signInAnonymously(); };
  const QString key = QStringLiteral("fake-api-key");
  const Case cases[] = {
      {"forged custom token",
       key,
       {},
       [](RestIdentityService& s) { return s.signInWithCustomToken(QStringLiteral("a.b.c")); },
       "invalid-custom-token"},
      {"wrong API key", QStringLiteral("not-the-key"), {}, anonymousSignIn, "invalid-api-key"},
      {"a named refusal with details", key, R"({"error":{"code":400,"message":"TOO_MANY_ATTEMPTS_TRY_LATER : wait"}})",
       anonymousSignIn, "too-many-requests"},
      {"a refusal that is not a name", key,
       R"({"error":{"code":400,"message":"eyJhbGciOi.eyJzdWIi.c2ln was refused"}})", anonymousSignIn, "internal-error"},
  };
  for (const Case& c : cases) {
    // The fault is good for one request and is set only where a case brings an answer; the others
    // get the cloud's own refusal.
    if (!c.refusal.isEmpty()) cloud->failNext(QStringLiteral("/identitytoolkit.googleapis.com/"), 1, 400, c.refusal);
    // No case ends signed in, so the store stays empty and no user is carried over to the next
    // one.
    auto s = service(secrets, c.apiKey);
    try {
      runTask(c.call(*s));
      ADD_FAILURE() << c.what << ": signed in";
    } catch (const IdentityError& e) {
      // The code comes from the name before the colon, so `TOO_MANY_ATTEMPTS_TRY_LATER : wait`
      // gives too-many-requests. A message that is no name becomes internal-error, which keeps its
      // token-like text out of the code.
      EXPECT_EQ(e.code(), c.code) << c.what;
    }
    EXPECT_EQ(s->currentUser(), nullptr) << c.what;
  }

  // The address is read while the cloud still runs; after stop() nothing answers there, which
  // gives a real connection failure.
  const QUrl closed = cloud->baseUrl();
  cloud->stop();
  RestIdentityService unreachable(closed, QStringLiteral("fake-api-key"), secrets, time);
  try {
    runTask(unreachable.signInAnonymously());
    ADD_FAILURE() << "signed in without a service";
  } catch (const IdentityError& e) {
    EXPECT_EQ(e.code(), "network-request-failed");
  }
}

TEST_F(RestIdentityServiceTest, TokensReachNoLogErrorTextOrTextForm) {
  std::vector<std::string> seen;  // the texts the run showed besides its log lines
  // Created before the service so that its first lines are captured too. The empty logger name
  // with the finest level takes in the most detailed lines.
  const test::LogCapture log({.form = test::LogCapture::Form::message, .levels = {{"", LogLevel::Finest}}});

  auto s = readyService();
  const IdentityUserPtr anonymous = runTask(s->signInAnonymously());
  const QString customToken = cloud->customToken();
  // This state holds the custom token itself, so its text form is a likely place for a leak.
  seen.push_back(
      AuthState(auth_state::LoggingInWithCustomToken{anonymous, customToken.toStdString(), std::nullopt}).toString());
  const IdentityUserPtr account = runTask(s->signInWithCustomToken(customToken));
  seen.push_back(AuthState::loggedIn(account).toString());
  // The first hour forces a successful refresh, which brings new tokens into play. The second,
  // after the revocation, forces a refused one whose error text is collected.
  advance(1h);
  runTask(account->idToken());
  cloud->revokeRefreshTokens();
  advance(1h);
  try {
    runTask(account->idToken());
  } catch (const std::exception& e) {
    seen.push_back(e.what());
  }
  try {
    // The altered token still contains the issued one in full, so an error that repeated its input
    // would be found by the search below.
    runTask(s->signInWithCustomToken(customToken + QStringLiteral("x")));
  } catch (const std::exception& e) {
    seen.push_back(e.what());
  }
  seen.insert(seen.end(), log.begin(), log.end());
  // Guards against a search that passes because nothing was captured from the service.
  const bool serviceLogged = std::any_of(log.records().begin(), log.records().end(),
                                         [](const LogRecord& r) { return r.loggerName == "identity_service"; });

  EXPECT_TRUE(serviceLogged) << "the run was logged";
  const std::vector<std::string> tokens = issuedTokens();
  // For the same reason there must be enough issued tokens to look for; an empty list would let
  // the loops below pass without a comparison.
  ASSERT_GE(tokens.size(), 6u);
  for (const std::string& line : seen) {
    for (const std::string& token : tokens) EXPECT_EQ(line.find(token), std::string::npos) << line;
  }
}

}  // namespace
