/*
 * Checks how the local settings are loaded from one JSON text in the preferences, changed through
 * their controller and written back. The first read of the provider gives the uninitialized state,
 * and loading finishes only once events run; changes are accepted after that. Text that can't be
 * used is copied to a backup key and reported, and defaults take its place. The preferences and
 * the crash reporter outlive each container, so a test can start several times over the same
 * store.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/platform/preferences_store.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/utils/async.h"
#include "tests/support/fake_crash_reporter.h"

using namespace vorlane;

namespace {

struct SettingsFixture : ::testing::Test {
  QTemporaryDir dir;
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<QtPreferencesStore> prefs = std::make_shared<QtPreferencesStore>(dir.filePath("prefs.ini"));
  std::unique_ptr<state::Container> c;

  // The text is stored before the container exists, so the load finds it. Without one, whatever
  // the preferences already hold stays. Passing false for waitLoaded returns before the load has
  // had a chance to finish.
  void start(std::optional<std::string> stored = std::nullopt, bool waitLoaded = true) {
    if (stored) prefs->setString(LocalSettingsController::kKey, *stored);
    c = std::make_unique<state::Container>(
        std::vector<state::Override>{state::overrideWithValue(preferencesProvider, prefs)});
    // This first read is what sets the load going; the wait below would otherwise have nothing to
    // wait for.
    c->read(localSettingsStateProvider);
    if (waitLoaded) fakes::processEventsUntil([&] { return settings().loaded() != nullptr; });
  }
  const LocalSettingsState& settings() { return c->read(localSettingsStateProvider); }
  LocalSettingsController& ctl() { return c->notifier(localSettingsStateProvider); }
  Json stored() { return Json::parse(*prefs->getString(LocalSettingsController::kKey)); }
};

// Defaults are only published, not written: the key stays absent until a setting is changed.
TEST_F(SettingsFixture, FirstStartGivesDefaultsAndStoresNothing) {
  start();
  ASSERT_TRUE(settings().loaded());
  EXPECT_EQ(settings(), LocalSettingsState::defaults());
  EXPECT_FALSE(prefs->getString(LocalSettingsController::kKey));
}

TEST_F(SettingsFixture, LoadingIsDeferredSoLaterHoldersSeeTheChange) {
  prefs->setString(LocalSettingsController::kKey, R"({"runtimeType":"default"})");
  state::Container container({state::overrideWithValue(preferencesProvider, prefs)});
  // The first read must still show the unloaded state. Were loading done within it, a listener
  // added afterwards would miss the change and the count below would stay at 0.
  EXPECT_FALSE(container.read(localSettingsStateProvider).loaded());
  int changes = 0;
  auto sub = container.listen(localSettingsStateProvider, [&](auto&, auto&) { ++changes; });
  fakes::processEventsUntil([&] { return changes > 0; });
  EXPECT_EQ(changes, 1);
}

TEST_F(SettingsFixture, ReadsTheStoredVariants) {
  struct Case {
    const char* text;
    LocalSettingsState expected;
  };
  // Every value differs from the defaults, so a field that was skipped while reading would show.
  // The repeated "v1" has to come back twice.
  LocalSettingsStateInitialized full;
  full.blenderExecutablePath = "/opt/blender";
  full.blenderExecutableVersion = SemVer{4, 2, 1};
  full.sceneLocationPath = "/scenes";
  full.userDownloadedComposables = {"v1", "v1"};
  full.forceStripeLivemode = true;
  // Missing keys and a null list both read as defaults, so shorter stored texts still load.
  const Case cases[] = {
      {R"({"runtimeType":"default"})", LocalSettingsState::defaults()},
      {R"({"runtimeType":"default","user_downloaded_composables":null})", LocalSettingsState::defaults()},
      {R"({"initialized":true,"blender_executable_path":"/opt/blender","blender_executable_version":"4.2.1",)"
       R"("scene_location_path":"/scenes","user_downloaded_composables":["v1","v1"],"force_stripe_livemode":true,)"
       R"("runtimeType":"default"})",
       full},
  };
  for (const auto& cs : cases) {
    EXPECT_EQ(LocalSettingsState::fromJson(Json::parse(cs.text)), cs.expected) << cs.text;
  }
  // fromJson itself accepts the uninitialized variant; it is the loading of stored settings that
  // turns it away, as a later test shows.
  EXPECT_EQ(LocalSettingsState::fromJson(Json::parse(R"({"runtimeType":"uninitialized"})")).toString(),
            "LocalSettingsState.uninitialized(initialized: false)");
}

TEST_F(SettingsFixture, BadDiscriminatorsNameTheKeyAndType) {
  // A missing key is reported like a null value, so {} gives the message Invalid union type
  // "null"! with the quotes included.
  for (auto [text, shown] : {std::pair{R"({"runtimeType":"other"})", "\"other\""}, std::pair{R"({})", "\"null\""}}) {
    try {
      LocalSettingsState::fromJson(Json::parse(text));
      ADD_FAILURE() << text;
    } catch (const JsonReadError& e) {
      EXPECT_EQ(e.key(), "runtimeType");
      EXPECT_EQ(e.typeName(), "LocalSettingsState");
      EXPECT_EQ(e.message(), std::string("Invalid union type ") + shown + "!");
    }
  }
}

TEST_F(SettingsFixture, WritesSevenKeysInOrderWithNulls) {
  start();
  // Sets a value that is already null, yet the full text is written. As the first start stores
  // nothing, this is the first write, and every key must appear in this order.
  launch(ctl().setSceneDefaultLocation(std::nullopt));
  EXPECT_EQ(stored().dump(),
            R"({"initialized":true,"blender_executable_path":null,"blender_executable_version":null,)"
            R"("scene_location_path":null,"user_downloaded_composables":[],"force_stripe_livemode":false,)"
            R"("runtimeType":"default"})");
  launch(ctl().setBlenderExecutable("/b", SemVer{4, 4, 0}));
  // Adding the same id twice keeps both entries: the list does not drop duplicates.
  launch(ctl().addUserDownloadedComposable("v1"));
  launch(ctl().addUserDownloadedComposable("v1"));
  launch(ctl().setForceStripeLivemode(true));
  EXPECT_EQ(stored()["blender_executable_version"], "4.4.0");
  EXPECT_EQ(stored()["user_downloaded_composables"], Json::parse(R"(["v1","v1"])"));
  EXPECT_EQ(stored()["force_stripe_livemode"], true);
  // What was written reads back as the published state.
  EXPECT_EQ(LocalSettingsState::fromJson(stored()), settings());
}

TEST_F(SettingsFixture, UnreadableStoredTextIsKeptAsideAndDefaultsLoad) {
  // The first two parse as JSON but hold a wrong field: "4.4" lacks its third number, and "yes" is
  // not a boolean. Then come text that isn't JSON, an unknown type, and forms of the uninitialized
  // variant.
  for (const char* bad :
       {R"({"runtimeType":"default","blender_executable_version":"4.4"})",
        R"({"runtimeType":"default","force_stripe_livemode":"yes"})", "not json", R"({"runtimeType":"nope"})",
        // Holds no settings: kept, it would refuse every change on every run.
        R"({"runtimeType":"uninitialized"})", R"({"initialized":false,"runtimeType":"uninitialized"})",
        R"({"initialized":true,"runtimeType":"uninitialized"})"}) {
    // The rounds share one reporter, so it is emptied to make the count of 1 below belong to this
    // text alone. start() then overwrites the good text the previous round stored.
    crashes->captured.clear();
    crashes->breadcrumbs.clear();
    start(std::string(bad));
    ASSERT_TRUE(settings().loaded()) << bad;
    EXPECT_EQ(settings(), LocalSettingsState::defaults());
    // The backup holds the exact text, and each round replaces the one before it.
    EXPECT_EQ(prefs->getString(LocalSettingsController::kBackupKey), std::string(bad));
    EXPECT_EQ(crashes->captured.size(), 1u);
    // Settings work again: a change stores a fresh text.
    launch(ctl().setForceStripeLivemode(true));
    EXPECT_EQ(stored()["force_stripe_livemode"], true);
  }
}

TEST_F(SettingsFixture, ChangeBeforeLoadingFailsUnhandled) {
  // The stored value is true and the change tries false, so a change that slipped through would be
  // seen in the store or after loading.
  start(R"({"runtimeType":"default","force_stripe_livemode":true})", false);
  ASSERT_FALSE(settings().loaded());
  // The change fails inside the launched task, so the error arrives at the crash reporter and not
  // at this caller.
  launch(ctl().setForceStripeLivemode(false), "set");
  ASSERT_EQ(crashes->captured.size(), 1u);
  EXPECT_EQ(crashes->captured[0].message, "unhandled LocalSettingsState.uninitialized(initialized: false)");
  // Nothing was written, and the stored settings load as they were.
  EXPECT_EQ(stored()["force_stripe_livemode"], true);
  // The refused change must not stop the load that was already waiting; running events lets it
  // finish.
  fakes::processEventsUntil([&] { return settings().loaded() != nullptr; });
  ASSERT_TRUE(settings().loaded());
  EXPECT_TRUE(settings().loaded()->forceStripeLivemode);
}

}  // namespace
