/*
 * Checks how the version controller turns the app's build number and the remote configuration into
 * a state, and when it clears the stored GraphQL records. start() builds a container with the
 * given build and puts one record into the storage; loadConfig() then delivers the configuration,
 * which is what makes the controller decide. Preferences and storage belong to the fixture and
 * outlive each container, so calling start() again acts like a new run of the app on the same
 * data.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/platform/preferences_store.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/storage/storage_repository_provider.h"
#include "app/state/version/version_controller.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/memory_storage_repository.h"
#include "tests/support/scripted_account.h"

using namespace vorlane;

namespace {

struct VersionFixture : ::testing::Test {
  QTemporaryDir dir;
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<QtPreferencesStore> prefs = std::make_shared<QtPreferencesStore>(dir.filePath("prefs.ini"));
  std::shared_ptr<MemoryStorageRepository> storage = std::make_shared<MemoryStorageRepository>();
  std::unique_ptr<state::Container> c;
  std::optional<state::Subscription> sub;

  void start(std::string build) {
    // The record is put back at each start, so an empty storage afterwards shows that this run
    // cleared it.
    storage->putGraphqlRecord("q1", Json::parse(R"({"a":1})"));
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(preferencesProvider, prefs),
        fakes::scriptedRemoteConfig(),
        state::overrideWithValue(packagenInfoStateProvider, PackageInfo{"Vorlane Hub", "1.0.0", build}),
        state::Override{&storageRepositoryProvider,
                        [this](const state::ArgBase*) -> std::unique_ptr<state::HolderBase> {
                          // Hands the container the fixture's own storage, so the test can look at
                          // the same object the controller clears.
                          auto s = std::shared_ptr<StorageRepository>(storage);
                          return std::make_unique<state::AsyncValueHolder<std::shared_ptr<StorageRepository>>>(
                              [s](state::Ref&) -> QCoro::Task<std::shared_ptr<StorageRepository>> { co_return s; });
                        }},
    });
    sub.emplace(c->listen(versionControllerStateProvider, [](auto&, auto&) {}));
  }
  void loadConfig(std::map<std::string, std::string> entries, DataSource source = DataSource::Link) {
    fakes::scriptedRemoteConfigOf(*c).set(fakes::loadedConfig(entries, source));
  }
  VersionControllerState::Kind kind() { return c->read(versionControllerStateProvider).kind; }
};

TEST_F(VersionFixture, UninitializedUntilNetworkConfiguration) {
  start("42");
  EXPECT_EQ(kind(), VersionControllerState::Kind::uninitialized);
  // A minimum of 50 would wall off build 42, so a state that stays uninitialized shows that the
  // cached configuration was not used. The build is not stored either.
  loadConfig({{"mac_minimum_app_version", "50"}}, DataSource::Cache);
  fakes::settleFor(30);
  EXPECT_EQ(kind(), VersionControllerState::Kind::uninitialized);
  EXPECT_FALSE(prefs->getInt(VersionController::kStoredBuildKey));
}

TEST_F(VersionFixture, MinimumDecidesTheWall) {
  struct Case {
    const char* minimum;
    VersionControllerState::Kind expected;
  };
  // The minimum itself is still supported: with build 42, a minimum of 42 passes and 43 does not.
  // A missing entry sets no limit, the same as "0".
  for (auto [minimum, expected] : {Case{nullptr, VersionControllerState::Kind::supportedVersion},
                                   Case{"0", VersionControllerState::Kind::supportedVersion},
                                   Case{"42", VersionControllerState::Kind::supportedVersion},
                                   Case{"43", VersionControllerState::Kind::unSupportedVersion}}) {
    start("42");
    std::map<std::string, std::string> entries;
    if (minimum) entries["mac_minimum_app_version"] = minimum;
    loadConfig(entries);
    EXPECT_EQ(kind(), expected) << (minimum ? minimum : "absent");
  }
}

TEST_F(VersionFixture, FirstRunTableClearsOnEveryBuildChange) {
  struct Case {
    std::optional<std::int64_t> stored;
    bool cleared;
  };
  // fresh install, equal, upgrade, downgrade
  for (auto [stored, cleared] : {Case{std::nullopt, true}, Case{42, false}, Case{41, true}, Case{43, true}}) {
    // The stored build has to be in place before the start, as it is compared with the running
    // build 42. The previous row leaves 42 behind, so the fresh install row needs the key removed.
    if (stored) {
      prefs->setInt(VersionController::kStoredBuildKey, *stored);
    } else {
      prefs->remove(VersionController::kStoredBuildKey);
    }
    start("42");
    loadConfig({});
    EXPECT_EQ(kind(), VersionControllerState::Kind::supportedVersion);
    if (cleared) {
      EXPECT_TRUE(fakes::processEventsUntil([&] { return storage->graphqlKeys().empty(); })) << (stored ? *stored : -1);
    } else {
      // Nothing signals that a clearing did not happen, so this gives it time to show before
      // checking that the record is still there.
      fakes::settleFor(30);
      EXPECT_FALSE(storage->graphqlKeys().empty()) << (stored ? *stored : -1);
    }
    // The running build is stored in each case, also after a downgrade: 43 becomes 42, so the next
    // run with build 42 would count as equal.
    EXPECT_EQ(prefs->getInt(VersionController::kStoredBuildKey), 42);
  }
}

TEST_F(VersionFixture, BuildNumberThatIsNoIntegerLeavesNoWall) {
  start("4x");
  loadConfig({{"mac_minimum_app_version", "50"}});
  // Reading just the leading 4 of "4x" would put the build under the minimum of 50 and raise the
  // wall. Instead the state stays undecided and one error is captured.
  EXPECT_EQ(kind(), VersionControllerState::Kind::uninitialized);
  EXPECT_EQ(crashes->captured.size(), 1u);
}

}  // namespace
