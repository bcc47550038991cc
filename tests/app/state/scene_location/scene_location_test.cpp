/*
 * Checks how the default folder for scenes is chosen, published and remembered: either the
 * automatic folder or one the user picked. The tests drive the location controller and compare its
 * state with the JSON that the local settings keep in the preferences. Calling start() again
 * replaces the container but keeps the preferences file and the picker, which is how a restart is
 * played.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/platform/folder_picker.h"
#include "app/platform/preferences_store.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/folder_picker_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/utils/async.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_platform.h"
#include "tests/support/folder_overrides.h"

using namespace vorlane;

namespace {

// The temporary folder is declared first because the preferences path and the automatic folder are
// built from it while the later members are initialised.
struct SceneFixture : ::testing::Test {
  QTemporaryDir dir;
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<QtPreferencesStore> prefs = std::make_shared<QtPreferencesStore>(dir.filePath("prefs.ini"));
  std::shared_ptr<fakes::FakeFolderPicker> picker = std::make_shared<fakes::FakeFolderPicker>();
  QString autoFolder = dir.filePath("Documents/Vorlane/Scenes");
  std::unique_ptr<state::Container> c;

  void start() {
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(preferencesProvider, prefs),
        state::overrideWithValue(folderPickerProvider, picker),
        fakes::folderAt(scenesFolderProvider, autoFolder),
    });
    // The same frame as the keep-alive watcher: settings first, then the location.
    c->read(localSettingsStateProvider);
    c->read(sceneLocationControllerProvider);
    // The location is not ready when first read, so events run until it leaves the uninitialized
    // kind.
    fakes::processEventsUntil([&] { return location().kind != SceneLocationState::Kind::uninitialized; });
  }
  const SceneLocationState& location() { return c->read(sceneLocationControllerProvider); }
  SceneLocationStateController& ctl() { return c->notifier(sceneLocationControllerProvider); }
  // Stands in for the dialog: true goes on to the folder picker, false takes the automatic folder,
  // and no value means the dialog was dismissed.
  SceneLocationDialog answer(std::optional<bool> a) {
    return [a]() -> QCoro::Task<std::optional<bool>> { co_return a; };
  }
  Json stored() { return Json::parse(*prefs->getString(LocalSettingsController::kKey)); }
};

TEST_F(SceneFixture, FirstStartIsTheAutomaticFolderWhichExists) {
  start();
  EXPECT_EQ(location(), (SceneLocationState{SceneLocationState::Kind::auto_, autoFolder.toStdString()}));
  EXPECT_TRUE(QDir(autoFolder).exists());
  EXPECT_EQ(location().toString(),
            "SceneLocationState.auto(defaultSceneLocationPath: " + autoFolder.toStdString() + ")");
}

// The folder "mine" is never created here, so the second start has to take the stored path as it
// is, without falling back to the automatic folder.
TEST_F(SceneFixture, ManualChoiceSurvivesARestartEvenIfTheFolderIsGone) {
  start();
  picker->answer = dir.filePath("mine");
  launch(ctl().selectSceneDefaultLocation(answer(true)));
  fakes::processEventsUntil([&] { return location().kind == SceneLocationState::Kind::userSelected; });
  EXPECT_EQ(location().defaultSceneLocationPath, dir.filePath("mine").toStdString());
  start();
  EXPECT_EQ(location(),
            (SceneLocationState{SceneLocationState::Kind::userSelected, dir.filePath("mine").toStdString()}));
}

TEST_F(SceneFixture, CancelledPickerAndDismissedDialogChangeNothing) {
  start();
  // The state is read right after launch() with no events run, so the change must be complete by
  // the time launch() returns.
  launch(ctl().setSceneDefaultLocation("/chosen"));
  const auto before = location();
  EXPECT_EQ(before.kind, SceneLocationState::Kind::userSelected);
  launch(ctl().selectSceneDefaultLocation(answer(true)));  // picker answers none
  EXPECT_EQ(picker->calls, 1);
  // The count stays at 1: a dismissed dialog ends before the picker is opened.
  launch(ctl().selectSceneDefaultLocation(answer(std::nullopt)));
  EXPECT_EQ(picker->calls, 1);
  EXPECT_EQ(location(), before);
  EXPECT_EQ(stored()["scene_location_path"], "/chosen");
}

// Starts from a chosen folder so that going back is a real change. The automatic path itself is
// not stored; null marks that choice.
TEST_F(SceneFixture, AutoStoresNullAndPublishesTheAutomaticFolder) {
  start();
  launch(ctl().setSceneDefaultLocation("/chosen"));
  launch(ctl().selectSceneDefaultLocation(answer(false)));
  EXPECT_EQ(location(), (SceneLocationState{SceneLocationState::Kind::auto_, autoFolder.toStdString()}));
  EXPECT_TRUE(stored()["scene_location_path"].is_null());
}

}  // namespace
