// The sign-in state machine against the fake cloud over real HTTP, every wait on ManualTime.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <coroutine>
#include <utility>
#include <vector>

#include "app/state/auth/auth_controller.h"
#include "app/state/await_async.h"
#include "app/state/me/me_controller.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/storage/storage_repository_provider.h"
#include "app/utils/async.h"
#include "gql/remote_config/get_remote_config_latest.h"
#include "tests/support/run_task.h"
#include "tests/support/sign_in_fixture.h"
#include "tools/fake_cloud/accounts.h"

using namespace vorlane;
using namespace vorlane::auth_state;

namespace {

using SignIn = test::SignInFixture;

// The states published on the way to a code when no sign-in is stored. Tests compare the whole
// list, so a step that is skipped, repeated or out of order fails them; its length also marks
// where the states after the approval begin.
const std::vector<std::string> kToCode = {"uninitialized",     "loggedOut",          "loggingInAnonymous",
                                          "loggedInAnonymous", "fetchingLoginToken", "waitingForVerification"};

TEST_F(SignIn, FromAnEmptyHomeToTheCodeAndOnApprovalSignedInAsTheAccount) {
  startRun();
  const auto waiting = waitForCode();
  EXPECT_EQ(names(), kToCode);
  EXPECT_TRUE(waiting.firebaseAnonymousUser->isAnonymous());
  // The code is the token the fake issued, watched on one stream for exactly that token.
  EXPECT_EQ(cloud->loginToken(QString::fromStdString(waiting.loginTokenUid))["token"], waiting.loginToken);
  EXPECT_EQ(cloud->subscriberCount("login-token-update"), 1);

  ASSERT_TRUE(cloud->approveLoginToken(QString::fromStdString(waiting.loginTokenUid)));
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
  const std::vector<std::string> all = names();
  // Drops the six names up to the code and leaves those that the approval brought about.
  const std::vector<std::string> rest(all.begin() + kToCode.size(), all.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"fetchingAuthToken", "loggingInWithCustomToken", "loggedIn"}));
  const IdentityUserPtr user = auth().as<LoggedIn>()->firebaseUser;
  EXPECT_FALSE(user->isAnonymous());
  EXPECT_EQ(user->uid(), cloud->accountFirebaseUid());
  // The stream closes once sign-in moved on.
  ASSERT_TRUE(until([&] { return cloud->eventStreamCount() == 0; }));
  expectNoSecretInLogs();
}

// The approval brings the account, on an empty cache first as the service's first answer and then
// its second, and the remote configuration; the next run shows the cached account first.
TEST_F(SignIn, ApprovalBringsTheAccountAndTheRemoteConfiguration) {
  const QString meDetail = QStringLiteral("/creator-api/v2/creators/me-detail");
  // The order matters: the first pass leaves a stored sign-in and a filled cache, and the second
  // starts from them without a code or an approval.
  for (bool warm : {false, true}) {
    SCOPED_TRACE(warm ? "warm cache" : "empty cache");
    startRun();
    // Declared before the subscription that writes to it, and so destroyed after it.
    std::vector<bool> isCache;
    state::Subscription meSub = c->listen(meProvider, [&](const MeState&, const MeState& next) {
      if (const auto* a = next.authenticatedOrNull()) isCache.push_back(a->isCache);
    });
    state::Subscription configSub =
        c->listen(remoteConfigStateProvider, [](const RemoteConfigState&, const RemoteConfigState&) {});
    // The fake outlives a run and keeps counting, so the second pass has to subtract what the
    // first one asked for.
    const int before = cloud->requestCount(meDetail);
    if (!warm) {
      const auto waiting = waitForCode();
      ASSERT_TRUE(cloud->approveLoginToken(QString::fromStdString(waiting.loginTokenUid)));
    }
    ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
    ASSERT_TRUE(until([&] { return !isCache.empty() && !isCache.back(); })) << c->read(meProvider).toString();
    EXPECT_EQ(isCache, (std::vector<bool>{true, false}));
    // Both passes publish two answers, one marked as cached and one not. With an empty cache both
    // had to be fetched, which makes two requests; with a warm one the first comes from the cache
    // and a single request remains.
    EXPECT_EQ(cloud->requestCount(meDetail) - before, warm ? 1 : 2);
    EXPECT_EQ(c->read(meProvider).authenticatedOrNull()->firebaseUser->uid(), cloud->accountFirebaseUid());
    ASSERT_TRUE(until([&] { return c->read(remoteConfigStateProvider).loadedFromNetwork(); }))
        << c->read(remoteConfigStateProvider).toString();
  }
  expectNoSecretInLogs();
}

TEST_F(SignIn, ANewRunRestoresTheUserFromTheKeyringOrWithoutOneShowsANewCode) {
  startRun();
  const auto first = waitForCode();
  cloud->approveLoginToken(QString::fromStdString(first.loginTokenUid));
  ASSERT_TRUE(untilState<LoggedIn>());
  const int tokensBefore = cloud->graphqlRequests("CreateLoginToken").size();

  startRun();  // the same keyring
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
  EXPECT_EQ(names(), (std::vector<std::string>{"uninitialized", "loggedIn"}));
  // No new login token was asked for, so the user came from the keyring and not from a second pass
  // through the code.
  EXPECT_EQ(cloud->graphqlRequests("CreateLoginToken").size(), tokensBefore);

  // Replacing the store before startRun() decides what the next run can restore; the run before it
  // is not affected.
  secrets = std::make_shared<MemorySecretStore>();  // a machine without a keyring
  startRun();
  const auto second = waitForCode();
  EXPECT_EQ(names(), kToCode);
  EXPECT_NE(second.loginToken, first.loginToken);
  expectNoSecretInLogs();
}

// A keyring that has not answered yet, as one that starts, unlocks or hangs on a busy machine: a
// read answers what the store held when it was asked, once the test lets it through; with
// `holdWrites`, writes wait too, and with `refuseWrites` they fail once let through.
class HeldSecretStore final : public SecretStore {
 public:
  // With `refuseWrites` alone, a write fails at once. With both flags it first waits for release()
  // and then fails, which is how a late refusal is played.
  explicit HeldSecretStore(std::shared_ptr<SecretStore> inner, bool holdWrites = false, bool refuseWrites = false)
      : inner_(std::move(inner)), holdWrites_(holdWrites), refuseWrites_(refuseWrites) {}
  QCoro::Task<std::optional<QString>> read(QString key) override {
    // The inner store is asked before the gate, so the answer is fixed at this moment. Something
    // written while the read is held does not show up in it.
    std::optional<QString> answer = co_await inner_->read(std::move(key));
    co_await Gate{*this};
    co_return answer;
  }
  QCoro::Task<> write(QString key, QString secret) override {
    // The gate comes before the inner write, so while it is closed the inner store does not hold
    // the value; tests read that store directly to see this.
    if (holdWrites_) co_await Gate{*this};
    if (refuseWrites_) throw std::runtime_error("the keyring refused the write");
    co_await inner_->write(std::move(key), std::move(secret));
  }
  QCoro::Task<> remove(QString key) override { co_await inner_->remove(std::move(key)); }
  // Opens the gate for good, as nothing sets held_ again, and runs the parked coroutines in the
  // order they arrived. They continue inside this call, up to their next suspension.
  void release() {
    // Must come before the resumes: a resumed coroutine may call read() or write() again and would
    // otherwise park itself once more, with no second release to wake it.
    held_ = false;
    // The list is moved out first, because a resumed coroutine can reach the store again and must
    // not change the vector while it is being walked.
    for (auto waiter : std::exchange(waiters_, {})) waiter.resume();
  }
  // Counts reads and held writes together. Calls that have passed the gate are no longer included.
  int waiting() const { return static_cast<int>(waiters_.size()); }

 private:
  // The awaitable behind the holding: with the gate open, await_ready() lets the coroutine go on
  // without suspending; otherwise its handle is put in waiters_ until release() resumes it.
  struct Gate {
    HeldSecretStore& store;
    bool await_ready() const noexcept { return !store.held_; }
    void await_suspend(std::coroutine_handle<> h) { store.waiters_.push_back(h); }
    void await_resume() const noexcept {}
  };
  std::shared_ptr<SecretStore> inner_;
  bool holdWrites_;
  bool refuseWrites_;
  bool held_ = true;
  std::vector<std::coroutine_handle<>> waiters_;
};

// The code does not wait for a keyring slow to give the last sign-in, past a second of a free
// loop; the account it gives late still signs in, in place of the code, and is what the next run
// restores.
TEST_F(SignIn, AKeyringSlowToAnswerShowsTheCodeAndTheSignInItGivesLateWins) {
  startRun();
  cloud->approveLoginToken(QString::fromStdString(waitForCode().loginTokenUid));
  ASSERT_TRUE(untilState<LoggedIn>());
  const std::shared_ptr<SecretStore> keyring = secrets;

  // Wraps the keyring that now holds the account, so the held read has a sign-in to give once it
  // is let through.
  const auto held = std::make_shared<HeldSecretStore>(keyring);
  secrets = held;
  const int signUps = cloud->requestCount(QString::fromLatin1(test::kSignUpPath));
  startRun();
  // 100 ms short of the patience: with the patience at one second, 900 ms pass here and the
  // idle(100 ms) further down completes it. This checks both sides of the limit, with no anonymous
  // sign-up before it and the code after it.
  const auto nearly =
      std::chrono::duration_cast<Duration>(RestIdentityService::kStoredSignInPatience) - std::chrono::milliseconds(100);
  idle(nearly);
  EXPECT_EQ(names(), (std::vector<std::string>{"uninitialized"}));
  EXPECT_EQ(cloud->requestCount(QString::fromLatin1(test::kSignUpPath)), signUps);
  idle(std::chrono::milliseconds(100));
  waitForCode();
  EXPECT_EQ(names(), kToCode);
  // Only now does the read answer, with an anonymous user signed in and a code on show. The stored
  // account has to replace both, and the code's stream has to close.
  held->release();
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
  EXPECT_EQ(auth().as<LoggedIn>()->firebaseUser->uid(), cloud->accountFirebaseUid());
  ASSERT_TRUE(until([&] { return cloud->eventStreamCount() == 0; }));

  // Back to the bare keyring, so the next run reads without delay. It must find the account there,
  // not the anonymous user that was signed in while the read was held.
  secrets = keyring;
  startRun();
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
  EXPECT_EQ(names(), (std::vector<std::string>{"uninitialized", "loggedIn"}));
  EXPECT_EQ(auth().as<LoggedIn>()->firebaseUser->uid(), cloud->accountFirebaseUid());
  expectNoSecretInLogs();
}

// A keyring that answers neither reads nor writes holds up neither the code nor the sign-in: the
// write waits off their path and lands once the keyring answers, for the next run to restore.
TEST_F(SignIn, AKeyringThatHoldsWritesToo) {
  // Empty at first, so even a read answered in time would have led to the code. The test keeps its
  // own pointer to look past the gate.
  const auto keyring = std::make_shared<MemorySecretStore>();
  const auto held = std::make_shared<HeldSecretStore>(keyring, true);
  secrets = held;
  startRun();
  // The held read has to use up its patience before the anonymous sign-in can begin.
  idle(std::chrono::duration_cast<Duration>(RestIdentityService::kStoredSignInPatience));
  ASSERT_TRUE(untilState<WaitingForVerification>()) << auth().toString();
  const auto& code = waitForCode();
  cloud->approveLoginToken(QString::fromStdString(code.loginTokenUid));
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
  EXPECT_GE(held->waiting(), 2) << "the read and the first write are still out";
  // Reads the inner store, since a read through the held one would itself wait at the gate.
  // Nothing there yet means that the sign-in above was completed without its write.
  EXPECT_EQ(fakes::runTask(keyring->read(RestIdentityService::kSecretKey)), std::nullopt);

  held->release();
  // Some stored value is not enough: it has to contain the account's uid, as the next run is to
  // restore the account.
  ASSERT_TRUE(until([&] {
    const auto stored = fakes::runTask(keyring->read(RestIdentityService::kSecretKey));
    return stored && stored->contains(cloud->accountFirebaseUid());
  }));
  secrets = keyring;
  startRun();
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
  EXPECT_EQ(names(), (std::vector<std::string>{"uninitialized", "loggedIn"}));
  expectNoSecretInLogs();
}

// A keyring that refuses the write it held keeps the sign-in of this run as it is: the user stays
// signed in and its tokens keep coming.
TEST_F(SignIn, AWriteTheKeyringRefusesLateLosesNothingOfThisRun) {
  // Both flags are set, so the write is still pending when the sign-in completes and fails only
  // after release().
  const auto held = std::make_shared<HeldSecretStore>(std::make_shared<MemorySecretStore>(), true, true);
  secrets = held;
  startRun();
  idle(std::chrono::duration_cast<Duration>(RestIdentityService::kStoredSignInPatience));
  ASSERT_TRUE(untilState<WaitingForVerification>()) << auth().toString();
  cloud->approveLoginToken(QString::fromStdString(waitForCode().loginTokenUid));
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
  // Taken before the release, so that a state published because of the refusal would make the
  // count differ.
  const std::size_t published = states.size();
  held->release();
  // The log line shows that the refusal has been dealt with. Without this wait, the checks below
  // could pass simply because the failure had not arrived yet.
  ASSERT_TRUE(until([&] { return logs.holds("the sign-in could not be stored for the next run"); }));
  EXPECT_EQ(states.size(), published);
  const IdentityUserPtr user = auth().as<LoggedIn>()->firebaseUser;
  EXPECT_EQ(user->uid(), cloud->accountFirebaseUid());
  // Asks for a token after the refusal, which shows that the signed-in user still works and is not
  // just still displayed.
  EXPECT_FALSE(fakes::runTask(user->idToken(true)).isEmpty());
  EXPECT_TRUE(auth().is<LoggedIn>());
  expectNoSecretInLogs();
}

// A start whose own work holds the loop up (views loading, a loaded machine, a stopped process)
// spends none of the patience: the keyring's answer, read once the loop turns again, restores
// the account without the code ever showing.
TEST_F(SignIn, AStartThatHoldsTheLoopUpStillRestoresTheStoredSignInWithoutTheCode) {
  startRun();
  cloud->approveLoginToken(QString::fromStdString(waitForCode().loginTokenUid));
  ASSERT_TRUE(untilState<LoggedIn>());
  const auto held = std::make_shared<HeldSecretStore>(secrets);
  secrets = held;
  // Both counters are taken before the run starts, so that even one sign-up or one code on the way
  // would show at the end.
  const int signUps = cloud->requestCount(QString::fromLatin1(test::kSignUpPath));
  const int codes = cloud->graphqlRequests("CreateLoginToken").size();

  startRun();
  // advance() moves the clock without turning the loop, as a blocked start would. Six times the
  // patience goes by in the two jumps, but just the 500 ms of idle() between them is spent with
  // the loop turning, which is below the patience, so the stored sign-in is still being waited
  // for.
  time->advance(3 * RestIdentityService::kStoredSignInPatience);
  idle(std::chrono::milliseconds(500));
  time->advance(3 * RestIdentityService::kStoredSignInPatience);
  held->release();
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
  EXPECT_EQ(names(), (std::vector<std::string>{"uninitialized", "loggedIn"}));
  EXPECT_EQ(auth().as<LoggedIn>()->firebaseUser->uid(), cloud->accountFirebaseUid());
  EXPECT_EQ(cloud->requestCount(QString::fromLatin1(test::kSignUpPath)), signUps);
  EXPECT_EQ(cloud->graphqlRequests("CreateLoginToken").size(), codes);
  // The log would hold this text had the wait been given up, even if the keyring's answer had won
  // in the end.
  EXPECT_FALSE(logs.holds("starting without it"));
}

TEST_F(SignIn, AfterSignOutTheSecondAccountSignsInAndTheCacheHoldsNothingOfTheFirst) {
  startRun();
  cloud->approveLoginToken(QString::fromStdString(waitForCode().loginTokenUid));
  ASSERT_TRUE(untilState<LoggedIn>());
  // Something of the first account in the cache.
  auto client = fakes::runTask(state::awaitData(*c, clientProvider));
  auto request = gql::GGetRemoteConfigLatestReq::create();
  auto stream = client->request(request);
  // The cache must hold something before the sign-out; otherwise finding it empty later would
  // prove nothing.
  ASSERT_TRUE(
      until([&] { return !fakes::runTask(state::awaitData(*c, storageRepositoryProvider))->graphqlKeys().empty(); }));
  auto storage = fakes::runTask(state::awaitData(*c, storageRepositoryProvider));

  // What the box held when the next anonymous sign-in reached the service.
  std::optional<std::size_t> keysAtSignUp;
  QObject::connect(cloud.get(), &fake_cloud::FakeCloud::requestReceived, cloud.get(),
                   [&](const QString&, const QString& path) {
                     // Counted at the moment the first sign-up arrives, since the next sign-in may
                     // fill the cache again with its own answers. Zero keys here means the
                     // clearing was finished before the new anonymous user was asked for.
                     if (path == QLatin1String(test::kSignUpPath) && !keysAtSignUp)
                       keysAtSignUp = storage->graphqlKeys().size();
                   });
  // The sign-out is started without being awaited; waitForCode() then turns the loop until the
  // machine has reached a new code by itself.
  launch(controller().signOut());
  const auto waiting = waitForCode();
  ASSERT_TRUE(keysAtSignUp);
  EXPECT_EQ(*keysAtSignUp, 0u);
  // CacheOnly keeps the lookup off the network, so a null result means the first account's answer
  // is gone and not that a fetch is still running.
  const auto cached = gql::GGetRemoteConfigLatestReq::create(
      [](gql::GGetRemoteConfigLatestReqBuilder& b) { b.set_fetchPolicy(gql::FetchPolicy::CacheOnly); });
  EXPECT_EQ(fakes::runTask(state::awaitData(*c, clientProvider))->cache()->readQuery(*cached), nullptr);

  ASSERT_TRUE(
      cloud->approveLoginToken(QString::fromStdString(waiting.loginTokenUid), true, fake_cloud::kSecondAccountName));
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
  EXPECT_EQ(auth().as<LoggedIn>()->firebaseUser->uid().toStdString(), fake_cloud::kSecondAccountFirebaseUid);
  expectNoSecretInLogs();
}

// Each step failing once at the fake: its error in its own state, then a retry that shows the
// step in progress at once and reaches the fake 500 ms later, and only that step again.
TEST_F(SignIn, AFaultAtEachStepGivesItsErrorAndARetryRepeatsOnlyThatStepHalfASecondLater) {
  struct Case {
    const char* step;
    std::function<void(test::SignInFixture&)> before;  // arranges the fault
    std::function<bool(const AuthState&)> failed;
    std::string text;
    std::function<void(AuthController&, const AuthState&)> retry;
    std::function<int(test::SignInFixture&)> requests;  // of the step at the fake
  };
  // Sent with status 200, so the link works and the error is in the body. Its code, 30005, has to
  // appear at the end of the shown text, unlike after the plain 500.
  const auto graphqlBackendError =
      QByteArray(R"({"data":null,"errors":[{"message":"{\"message\":\"nope\",\"code\":30005}"}]})");
  const Case cases[] = {
      {"anonymous sign-in", [](test::SignInFixture& f) { f.cloud->failNext(test::kSignUpPath, 1, 503); },
       [](const AuthState& s) { return s.is<LoggingInAnonymous>() && s.as<LoggingInAnonymous>()->error.has_value(); },
       "Auth error: network-request-failed",
       [](AuthController& a, const AuthState&) { launch(a.loginAnonyously(kSignInRetryDelay)); },
       [](test::SignInFixture& f) { return f.cloud->requestCount(test::kSignUpPath); }},
      {"login token, the link fails", [](test::SignInFixture& f) { f.cloud->failNext("/graphql", 1, 500); },
       [](const AuthState& s) { return s.is<FetchingLoginToken>() && s.as<FetchingLoginToken>()->error.has_value(); },
       "An error occured during when fetching login token",
       [](AuthController& a, const AuthState& s) {
         // The retry takes the anonymous user from the failed state, so the sign-up before it is
         // not repeated.
         launch(a.fetchLoginToken(s.as<FetchingLoginToken>()->firebaseAnonymousUser, kSignInRetryDelay));
       },
       [](test::SignInFixture& f) { return int(f.cloud->graphqlRequests("CreateLoginToken").size()); }},
      {"login token, a backend record",
       [graphqlBackendError](test::SignInFixture& f) { f.cloud->failNext("/graphql", 1, 200, graphqlBackendError); },
       [](const AuthState& s) { return s.is<FetchingLoginToken>() && s.as<FetchingLoginToken>()->error.has_value(); },
       "An error occured during when fetching login token: 30005",
       [](AuthController& a, const AuthState& s) {
         launch(a.fetchLoginToken(s.as<FetchingLoginToken>()->firebaseAnonymousUser, kSignInRetryDelay));
       },
       [](test::SignInFixture& f) { return int(f.cloud->graphqlRequests("CreateLoginToken").size()); }},
      {"auth token",
       [graphqlBackendError](test::SignInFixture& f) {
         // The fault can be set only once the code is showing: the login token also goes through
         // /graphql and would use it up. Setting it before the approval makes the auth token
         // request the one that fails.
         const auto w = f.waitForCode();
         f.cloud->failNext("/graphql", 1, 200, graphqlBackendError);
         f.cloud->approveLoginToken(QString::fromStdString(w.loginTokenUid));
       },
       [](const AuthState& s) { return s.is<FetchingAuthToken>() && s.as<FetchingAuthToken>()->error.has_value(); },
       "An error occured during when fetching login token: 30005",
       [](AuthController& a, const AuthState& s) {
         const auto* f = s.as<FetchingAuthToken>();
         // The user and the uid both come from the failed state, so the approval already given is
         // used again and no new code is needed.
         launch(a.fetchAuthToken(f->firebaseAnonymousUser, f->uid, kSignInRetryDelay));
       },
       [](test::SignInFixture& f) { return int(f.cloud->graphqlRequests("GenerateAuthToken").size()); }},
      {"custom-token sign-in",
       [](test::SignInFixture& f) {
         const auto w = f.waitForCode();
         f.cloud->failNext(test::kCustomTokenPath, 1, 400,
                           R"({"error":{"code":400,"message":"INVALID_CUSTOM_TOKEN"}})");
         f.cloud->approveLoginToken(QString::fromStdString(w.loginTokenUid));
       },
       [](const AuthState& s) {
         return s.is<LoggingInWithCustomToken>() && s.as<LoggingInWithCustomToken>()->error.has_value();
       },
       "Auth error: ",
       [](AuthController& a, const AuthState& s) {
         const auto* l = s.as<LoggingInWithCustomToken>();
         // Hands back the custom token kept in the failed state, which is why this retry needs no
         // second GenerateAuthToken.
         launch(a.loginWithCustomToken(l->customToken, l->firebaseAnonymousUser, kSignInRetryDelay));
       },
       [](test::SignInFixture& f) { return f.cloud->requestCount(test::kCustomTokenPath); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    // A fault left over from the previous case would otherwise strike a step of this one.
    cloud->clearFaults();
    // An empty keyring for this case; with the sign-in stored by an earlier one the run would go
    // straight to loggedIn and pass over the steps under test.
    secrets = std::make_shared<MemorySecretStore>();
    // The first three cases fail on the way to the code, which a run takes by itself, so their
    // fault has to be in place before startRun(). The other two call waitForCode() in `before` and
    // need a run that is already going.
    if (std::string(c.step) == "anonymous sign-in" || std::string(c.step).starts_with("login token")) c.before(*this);
    startRun();
    if (!(std::string(c.step) == "anonymous sign-in" || std::string(c.step).starts_with("login token")))
      c.before(*this);
    ASSERT_TRUE(until([&] { return c.failed(auth()); })) << auth().toString();
    // The wait above ended with the error set in one of these four states, so it can be
    // dereferenced. The last handler takes the remaining variants, and its empty text would fail
    // the comparison.
    const std::string shown = auth().match([](const LoggingInAnonymous& s) { return s.error->text(); },
                                           [](const FetchingLoginToken& s) { return s.error->text(); },
                                           [](const FetchingAuthToken& s) { return s.error->text(); },
                                           [](const LoggingInWithCustomToken& s) { return s.error->text(); },
                                           [](const auto&) { return std::string(); });
    if (std::string(c.step) == "login token, the link fails") {
      EXPECT_EQ(shown, c.text);  // no colon, no code without a backend record
    } else {
      // Compared as a prefix, since a case may leave the rest open: "Auth error: " says nothing
      // about the code that follows it.
      EXPECT_TRUE(shown.starts_with(c.text)) << shown;
    }
    const int generateBefore = cloud->graphqlRequests("GenerateAuthToken").size();
    const int before = c.requests(*this);

    // A copy, because the retry publishes a new state at once, while its arguments are still being
    // taken from the failed one and the checks below compare against it.
    const AuthState failedState = auth();
    c.retry(controller(), failedState);
    // No loop turn lies between the retry and these checks, so the step must show itself in
    // progress, without its error, before the delay begins.
    EXPECT_EQ(auth().variantName(), failedState.variantName());
    EXPECT_FALSE(c.failed(auth())) << "the error goes at once: " << auth().toString();
    // Stops 1 ms short of the 500 ms delay; the single millisecond added further down completes
    // it. A shorter delay would send the request too early and a longer one would leave the wait
    // below without it.
    time->advance(std::chrono::milliseconds(499));
    // The condition is never true, so the loop turns for the whole limit and a request sent too
    // early has time to reach the fake.
    until([] { return false; }, 200);
    EXPECT_EQ(c.requests(*this), before);
    time->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(until([&] { return c.requests(*this) == before + 1; }));
    if (std::string(c.step) == "custom-token sign-in") {
      // The same custom token again: no new exchange.
      EXPECT_EQ(cloud->graphqlRequests("GenerateAuthToken").size(), generateBefore);
    }
    // A retry before the code leads on to the code. After it, the approval has already been given,
    // so the retry runs through to loggedIn.
    const bool beforeCode =
        std::string(c.step) == "anonymous sign-in" || std::string(c.step).starts_with("login token");
    if (beforeCode) {
      waitForCode();
    } else {
      ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
    }
  }
  expectNoSecretInLogs();
}

TEST_F(SignIn, AnExpiredCodeIsReplacedByANewOneForTheSameAnonymousUser) {
  startRun();
  const auto first = waitForCode();
  // With false the fake reports the token as expired instead of approved.
  ASSERT_TRUE(cloud->approveLoginToken(QString::fromStdString(first.loginTokenUid), false));
  ASSERT_TRUE(until([&] {
    const auto* w = auth().as<WaitingForVerification>();
    // Waits for the new code's stream as well as its uid, because the approval further down is to
    // arrive on that stream.
    return w && w->loginTokenUid != first.loginTokenUid && verificationStream().is<sse_state::Connected>();
  })) << auth().toString();
  // The expiry was shown, then a new code for the same user.
  bool expiredShown = false;
  // The expiry is soon replaced by the new code, so it has to be looked for in the recorded states
  // instead of the current one.
  for (const auto& s : states) {
    const auto* w = s.as<WaitingForVerification>();
    expiredShown = expiredShown || (w && w->error && w->error->text() == "Token verification expired");
  }
  EXPECT_TRUE(expiredShown);
  const auto& second = *auth().as<WaitingForVerification>();
  EXPECT_EQ(second.firebaseAnonymousUser, first.firebaseAnonymousUser);
  // One sign-up in the whole run: the new code was requested for the user already signed in.
  EXPECT_EQ(cloud->requestCount(test::kSignUpPath), 1);
  // The new code signs in.
  cloud->approveLoginToken(QString::fromStdString(second.loginTokenUid));
  ASSERT_TRUE(untilState<LoggedIn>()) << auth().toString();
}

TEST_F(SignIn, AVerificationOutsideTheWaitChangesNothingAndNamesOnlyTheVariant) {
  startRun();
  cloud->approveLoginToken(QString::fromStdString(waitForCode().loginTokenUid));
  ASSERT_TRUE(untilState<LoggedIn>());
  const AuthState before = auth();
  try {
    // Called directly, with no code being waited for. The message must be the bare variant name,
    // since the full text of a loggedIn state could carry details of the user.
    controller().onLoginTokenUpdate(true);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "unhandled loggedIn");
  }
  EXPECT_EQ(auth(), before);
}

TEST_F(SignIn, AStepWithoutAnAnswerIn10SecondsFailsAndItsLateAnswerIsDropped) {
  cloud->holdNext("/graphql", 1);
  startRun();
  // The clock may move only once the request is known to be held at the fake. Moved earlier, the
  // ten seconds could pass before the step had begun to count them.
  ASSERT_TRUE(until([&] { return cloud->graphqlRequests("CreateLoginToken").size() == 1 && cloud->heldCount() == 1; }));
  time->advance(std::chrono::seconds(10));
  ASSERT_TRUE(until([&] {
    const auto* f = auth().as<FetchingLoginToken>();
    return f && f->error;
  })) << auth().toString();
  // The same text as for a failed link: a step that runs out of time has no backend record and so
  // no code to add.
  EXPECT_EQ(auth().as<FetchingLoginToken>()->error->text(), "An error occured during when fetching login token");
  // The answer that comes after all does not move the failed step on.
  cloud->releaseHeld();  // none, should the client have given up on it
  // Runs out its whole limit, giving the released answer time to arrive and be ignored.
  until([] { return false; }, 500);
  EXPECT_TRUE(auth().is<FetchingLoginToken>()) << auth().toString();
}

}  // namespace
