// The remote configuration against the fake cloud over real HTTP: the GraphQL client with its
// cache in a real box file, the shipped defaults, and the account state set by hand.

#include <gtest/gtest.h>

#include "app/platform/asset_bundle.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/platform/asset_bundle_provider.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/utils/logging.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/graphql_session.h"
#include "tests/support/log_capture.h"
#include "tests/support/scripted_account.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// Stands in for the real bundle in the test where the shipped defaults cannot be read. The message
// names the asked path, which that test looks for in the captured failure.
class MissingAssets final : public AssetBundle {
 public:
  QCoro::Task<std::string> loadString(std::string path) override {
    throw std::runtime_error("Unable to load asset: \"" + path + "\"");
    // Never reached, yet needed: the co_return makes this function a coroutine, so the throw is
    // stored in the task and raised where the task is awaited. Without it the throw would leave
    // loadString itself.
    co_return std::string();
  }
};

// The uid is the "cr_7" that signIn and signOut also pass beside the creator, so the account
// states agree on who is meant.
CreatorFull someCreator() {
  CreatorFull c;
  c.id = 7;
  c.uid = "cr_7";
  c.username = "seven";
  return c;
}

// Member order matters. The client is built from the session, box and token above it, and
// destruction runs backwards: the subscription ends first, then the list it writes to, then the
// container.
struct RemoteConfig : ::testing::Test {
  fakes::GraphqlSession session;
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  QString token = session.accountIdToken();
  std::shared_ptr<StorageRepository> box = session.openBox();
  api::GraphqlClientPtr client = session.client(box, token);
  // Read once by start(), so a test has to add its overrides before calling it.
  std::vector<state::Override> extra;
  std::unique_ptr<state::Container> c;
  // States in the order the listener received them. The uninitialized state present at start() is
  // not among them, so after a sign-in the first entry is the defaults.
  std::vector<RemoteConfigState> published;
  std::optional<state::Subscription> sub;
  // The full form is needed because one expected line includes the level and logger name along
  // with the message.
  test::LogCapture logs{{.form = test::LogCapture::Form::full}};

  // Builds a container on the manual clock, the scripted account and this fixture's client, then
  // listens. A test that wants another client must replace the member before this call.
  void start() {
    std::vector<state::Override> overrides{
        state::overrideWithValue(delayProvider, time), fakes::scriptedMe(),
        state::Override{&clientProvider, [this](const state::ArgBase*) -> std::unique_ptr<state::HolderBase> {
                          // The client is copied when the holder is made, so the coroutine below
                          // works from its own copy and not from the fixture's member.
                          auto given = client;
                          return std::make_unique<state::AsyncValueHolder<api::GraphqlClientPtr>>(
                              [given](state::Ref&) -> QCoro::Task<api::GraphqlClientPtr> { co_return given; });
                        }}};
    for (auto& o : extra) overrides.push_back(o);
    c = std::make_unique<state::Container>(std::move(overrides));
    sub.emplace(c->listen(remoteConfigStateProvider,
                          [this](const auto&, const RemoteConfigState& s) { published.push_back(s); }));
  }
  RemoteConfigController& config() { return c->notifier(remoteConfigStateProvider); }
  // May be called again while signed in; it then sets another account state for the same creator.
  void signIn() {
    fakes::scriptedMeOf(*c).set(MeState::authenticated("cr_7", test::fakeUser(), someCreator(), false, false));
  }
  // The logged-out state still carries the former creator and uid, so the configuration has to
  // react to the kind of state and not to a missing account.
  void signOut() { fakes::scriptedMeOf(*c).set(MeState::loggedOut(someCreator(), "cr_7")); }
  // Waits for one exact source: a configuration from the cache does not end a wait for Link. The
  // result is false if the wait gives up, so callers assert on it.
  bool waitLoaded(DataSource source) {
    return fakes::processEventsUntil([&] {
      const auto* l = c->read(remoteConfigStateProvider).loadedOrNull();
      return l && l->dataSource == source;
    });
  }
  // For checks that nothing happens, where there is no event to wait for.
  void settle() { fakes::settleFor(100); }
  // Counts by operation name over the whole life of the session, so a second sign-in adds to the
  // count of the first.
  int configRequests() const { return int(session.cloud.graphqlRequests("GetRemoteConfigLatest").size()); }
  bool logged(const std::string& part) const { return logs.holds(part); }
};

// The two version readers part here: one has a built-in 1.0.0, the other has nothing to give until
// a configuration is loaded. The closing count shows that neither the listener nor the reads start
// a fetch without an account.
TEST_F(RemoteConfig, BeforeSignInEveryReaderGivesItsBuiltInValue) {
  start();
  EXPECT_TRUE(c->read(remoteConfigStateProvider).isUninitialized());
  EXPECT_EQ(config().getDouble("exposure_offset"), 0.0);
  EXPECT_EQ(config().getInt("mac_minimum_app_version"), 0);
  EXPECT_EQ(config().getString("update_message"), "");
  const RemoteConfigState& s = c->read(remoteConfigStateProvider);
  EXPECT_EQ(s.creditsBundleOffersCount(), 40);
  EXPECT_EQ(s.creditsBundleOffersQuantityMultiplier(), 2);
  EXPECT_EQ(s.targetBuilderVersion(), (SemVer{1, 0, 0}));
  EXPECT_EQ(s.loadedTargetBuilderVersion(), std::nullopt);
  settle();
  EXPECT_EQ(configRequests(), 0);
}

TEST_F(RemoteConfig, ASignInLoadsDefaultsThenTheServiceAndAWarmCacheIsPublishedTwice) {
  start();
  signIn();
  ASSERT_TRUE(waitLoaded(DataSource::Link));
  // The box is still empty, so no cached state comes between the defaults and the service's
  // answer, and that one answer needs one request.
  ASSERT_EQ(published.size(), 2u);
  EXPECT_TRUE(published[0].is<remote_config_state::DefaultsLoaded>());
  const auto& first = *published[1].loadedOrNull();
  EXPECT_EQ(first.version, 7);
  EXPECT_EQ(first.entries.at("render_time_estimate_slope"), "1.25");
  EXPECT_EQ(first.defaultEntries.at("render_time_estimate_slope"), "1.0");  // the shipped asset
  EXPECT_EQ(config().getDouble("render_time_estimate_slope"), 1.25);
  EXPECT_EQ(configRequests(), 1);

  // Signed in again: the cached configuration first, then the service's, so only the second
  // counts as server data.
  signOut();
  settle();
  EXPECT_TRUE(c->read(remoteConfigStateProvider).isUninitialized());
  // Removes what the first sign-in and the sign-out published, so the count of three below belongs
  // to the second sign-in alone.
  published.clear();
  signIn();
  ASSERT_TRUE(waitLoaded(DataSource::Link));
  ASSERT_EQ(published.size(), 3u);
  EXPECT_TRUE(published[0].is<remote_config_state::DefaultsLoaded>());
  EXPECT_EQ(published[1].loadedOrNull()->dataSource, DataSource::Cache);
  EXPECT_FALSE(published[1].loadedFromNetwork());
  EXPECT_TRUE(published[2].loadedFromNetwork());
  // Cache-and-network asks the service too; only its first answer is taken.
  EXPECT_EQ(configRequests(), 3);

  // Later account states of the same sign-in fetch nothing more.
  signIn();
  settle();
  EXPECT_EQ(configRequests(), 3);
}

// Reads go through the controller while its state is set by hand, so each row tests the lookup
// alone, with no account or fetch involved.
TEST_F(RemoteConfig, GettersFallBackFromEntriesToDefaultsToBuiltInsAndLogWhy) {
  extra.push_back(fakes::scriptedRemoteConfig());
  start();
  auto& scripted = fakes::scriptedRemoteConfigOf(*c);
  const RemoteConfigEntries defaults{
      {"exposure_offset", "0.25"}, {"mac_minimum_app_version", "3"}, {"update_message", "Update"}};
  // Holds one state and what the three getters must give for it. A null log means that the reads
  // must leave no line at all.
  struct Case {
    RemoteConfigState state;
    double exposure;
    std::int64_t minimum;
    std::string message;
    const char* log;  // a line the reads leave, if any
  };
  // A missing entry falls back to the default, but an unreadable one does not. With the default
  // "3", the entry "abc" gives 0, not 3; with the default "0.25", the number 0.5 and the text
  // "inf" both give 0.0. A null entry likewise turns "Update" into an empty message.
  const Case cases[] = {
      {RemoteConfigState::defaultsLoaded(defaults), 0.25, 3, "Update", nullptr},
      {RemoteConfigState::defaultsLoaded({}), 0.0, 0, "", "exposure_offset not found in defaults!"},
      {RemoteConfigState::loaded(9, defaults, DataSource::Link, {{"exposure_offset", "0.5"}}), 0.5, 3, "Update",
       nullptr},
      {RemoteConfigState::loaded(9, {}, DataSource::Link, {}), 0.0, 0, "",
       "exposure_offset not found in loaded (version=9) or default!"},
      {RemoteConfigState::loaded(9, defaults, DataSource::Link, {{"mac_minimum_app_version", "abc"}}), 0.25, 0,
       "Update", "SEVERE remote_config_controller: error getting mac_minimum_app_version"},
      {RemoteConfigState::loaded(9, defaults, DataSource::Link,
                                 {{"exposure_offset", 0.5}, {"update_message", nullptr}}),
       0.0, 3, "", "error getting exposure_offset"},
      {RemoteConfigState::loaded(9, defaults, DataSource::Link, {{"exposure_offset", "inf"}}), 0.0, 3, "Update",
       "error getting exposure_offset"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.state.toString());
    // Cleared before the state is set, so a line left by the previous row can neither satisfy nor
    // spoil this one.
    logs.clear();
    scripted.set(k.state);
    EXPECT_EQ(config().getDouble("exposure_offset"), k.exposure);
    EXPECT_EQ(config().getInt("mac_minimum_app_version"), k.minimum);
    EXPECT_EQ(config().getString("update_message"), k.message);
    if (k.log) {
      EXPECT_TRUE(logged(k.log));
    } else {
      // The streamed part is evaluated only on failure, so front() is not called on an empty log.
      EXPECT_TRUE(logs.empty()) << logs.front();
    }
  }
}

// These readers belong to the state itself, so no container is started.
TEST_F(RemoteConfig, CreditAndBuilderReadersLookUpTheirOwnWay) {
  struct Case {
    RemoteConfigState state;
    std::int64_t count, multiplier;
    // The header value comes from targetBuilderVersion, which may use a default. The grid value
    // comes from loadedTargetBuilderVersion, which counts loaded entries only: a default of
    // "2.0.0" gives the header 2.0.0 and the grid nothing.
    std::optional<SemVer> header, grid;
  };
  const RemoteConfigEntries defaults{{"credits_bundle_offers_count", "10"}, {"target_builder_version", "2.0.0"}};
  // A count of "0" is refused and becomes 40, while "1" is kept; "two" and "-3" both become 2.
  // Empty defaults leave the header without a version, unlike the 1.0.0 given before sign-in.
  const Case cases[] = {
      {RemoteConfigState::defaultsLoaded({}), 40, 2, std::nullopt, std::nullopt},
      {RemoteConfigState::defaultsLoaded(defaults), 10, 2, SemVer{2, 0, 0}, std::nullopt},
      {RemoteConfigState::loaded(1, defaults, DataSource::Cache, {{"credits_bundle_offers_quantity_multiplier", "5"}}),
       10, 5, SemVer{2, 0, 0}, std::nullopt},
      // A null entry passes the lookup on; an empty one hides the grid's version.
      {RemoteConfigState::loaded(1, defaults, DataSource::Link,
                                 {{"credits_bundle_offers_count", nullptr}, {"target_builder_version", ""}}),
       10, 2, std::nullopt, std::nullopt},
      {RemoteConfigState::loaded(1, defaults, DataSource::Link, {{"target_builder_version", "3.1.4"}}), 10, 2,
       SemVer{3, 1, 4}, SemVer{3, 1, 4}},
      // Values that leave nothing to choose fall back to the built-in steps.
      {RemoteConfigState::loaded(
           1, {}, DataSource::Link,
           {{"credits_bundle_offers_count", "0"}, {"credits_bundle_offers_quantity_multiplier", "two"}}),
       40, 2, std::nullopt, std::nullopt},
      {RemoteConfigState::loaded(
           1, {}, DataSource::Link,
           {{"credits_bundle_offers_count", "1"}, {"credits_bundle_offers_quantity_multiplier", "-3"}}),
       1, 2, std::nullopt, std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.state.toString());
    EXPECT_EQ(k.state.creditsBundleOffersCount(), k.count);
    EXPECT_EQ(k.state.creditsBundleOffersQuantityMultiplier(), k.multiplier);
    // Picks out the row whose loaded version entry is the empty text. There the header's reader
    // throws, while the grid's reader, checked below for each row, quietly gives nothing.
    if (k.state.is<remote_config_state::Loaded>() && k.header == std::nullopt &&
        k.state.loadedOrNull()->entries.count("target_builder_version")) {
      EXPECT_ANY_THROW((void)k.state.targetBuilderVersion());  // "" is no version
    } else {
      EXPECT_EQ(k.state.targetBuilderVersion(), k.header);
    }
    EXPECT_EQ(k.state.loadedTargetBuilderVersion(), k.grid);
  }
}

// Each row starts a container of its own on the shared session, and the state must stay at the
// defaults however the fetch fails.
TEST_F(RemoteConfig, AFailedFetchKeepsTheDefaults) {
  struct Case {
    const char* name;
    std::function<void(fake_cloud::FakeCloud&)> fault;
    bool timeOut;
    const char* log;
  };
  // A well-formed answer with status 200 whose data text parses as JSON but holds no entries, so
  // the failure arises in reading the configuration and not in the transport.
  const std::string noEntries =
      R"({"data":{"__typename":"Query","getRemoteConfigLatest":{"__typename":"RemoteConfig","version":3,"created_at":"x","data":"{\"other\":{}}"}}})";
  const Case cases[] = {
      {"no entries",
       [&](fake_cloud::FakeCloud& f) { f.failNext("/graphql", 1, 200, QByteArray::fromStdString(noEntries)); }, false,
       "remote config data has no entries object"},
      {"graphql error",
       [](fake_cloud::FakeCloud& f) {
         f.failNext("/graphql", 1, 200,
                    R"({"data":null,"errors":[{"message":"{\"message\":\"nope\",\"code\":30005}"}]})");
       },
       false, "error fetching remote config from network and cache, using defaults"},
      {"server error", [](fake_cloud::FakeCloud& f) { f.failNext("/graphql", 1, 500); }, false,
       "error fetching remote config from network and cache, using defaults"},
      {"time-out", [](fake_cloud::FakeCloud& f) { f.holdNext("/graphql", 1); }, true, "A timeout occured"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Faults outlive a container because they sit in the shared cloud; one left over would hit
    // this row's query.
    session.cloud.clearFaults();
    k.fault(session.cloud);
    // A cache of its own, so no case answers from the last one's.
    QTemporaryDir boxFolder;
    client = session.client(std::make_shared<BoxStorageRepository>(boxFolder.path()), token);
    logs.clear();
    start();
    signIn();
    ASSERT_TRUE(fakes::processEventsUntil(
        [&] { return c->read(remoteConfigStateProvider).is<remote_config_state::DefaultsLoaded>(); }));
    if (k.timeOut) {
      // The clock moves once the query is out, its answer held meanwhile.
      ASSERT_TRUE(fakes::processEventsUntil([&] { return session.cloud.heldCount() == 1; }));
      time->advance(10s);
    }
    // The state does not change when the fetch fails, so the log line is the only sign that the
    // failure has been handled.
    ASSERT_TRUE(fakes::processEventsUntil([&] { return logged("error fetching remote config"); }));
    EXPECT_TRUE(logged(k.log)) << ::testing::PrintToString(logs);
    EXPECT_TRUE(c->read(remoteConfigStateProvider).is<remote_config_state::DefaultsLoaded>());
    EXPECT_EQ(config().getDouble("render_time_estimate_slope"), 1.0);  // the asset's value
    session.cloud.releaseHeld();
    // The subscription goes before the container it listens to, the same order the fixture's
    // destruction follows. The next row's start() makes both anew.
    sub.reset();
    c.reset();
  }
}

TEST_F(RemoteConfig, AnAnswerAfterSignOutIsDropped) {
  session.cloud.holdNext("/graphql", 1);
  start();
  signIn();
  // Signing out before the query has reached the cloud would prove nothing, as there would be no
  // late answer to drop.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return configRequests() == 1 && session.cloud.heldCount() == 1; }));
  signOut();
  settle();
  EXPECT_TRUE(c->read(remoteConfigStateProvider).isUninitialized());
  session.cloud.releaseHeld();
  fakes::settleFor(600);
  EXPECT_TRUE(c->read(remoteConfigStateProvider).isUninitialized());
}

// The defaults are read before the service is asked, so a failed read leaves no state and sends no
// request. The getters still give their built-in values.
TEST_F(RemoteConfig, MissingDefaultsStopTheLoadAsAnUncaughtFailure) {
  extra.push_back(
      state::overrideWithValue(assetBundleProvider, std::shared_ptr<AssetBundle>(std::make_shared<MissingAssets>())));
  start();
  signIn();
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !session.crashes->captured.empty(); }));
  // The path in the message ties the captured failure to the defaults asset and not to some other
  // error.
  EXPECT_NE(session.crashes->captured[0].message.find("remote_config_defaults.json"), std::string::npos);
  EXPECT_TRUE(c->read(remoteConfigStateProvider).isUninitialized());
  EXPECT_EQ(configRequests(), 0);
  EXPECT_EQ(config().getInt("mac_minimum_app_version"), 0);
}

// Reads the real resource without a container. The values must be texts because the getters treat
// a bare JSON number as an error. The count is exact, so adding or removing a key means changing
// it here too.
TEST(ShippedDefaults, HoldATextForEveryKey) {
  ResourceAssetBundle bundle;
  const Json defaults = Json::parse(fakes::runTask(bundle.loadString(kRemoteConfigDefaultsAsset)));
  ASSERT_TRUE(defaults.is_object());
  EXPECT_EQ(defaults.size(), 20u);
  for (const auto& [key, value] : defaults.items()) EXPECT_TRUE(value.is_string()) << key;
  EXPECT_THROW(fakes::runTask(bundle.loadString("assets/json/none.json")), std::runtime_error);
}

}  // namespace
