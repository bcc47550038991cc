// The signed-in account against the fake cloud over real HTTP, cached in a real SQLite file.

#include <algorithm>

#include <gtest/gtest.h>

#include "app/state/auth/auth_controller.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/me/me_controller.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/settings/stripe_live_mode_provider.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/logging.h"
#include "tests/support/account_fixture.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/graphql_session.h"
#include "tests/support/log_capture.h"
#include "tests/support/memory_storage_repository.h"
#include "tests/support/scripted_account.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// Drives the signed-in account through first sign-in, warm start, failed fetches, live updates and
// sign-out. A test signs in at the fixture, calls login() and pumps until the state settles,
// normally going from Fetching through a copy marked isCache to one that is not. The listener
// installed by start() records what is published, so the order and number of states can be checked
// as well as the last one. The fixture outlives the containers built on it, which lets a second
// container find the first one's cache row. Answers and cache writes arrive later than the calls
// that cause them, so checks come after a pump or a wait.
struct Me : ::testing::Test {
  fakes::AccountFixture f;
  std::unique_ptr<state::Container> c;
  std::vector<MeState> seen;
  // Filled in step with `seen`, so index i here belongs to seen[i].
  std::vector<int> meDetailsWhenSeen;  // me-detail requests so far at each state
  std::optional<state::Subscription> sub;
  test::LogCapture logs{{.form = test::LogCapture::Form::full}};  // puts back the level a test raises
  // Drops the listener first and then the container, while the vectors, the log capture and the
  // fixture still exist. Member order alone would destroy the capture and the vectors before the
  // container.
  ~Me() override {
    sub.reset();
    c.reset();
  }

  // May be called again within a test: it tears down the old container and builds a new one on the
  // same fixture, as a restarted app would find it. The recorded states are cleared, but the logs,
  // the request counts and the database rows stay. The listener hears changes only, so the state
  // the holder is built with does not appear in `seen`.
  void start(std::vector<state::Override> extra = {}) {
    sub.reset();
    c.reset();
    c = f.makeContainer(std::move(extra));
    seen.clear();
    meDetailsWhenSeen.clear();
    sub.emplace(c->listen(meProvider, [this](const auto&, const MeState& s) {
      seen.push_back(s);
      meDetailsWhenSeen.push_back(f.requests(fakes::AccountFixture::kMeDetail));
    }));
  }
  MeController& me() { return c->notifier(meProvider); }
  const MeState& state() { return c->read(meProvider); }
  LocalCacheDatabase& db() { return *fakes::runTask(state::awaitData(*c, cacheDatabaseProvider)); }
  // Looks the row up by the sign-in's uid, not by the account's numeric id, and gives nullopt when
  // that user has no row.
  std::optional<CreatorFullWrapper> cachedFor(const char* firebaseUid) {
    return db().creatorFullWrappers().getBy(&CreatorFullWrapper::firebaseUid, std::string(firebaseUid));
  }
  // Waits for an authenticated state with the given isCache, and gives false if none comes. A
  // state that already matches passes too, so a test waiting for a new answer must start from a
  // different state.
  bool settledAuthenticated(bool isCache) {
    return f.pumpUntil([&] {
      const auto* a = state().authenticatedOrNull();
      return a && a->isCache == isCache;
    });
  }
  // A failed ASSERT leaves only this helper; the calling test goes on with whatever state there
  // is.
  void signInAda() {
    f.signIn(fakes::kAdaFirebaseUid);
    me().login();
    ASSERT_TRUE(settledAuthenticated(false));
  }
  bool logged(const std::string& part) const { return logs.holds(part); }
  // Writes a row under Ada's sign-in uid with `data` taken as it is, so a test can plant a record
  // that does not parse. The two full-fetch times stay empty, unlike in a row written after a real
  // fetch.
  void putCache(const std::string& data) {
    auto& d = db();
    d.writeTxn([&] {
      d.creatorFullWrappers().put({.id = 1001,
                                   .uid = "cr_ada_lumen",
                                   .name = std::nullopt,
                                   .username = "ada",
                                   .createdAt = {},
                                   .updatedAt = {},
                                   .data = data,
                                   .firebaseUid = fakes::kAdaFirebaseUid,
                                   .fullUpdatedAt = {},
                                   .fullCacheStoredAt = {}});
    });
  }
};

// With an empty cache one login asks the service twice. The first answer is already shown with
// isCache set, and the second replaces it with isCache cleared, which makes three states with
// Fetching in front.
TEST_F(Me, FirstSignInShowsTheFirstAnswerThenTheSecondAndCachesTheAccount) {
  start();
  // Taken before the login, so that the stored time can be checked to lie between this moment and
  // the end of the test.
  const Instant signedIn = f.time->now();
  f.signIn(fakes::kAdaFirebaseUid);
  me().login();
  ASSERT_TRUE(settledAuthenticated(false));
  // Gives a surplus state the chance to arrive before the count is checked.
  f.pump();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].is<me_state::Fetching>());
  ASSERT_TRUE(seen[1].authenticatedOrNull());
  EXPECT_TRUE(seen[1].authenticatedOrNull()->isCache);
  EXPECT_FALSE(seen[2].authenticatedOrNull()->isCache);
  EXPECT_EQ(seen[2].authenticatedOrNull()->uid, "cr_ada_lumen");
  EXPECT_EQ(seen[2].authenticatedOrNull()->backendData.username, "ada");
  EXPECT_EQ(f.requests(fakes::AccountFixture::kMeDetail), 2);

  const auto cached = cachedFor(fakes::kAdaFirebaseUid);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->id, 1001);
  EXPECT_EQ(cached->fullUpdatedAt, seen[2].authenticatedOrNull()->backendData.updatedAt);
  ASSERT_TRUE(cached->fullCacheStoredAt);
  EXPECT_GE(*cached->fullCacheStoredAt, signedIn);
  EXPECT_LE(*cached->fullCacheStoredAt, f.time->now());
  // Compared as parsed records, so key order or spacing in the stored text does not matter.
  EXPECT_EQ(CreatorFull::fromJson(Json::parse(cached->data)), seen[2].authenticatedOrNull()->backendData);
  EXPECT_EQ(c->read(meDataProvider).uid, "cr_ada_lumen");
}

// Built after the sign-in decided, which tells no one again, the account catches up unasked.
TEST_F(Me, BuiltAfterTheSignInDecidedItCatchesUp) {
  // No start() and no login() here: the holder is first built when state() reads it, and has to
  // find the sign-in by itself.
  for (const bool signedIn : {true, false}) {
    SCOPED_TRACE(signedIn ? "signed in" : "signed out");
    c = f.makeContainer();
    if (signedIn) {
      f.signIn(fakes::kAdaFirebaseUid);
    } else {
      f.signOut();
    }
    // Builds the sign-in holder before anything touches the account holder. In the other order the
    // account would be there to hear the decision, and the catching up would go untested.
    c->read(authProvider);
    if (signedIn) {
      ASSERT_TRUE(settledAuthenticated(false));
    } else {
      EXPECT_TRUE(state().is<me_state::Unauthenticated>());
    }
  }
}

TEST_F(Me, AWarmCacheShowsTheAccountBeforeTheServiceAnswersAndAsksItOnce) {
  start();
  signInAda();
  const int before = f.requests(fakes::AccountFixture::kMeDetail);
  // The counter lives in the fixture and runs on across containers, so `before` marks where the
  // second run begins.
  start();  // the next run, over the same database file
  me().login();
  ASSERT_TRUE(settledAuthenticated(false));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[1].authenticatedOrNull()->isCache);
  EXPECT_EQ(meDetailsWhenSeen[1], before);  // published from the cache alone
  EXPECT_EQ(f.requests(fakes::AccountFixture::kMeDetail), before + 1);
}

// Each case plants a cache, makes the account request fail and checks the final state, the error
// text and whether the failure reached the crash reporter. A usable cached copy hides the failure
// behind a log line; without one the state is Uninitialized and carries the error.
TEST_F(Me, FailedFetchesEndAsTheSpecifiedStates) {
  struct Case {
    const char* name;
    enum { none, good, corrupt } cache;
    int status;
    QByteArray body;
    bool authenticated;  // else uninitialized with the error
    std::string error;
    bool uncaught;
  };
  // For the corrupt cache the expected error is the network's, not the parser's. In the last case
  // the text shown differs from the body's "nope".
  const Case cases[] = {
      {"cached, no network", Case::good, 500, {}, true, "", false},
      {"corrupt cache, no network", Case::corrupt, 500, {}, false, "Injected failure (500)", true},
      {"no account", Case::none, 404, {}, false, kUnknownCreatorFetchError, true},
      {"backend code", Case::none, 400, R"({"message":"nope","code":43935})", false, "A time out occured.", true},
  };
  // A good cached copy, as the service gives it.
  start();
  signInAda();
  const std::string good = cachedFor(fakes::kAdaFirebaseUid)->data;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    start();
    // The database outlives the container, so without this the previous account row would serve
    // the cases meant to have none.
    db().clearAll();
    if (k.cache == Case::good) putCache(good);
    // Valid JSON, but it lacks the rest of the record, so it cannot become an account.
    if (k.cache == Case::corrupt) putCache(R"({"id":1001})");
    // Two failures, because a login with no usable cache can ask twice. What a case leaves unused
    // is removed by clearFaults() at the end of the loop, or it would hit the next case's
    // requests.
    f.cloud->failNext(fakes::AccountFixture::kMeDetail, 2, k.status, k.body);
    f.crashes->captured.clear();
    logs.clear();
    const Instant loginAt = f.time->now();
    me().login();
    // The failing cases also wait for the crash report, as it need not arrive together with the
    // state. The cached case may stop at the cached copy, and the pump after it lets the failed
    // request reach the log.
    f.pumpUntil([&] { return !state().is<me_state::Fetching>() && (k.authenticated || !f.crashes->captured.empty()); });
    f.pump();
    if (k.authenticated) {
      ASSERT_TRUE(state().authenticatedOrNull());
      EXPECT_TRUE(state().authenticatedOrNull()->isCache);
      EXPECT_TRUE(logged("failed to do secondary network fetch creator from network, falling back to cache"));
    } else {
      const auto* u = state().as<me_state::Uninitialized>();
      ASSERT_TRUE(u && u->error);
      EXPECT_EQ(u->error->message(), k.error);
      const Instant failedAt = u->error->as<creator_error::FetchFailure>()->timestamp;
      EXPECT_GE(failedAt, loginAt);
      EXPECT_LE(failedAt, f.time->now());
    }
    EXPECT_EQ(!f.crashes->captured.empty(), k.uncaught);
    f.cloud->clearFaults();
  }
}

// An anonymous user gets a state of its own without any account request. Calling login() while
// signed out is reported to the crash reporter instead of being thrown at the caller.
TEST_F(Me, AnonymousUsersAndOtherSignInStates) {
  start();
  f.auth->set(AuthState::loggedIn(test::fakeUser("anon", true)));
  me().login();
  f.pump();
  EXPECT_TRUE(state().is<me_state::AuthenticatedAnonymously>());
  EXPECT_EQ(f.requests(fakes::AccountFixture::kMeDetail), 0);

  f.auth->set(AuthState::loggedOut());
  me().login();
  f.pump();
  ASSERT_EQ(f.crashes->captured.size(), 1u);
  // rfind with position 0 is a starts-with test; the rest of the message is left open.
  EXPECT_EQ(f.crashes->captured[0].message.rfind("unhandled AuthState.loggedOut", 0), 0u)
      << f.crashes->captured[0].message;
}

TEST_F(Me, LogoutByState) {
  start();
  // Before any account: unauthenticated, and a second logout changes nothing.
  me().logout();
  EXPECT_TRUE(state().is<me_state::Unauthenticated>());
  me().logout();
  // One state for two logouts, since the second finds nothing to change.
  EXPECT_EQ(seen.size(), 1u);
  // With no account shown yet there is no record to hand out, so reading it throws.
  EXPECT_THROW(c->read(meDataProvider), std::logic_error);

  signInAda();
  ASSERT_TRUE(cachedFor(fakes::kAdaFirebaseUid));
  me().logout();
  const auto* out = state().as<me_state::LoggedOut>();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->uid, "cr_ada_lumen");
  EXPECT_EQ(c->read(meDataProvider).username, "ada");  // the last record stays readable
  // Emptying the cache finishes after logout() has returned, so the count is read after a pump.
  f.pump();
  EXPECT_EQ(db().creatorFullWrappers().count(), 0);  // the cache is empty
  // From LoggedOut a further logout stays there and does not fall back to Unauthenticated.
  me().logout();
  EXPECT_TRUE(state().isLoggedOut());
  me().refreshCreator();
  EXPECT_TRUE(logged("ignoring refresh creator state=MeState.loggedOut("));
}

TEST_F(Me, ALoginEndingAfterSignOutOrANewerLoginIsDropped) {
  start();
  // The line counted below is logged at FINE, so the level has to be lowered before the first
  // login.
  Logger::root().setLevel(LogLevel::Fine);
  // Counts whole lines over the entire test, so the first overtaken login makes it 1 and the
  // second 2.
  const auto dropped = [&] {
    return std::count(logs.begin(), logs.end(),
                      std::string("FINE me_controller: login overtaken by a sign-out or a newer login, dropped"));
  };
  // The account's answer is held until the sign-out is done.
  f.cloud->holdNext(fakes::AccountFixture::kMeDetail, 1);
  f.signIn(fakes::kAdaFirebaseUid);
  me().login();
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->heldCount() == 1; }));
  me().logout();
  // No account had been shown yet, so the logout ends in Unauthenticated and not in LoggedOut.
  EXPECT_TRUE(state().is<me_state::Unauthenticated>());
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  // Waits until the late answer has really been handled. Otherwise the checks below could pass
  // merely because nothing had arrived yet.
  ASSERT_TRUE(f.pumpUntil([&] { return dropped() == 1; }));
  f.pump();
  EXPECT_TRUE(state().is<me_state::Unauthenticated>());
  EXPECT_EQ(db().creatorFullWrappers().count(), 0);  // nothing written after the sign-out

  // A newer login overtakes a slower one: only the second account is ever shown.
  f.cloud->holdNext(fakes::AccountFixture::kMeDetail, 1);
  f.signIn(fakes::kAdaFirebaseUid);
  me().login();
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->heldCount() == 1; }));
  // Bo signs in with no logout in between. Only one request is held, so his go through while Ada's
  // still waits.
  f.signIn(fakes::kBoFirebaseUid);
  me().login();
  ASSERT_TRUE(settledAuthenticated(false));
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(f.pumpUntil([&] { return dropped() == 2; }));
  f.pump();
  // Covers both halves of the test, since `seen` is not cleared between them.
  for (const auto& s : seen) {
    if (const auto* a = s.authenticatedOrNull()) {
      EXPECT_EQ(a->uid, "cr_bo_marsh");
    }
  }
  EXPECT_FALSE(cachedFor(fakes::kAdaFirebaseUid));
}

TEST_F(Me, TheNextAccountSeesNothingOfTheLast) {
  start();
  signInAda();
  me().logout();
  f.pump();
  // Index of the first state published after Ada's logout; the loop below leaves her own states
  // out.
  const auto afterAda = seen.size();
  f.signIn(fakes::kBoFirebaseUid);
  me().login();
  ASSERT_TRUE(settledAuthenticated(false));
  for (std::size_t i = afterAda; i < seen.size(); ++i) {
    if (const auto* a = seen[i].authenticatedOrNull()) {
      EXPECT_EQ(a->backendData.uid, "cr_bo_marsh");
      EXPECT_TRUE(a->backendData.isSupercreator);
    }
  }
  EXPECT_FALSE(cachedFor(fakes::kAdaFirebaseUid));
  EXPECT_TRUE(cachedFor(fakes::kBoFirebaseUid));
}

// An update is a partial record merged into the stored JSON, which is then parsed again into the
// state. The merge goes into nested objects: setting only the balance to 3 leaves the three token
// balances in place.
TEST_F(Me, LiveUpdatesMergeOneAfterAnotherIntoTheCachedJson) {
  start();
  signInAda();
  const MeState before = state();
  // Two updates in one burst: each starts from what the previous one wrote.
  me().deltaUpdate(1001, Json::parse(R"({"scene_count": 9})"));
  me().deltaUpdate(1001, Json::parse(R"({"render_token_balance": {"balance": 3}})"));
  // The second update is the one to wait for; when it shows, the first has been applied as well.
  ASSERT_TRUE(f.pumpUntil([&] { return state().authenticatedOrNull()->backendData.renderTokenBalance.balance == 3; }));
  const auto& a = *state().authenticatedOrNull();
  EXPECT_EQ(a.backendData.sceneCount, 9);
  EXPECT_EQ(a.backendData.renderTokenBalance.tokenBalances.size(), 3u);  // nested keys merged
  EXPECT_EQ(a.isCache, before.authenticatedOrNull()->isCache);
  EXPECT_EQ(a.forceStripeLivemode, before.authenticatedOrNull()->forceStripeLivemode);
  const auto cached = cachedFor(fakes::kAdaFirebaseUid);
  EXPECT_EQ(Json::parse(cached->data)["scene_count"], 9);
  EXPECT_EQ(Json::parse(cached->data)["bio"], "Scenes of light and stone.");
  // A merged row is no longer exactly what a full fetch returned, and both full-fetch times are
  // empty after the update.
  EXPECT_FALSE(cached->fullUpdatedAt);
  EXPECT_FALSE(cached->fullCacheStoredAt);

  // One that breaks the record, or names another account, changes nothing.
  const MeState merged = state();
  const std::string data = cached->data;
  // Without a username the merged record no longer parses, so neither the state nor the row may
  // take it over.
  me().deltaUpdate(1001, Json::parse(R"({"username": null})"));
  me().deltaUpdate(4242, Json::parse(R"({"scene_count": 1})"));
  f.pump();
  EXPECT_EQ(state(), merged);
  EXPECT_EQ(cachedFor(fakes::kAdaFirebaseUid)->data, data);
  EXPECT_TRUE(logged("creator wrapper not found 4242"));

  me().logout();
  logs.clear();
  // Logged out, the state still holds a uid, but an update must not bring the account back.
  me().deltaUpdate(1001, Json::parse(R"({"scene_count": 1})"));
  f.pump();
  EXPECT_TRUE(state().isLoggedOut());
  EXPECT_TRUE(logged("not authenticated, ignoring deltaUpdate..."));
}

TEST_F(Me, RefreshAsksTheServiceAgain) {
  start();
  signInAda();
  const int before = f.requests(fakes::AccountFixture::kMeDetail);
  me().refreshCreator();
  ASSERT_TRUE(f.pumpUntil([&] { return f.requests(fakes::AccountFixture::kMeDetail) == before + 1; }));
  // The count rises when the request reaches the service, which is before its answer is applied.
  f.pump();
  EXPECT_FALSE(state().authenticatedOrNull()->isCache);
}

}  // namespace

namespace {

// The holders that follow the account: the remote configuration starts on the first
// authenticated state and starts afresh after sign-out.
TEST_F(Me, TheRemoteConfigurationFollowsTheAccount) {
  auto box = std::make_shared<MemoryStorageRepository>();
  auto cache = std::make_shared<api::NormalizedCache>(std::make_shared<fakes::RepositoryCacheStore>(box));
  auto link = std::make_shared<api::AuthLink>(
      [this](bool) { return fakes::givenToken(f.tokens->token); },
      std::make_shared<api::HttpLink>(QUrl(f.cloud->baseUrl().toString() + QStringLiteral("/graphql"))));
  auto client = std::make_shared<api::GraphqlClient>(std::move(link), std::move(cache));
  // Replaces the app's client with this one, whose link points at the fake cloud and whose cache
  // lives in memory. The same client serves both accounts.
  start({state::Override{&clientProvider, [client](const state::ArgBase*) -> std::unique_ptr<state::HolderBase> {
                           return std::make_unique<state::AsyncValueHolder<api::GraphqlClientPtr>>(
                               [client](state::Ref&) -> QCoro::Task<api::GraphqlClientPtr> { co_return client; });
                         }}});
  auto configSub = c->listen(remoteConfigStateProvider, [](auto&, auto&) {});
  f.pump();
  EXPECT_TRUE(c->read(remoteConfigStateProvider).isUninitialized());
  signInAda();
  ASSERT_TRUE(f.pumpUntil([&] { return c->read(remoteConfigStateProvider).loadedFromNetwork(); }));
  EXPECT_EQ(c->notifier(remoteConfigStateProvider).getInt("mac_minimum_app_version"), 0);
  EXPECT_EQ(c->notifier(remoteConfigStateProvider).getDouble("render_time_per_token"), 30.0);
  me().logout();
  ASSERT_TRUE(f.pumpUntil([&] { return c->read(remoteConfigStateProvider).isUninitialized(); }));
  // Taken before the second sign-in: a higher count afterwards proves that the configuration was
  // asked for again and not just kept from Ada.
  const auto fetched = f.cloud->graphqlRequests("GetRemoteConfigLatest").size();
  f.signIn(fakes::kBoFirebaseUid);
  me().login();
  ASSERT_TRUE(f.pumpUntil([&] { return c->read(remoteConfigStateProvider).loadedFromNetwork(); }));
  EXPECT_GT(f.cloud->graphqlRequests("GetRemoteConfigLatest").size(), fetched);
}

}  // namespace
