/*
 * Tests choosing the default scene location, first through the dialog with a fake folder picker,
 * then through the real picker over a window. The fixture starts from the location /chosen; each
 * case gives the dialog one answer and then compares the state holder, the model behind the screen
 * and the number of picker calls. The later tests start pickFolder as a coroutine that writes its
 * outcome into a local variable. Dialogs and coroutines move on only while events are processed,
 * so the steps wait for a condition before they act or compare.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include "app/main.h"
#include "app/platform/folder_picker.h"
#include "app/platform/preferences_store.h"
#include "app/setup.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/engine_container.h"
#include "app/state/platform/folder_picker_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/ui/scene_location/scene_location_model.h"
#include "app/utils/async.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_platform.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/screen_view.h"

using namespace vorlane;

namespace {

// Searches depth first through the visual children and gives the first match, hidden or not, so
// callers that need a visible item check that themselves.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = findItem(child, name)) return found;
  }
  return nullptr;
}

enum class Answer { Manual, Auto, ClickOutside, Escape };

// If pickedPath is true, picked must hold a folder, because the test dereferences it to get the
// expected path.
struct Case {
  const char* name;
  Answer answer;
  std::optional<QString> picked;  // what the folder picker answers
  SceneLocationState::Kind kind;
  bool pickedPath;  // the location is the picked folder, else the automatic one or the one before
  int pickerCalls;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Case; failures
// then show the case name instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The settings tab's entry in a real view: the dialog opens over it and the answer reaches the
// holder; a picked folder becomes the location, every way of closing without an answer keeps it.
struct SceneLocationDialogFlow : ::testing::TestWithParam<Case> {
  // Declared first because autoFolder is built from it, and destroyed last, so the folder with the
  // preferences file outlives the container.
  QTemporaryDir dir;
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<fakes::FakeFolderPicker> picker = std::make_shared<fakes::FakeFolderPicker>();
  QString autoFolder = dir.filePath("Scenes");
  std::unique_ptr<state::Container> c;
  std::unique_ptr<QQuickView> view;

  void SetUp() override {
    // Preferences go to a file in the temporary folder, away from the user's own, and the picker
    // is shared with the container so that the test can set its answer and read its count.
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(preferencesProvider, std::make_shared<QtPreferencesStore>(dir.filePath("p.ini"))),
        state::overrideWithValue(folderPickerProvider, picker), fakes::folderAt(scenesFolderProvider, autoFolder)});
    c->read(localSettingsStateProvider);
    c->read(sceneLocationControllerProvider);
    // The first state must have loaded before a location is set on top of it.
    ASSERT_TRUE(fakes::processEventsUntil([&] { return location().kind != SceneLocationState::Kind::uninitialized; }));
    // A starting location that differs from both the automatic and the picked folder, so each
    // outcome can be told apart by its path.
    launch(c->notifier(sceneLocationControllerProvider).setSceneDefaultLocation("/chosen"));

    view = std::make_unique<QQuickView>();
    // The container and the engine setup come before setSource, since loading the source creates
    // the QML objects that use them.
    EngineContainer::attach(*view->engine(), *c);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(900, 600);
    view->setSource(
        QUrl::fromLocalFile(QStringLiteral(VORLANE_TEST_DATA_DIR "/scene_location/scene_location_entry.qml")));
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->show();
    view->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  // The view goes first, while the container its engine is attached to still exists.
  void TearDown() override { view.reset(); }
  const SceneLocationState& location() { return c->read(sceneLocationControllerProvider); }
  // Starts at the window's content item and not at the root object, so items placed beside the
  // root are found as well.
  QQuickItem* dialogItem(const char* name) { return findItem(view->contentItem(), name); }
  void click(QPointF scenePoint) { QTest::mouseClick(view.get(), Qt::LeftButton, {}, scenePoint.toPoint()); }
  void clickButton(const char* name) {
    QQuickItem* button = dialogItem(name);
    ASSERT_TRUE(button);
    click(button->mapToScene(QPointF(button->width() / 2, button->height() / 2)));
  }
};

TEST_P(SceneLocationDialogFlow, AnswerReachesTheHolder) {
  const Case& t = GetParam();
  picker->answer = t.picked;
  auto* model = view->rootObject()->findChild<SceneLocationModel*>("sceneLocation");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->state().path, "/chosen");
  EXPECT_TRUE(model->state().userSelected);

  QMetaObject::invokeMethod(view->rootObject(), "chooseLocation");
  // Waits for a real width too, because the click is aimed at the centre worked out from the
  // button's size.
  ASSERT_TRUE(fakes::processEventsUntil([&] {
    QQuickItem* button = dialogItem("autoButton");
    return button && button->isVisible() && button->width() > 0;
  }));
  // Opening the dialog alone must not bring up the picker.
  EXPECT_EQ(picker->calls, 0);

  switch (t.answer) {
    case Answer::Manual:
      clickButton("manualButton");
      break;
    case Answer::Auto:
      clickButton("autoButton");
      break;
    case Answer::ClickOutside:
      // A point near the top left corner of the 900 by 600 view, away from the dialog.
      click(QPointF(5, 5));
      break;
    case Answer::Escape:
      QTest::keyClick(view.get(), Qt::Key_Escape);
      break;
  }
  // The dialog is gone once its answer has been handled.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !dialogItem("autoButton"); }));
  // For the answers that keep /chosen the kind is userSelected from the start, so this wait is met
  // at once; only the wait for the dialog to vanish holds the checks back.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return location().kind == t.kind; }));

  // The picked folder wins, then the automatic one, then the start: ManualWithAFolder expects
  // /picked/folder, Auto the temporary Scenes folder, and ManualThenCancel /chosen.
  const std::string expected = t.pickedPath                                ? t.picked->toStdString()
                               : t.kind == SceneLocationState::Kind::auto_ ? autoFolder.toStdString()
                                                                           : std::string("/chosen");
  EXPECT_EQ(location().defaultSceneLocationPath, expected);
  EXPECT_EQ(model->state().path.toStdString(), expected);
  EXPECT_EQ(picker->calls, t.pickerCalls);
  EXPECT_TRUE(crashes->captured.empty());
}

// A cancelled pick still counts one call but leaves the location alone; the other answers without
// a folder do not reach the picker.
const Case kCases[] = {
    {"ManualWithAFolder", Answer::Manual, QStringLiteral("/picked/folder"), SceneLocationState::Kind::userSelected,
     true, 1},
    {"ManualThenCancel", Answer::Manual, std::nullopt, SceneLocationState::Kind::userSelected, false, 1},
    {"Auto", Answer::Auto, std::nullopt, SceneLocationState::Kind::auto_, false, 0},
    {"ClickOutside", Answer::ClickOutside, std::nullopt, SceneLocationState::Kind::userSelected, false, 0},
    {"Escape", Answer::Escape, std::nullopt, SceneLocationState::Kind::userSelected, false, 0},
};
// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Answers, SceneLocationDialogFlow, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The entry screen shown, for the real folder picker to open over.
void showSceneLocationEntry(QQuickView& view) {
  // Attaches no container, unlike the fixture. The assertions leave only this function, which is
  // why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  prepareEngine(*view.engine());
  view.setSource(QUrl::fromLocalFile(QStringLiteral(VORLANE_TEST_DATA_DIR "/scene_location/scene_location_entry.qml")));
  view.resize(900, 600);
  view.show();
  view.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
}

// Qt's own folder dialog: a popup of the window, not an item.
QObject* shownFolderDialog(QQuickWindow& window) {
  // Matches by class name, as the type is private to Qt, and skips dialogs that are not visible,
  // such as one closed by an earlier pick.
  for (QObject* o : window.findChildren<QObject*>()) {
    if (o->inherits("QQuickFolderDialogImpl") && o->property("visible").toBool()) {
      return o;
    }
  }
  return nullptr;
}

// The real folder picker opens over the view, at home when it has no folder to start in, and
// cancelling it gives no folder.
TEST(QtFolderPickerInAView, CancelGivesNoFolder) {
  auto crashes = fakes::FakeCrashReporter::install();
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showSceneLocationEntry(view));
  QtFolderPicker picker(view.engine(), &view);
  // The outer optional tells whether the pick has finished, the inner one whether it gave a
  // folder; a cancelled pick is a set outer around an empty inner.
  std::optional<std::optional<QString>> result;
  // The pointers are parameters and not captures: the lambda object is gone after this statement,
  // while parameters live on in the coroutine. The picker and the result must outlast the pick.
  launch([](QtFolderPicker* p, std::optional<std::optional<QString>>* out) -> QCoro::Task<> {
    *out = co_await p->pickFolder(QStringLiteral("Set Default Scene Location"), QString());
  }(&picker, &result));
  // A captured crash ends the wait too, so the next line can print its message instead of the test
  // timing out.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return shownFolderDialog(view) || !crashes->captured.empty(); }));
  ASSERT_TRUE(crashes->captured.empty()) << crashes->captured[0].message;
  // Canonical paths resolve links, so two spellings of the same folder compare equal.
  EXPECT_EQ(QDir(shownFolderDialog(view)->property("currentFolder").toUrl().toLocalFile()).canonicalPath(),
            QDir::home().canonicalPath());
  QTest::keyClick(&view, Qt::Key_Escape);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
  EXPECT_TRUE(crashes->captured.empty());
}

// Finds a button of Qt's dialog by its exact text, so it depends on the untranslated label. A
// hidden button is passed over, though its children are still searched.
QQuickItem* buttonReading(QQuickItem* root, const QString& text) {
  if (!root) return nullptr;
  if (root->inherits("QQuickAbstractButton") && root->isVisible() && root->property("text").toString() == text)
    return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = buttonReading(child, text)) return found;
  }
  return nullptr;
}

// The real picker opens where scenes are kept, not in the working folder; inside an empty folder
// "Open" chooses that folder; the next pick opens in the folder chosen last.
TEST(QtFolderPickerInAView, StartsWhereAskedChoosesAnEmptyFolderAndRemembersIt) {
  auto crashes = fakes::FakeCrashReporter::install();
  QTemporaryDir dir;
  // Scenes gets a subfolder while Exports stays empty, which is the case the second pick needs.
  ASSERT_TRUE(QDir().mkpath(dir.filePath("Scenes/Harbour Light")));
  ASSERT_TRUE(QDir().mkpath(dir.filePath("Exports")));
  const QString scenes = QDir(dir.filePath("Scenes")).canonicalPath();
  const QString exports = QDir(dir.filePath("Exports")).canonicalPath();
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showSceneLocationEntry(view));
  QtFolderPicker picker(view.engine(), &view);
  std::optional<std::optional<QString>> result;
  // Clears the last outcome first, or the wait for a result would be met by the previous pick. The
  // start folder is taken by value, so the coroutine owns its copy.
  const auto pick = [&](QString start) {
    result.reset();
    launch([](QtFolderPicker* p, QString start, std::optional<std::optional<QString>>* out) -> QCoro::Task<> {
      *out = co_await p->pickFolder(QStringLiteral("Choose a location to export capture files."), start);
    }(&picker, start, &result));
  };
  // Empty while no dialog is visible, so a wait can tell not shown from shown in the wrong folder.
  const auto shownFolder = [&] {
    QObject* d = shownFolderDialog(view);
    return d ? QDir(d->property("currentFolder").toUrl().toLocalFile()).canonicalPath() : QString();
  };

  pick(scenes);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return shownFolder() == scenes || !crashes->captured.empty(); }))
      << shownFolder().toStdString();
  ASSERT_TRUE(crashes->captured.empty()) << crashes->captured[0].message;
  // Cancelling here also shows that an abandoned pick is not remembered: the next one still opens
  // in the folder it is given.
  QTest::keyClick(&view, Qt::Key_Escape);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return result.has_value(); }));

  // In the empty folder, Open is active and chooses it.
  pick(exports);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return shownFolder() == exports; })) << shownFolder().toStdString();
  QQuickItem* open = nullptr;
  // Looks for the button again on each round, since it may not exist yet or may still be disabled.
  ASSERT_TRUE(fakes::processEventsUntil([&] {
    open = buttonReading(view.contentItem(), QStringLiteral("Open"));
    return open && open->isEnabled();
  }));
  fakes::shootView(&view, QStringLiteral("folder_picker_empty_folder"));
  fakes::clickCentre(&view, open);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return result.has_value(); }));
  // Must hold a folder, as the next line dereferences both levels.
  ASSERT_TRUE(*result);
  EXPECT_EQ(QDir(**result).canonicalPath(), QDir(exports).canonicalPath());

  // The next pick opens in the folder chosen, whatever start it is given.
  pick(scenes);
  // Waits for just some folder to be shown and compares afterwards, so a wrong one is reported by
  // the comparison and not as a timeout.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !shownFolder().isEmpty(); }));
  EXPECT_EQ(QDir(shownFolder()).canonicalPath(), QDir(exports).canonicalPath());
  QTest::keyClick(&view, Qt::Key_Escape);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
  EXPECT_TRUE(crashes->captured.empty());
}

}  // namespace
