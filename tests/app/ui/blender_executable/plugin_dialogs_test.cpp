/*
 * Drives the add-on dialogs and the path dialog by mouse in a real Qt Quick window and checks what
 * they show, copy and store. The fixture builds a state container over a scripted Blender, a local
 * repository and a scripted file picker, then loads a QML entry page whose functions open the
 * dialogs. Tests reach controls through the visible item tree by object name, and steer the
 * scripted Blender by creating or removing marker files. Results arrive through the event loop, so
 * a test waits for a visible change before its next step.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "app/main.h"
#include "app/platform/file_picker.h"
#include "app/setup.h"
#include "app/state/engine_container.h"
#include "app/state/platform/file_picker_provider.h"
#include "app/ui/blender_executable/plugin_dialog_model.h"
#include "tests/app/state/blender_executable/blender_fixture.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_view.h"
#include "tests/support/service_config_fixture.h"

using namespace vorlane;

namespace {

// Picks `answer` (nothing unless set).
class PickNothing final : public FilePicker {
 public:
  // An unset answer comes back as nullopt, which stands for the user cancelling the picker. The
  // count lets a test tell a cancelled pick from a picker that was not asked.
  QCoro::Task<std::optional<QString>> pickFile(QString, QStringList) override {
    ++calls;
    co_return std::optional<QString>(answer);
  }
  int calls = 0;
  std::optional<QString> answer;
};

// Depth-first over visual children, returning the first match. A hidden item of that name is
// passed over and the search goes on, so a null result means absent or not visible; tests use this
// to assert that a control is not offered.
QQuickItem* findNamed(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name && root->isVisible()) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = findNamed(child, name)) return found;
  }
  return nullptr;
}

// The whole text must match, not a part of it. Items without a text property read as an empty
// string, so searching for an empty text would match almost anything visible.
bool showsText(QQuickItem* root, const QString& text) {
  if (!root) return false;
  if (root->isVisible() && root->property("text").toString() == text) return true;
  for (QQuickItem* child : root->childItems()) {
    if (showsText(child, text)) return true;
  }
  return false;
}

// The four add-on dialogs and the Set Blender Path dialog in a real view, against a stand-in
// Blender and the fake cloud's repository.
struct PluginDialogs : ::testing::Test, fakes::ScreenView {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  fakes::BlenderMachine m;
  fake_cloud::FakeCloud cloud;
  std::shared_ptr<PickNothing> picker = std::make_shared<PickNothing>();
  // Declared after the machine, cloud and picker its overrides draw on, so it is destroyed before
  // them.
  std::unique_ptr<state::Container> c;

  void SetUp() override {
    ASSERT_TRUE(cloud.start());
    // Installs wait while "hang" exists, then succeed when "succeed" exists.
    m.blender(m.bin + "/blender", "Blender 4.4.3", "Vorlane Link (1, 1, 0)",
              "[ \"$2\" = --python-expr ] && case \"$3\" in *package_install*) while [ -f '" + file("hang") +
                  "' ]; do sleep 0.05; done; [ -f '" + file("succeed") +
                  "' ] && echo 'STATUS Installed \"vorlane_link\"' || echo \"Error: package not found in the "
                  "repository at $HOME/repo\";; esac");
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(preferencesProvider, std::make_shared<QtPreferencesStore>(m.prefsFile)),
        state::overrideWithValue(blenderSearchRootsProvider, m.roots()),
        state::overrideWithValue(blenderRunLimitsProvider, m.limits),
        state::overrideWithValue(serviceConfigProvider, fakes::servicesAt(cloud.baseUrl())),
        state::overrideWithValue(filePickerProvider, std::shared_ptr<FilePicker>(picker))});
    fakes::startBlenderHolders(*c);
    // Blender must be found before the window loads, otherwise the dialogs could open while the
    // search is still running and show another state than the tests expect.
    ASSERT_TRUE(fakes::waitForExecutable(*c));

    view = std::make_unique<QQuickView>();
    // The container is attached and the engine prepared before setSource, because loading a local
    // file creates its QML objects at once and their bindings read the state right away.
    EngineContainer::attach(*view->engine(), *c);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(1000, 640);
    view->setSource(
        QUrl::fromLocalFile(QStringLiteral(VORLANE_TEST_DATA_DIR "/blender_executable/plugin_dialogs_entry.qml")));
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->show();
    // Mouse events are sent to this window, so it has to be on screen before a test clicks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  void TearDown() override {
    // A test that stops early may leave its install waiting in the script's loop; removing the
    // marker lets that process end.
    QFile::remove(QString::fromStdString(file("hang")));
    // The view is inherited, so left alone it would outlive the container its engine is attached
    // to. Dropping it here also puts QML teardown ahead of the crash check below.
    view.reset();
    EXPECT_TRUE(crashes->captured.empty());
  }
  std::string file(const char* name) const { return m.dir.filePath(name).toStdString(); }
  // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
  // the statement. The script looks only at whether the file exists.
  void touch(const char* name) { QFile(QString::fromStdString(file(name))).open(QIODevice::WriteOnly); }

  QQuickItem* item(const char* name) { return findNamed(view->contentItem(), name); }
  bool open(const char* name, const char* dialogName) {
    // An untyped QML function parameter is a QVariant to the meta-object system, so the name has
    // to be wrapped for the call to find the function.
    QMetaObject::invokeMethod(view->rootObject(), "openDialog", Q_ARG(QVariant, QString::fromLatin1(name)));
    return fakes::processEventsUntil([&] {
      QQuickItem* button = item("dismissButton");
      return item(dialogName) || (button && button->width() > 0);
    });
  }
  bool dialogShown() { return item("dismissButton") != nullptr; }
  // A failed ASSERT here leaves this helper, not the calling test, which carries on with the
  // failure recorded.
  void click(const char* name) {
    QQuickItem* button = item(name);
    ASSERT_TRUE(button) << name;
    fakes::clickCentre(view.get(), button);
  }
  // Empty when no action button is visible, so waiting for a label also waits for the button.
  QString actionLabel() { return item("actionButton") ? item("actionButton")->property("text").toString() : QString(); }
  // The model of the dialog on show: one that fades out after its close still exists a while.
  PluginDialogModel* shownModel() {
    // Here m is a dialog model and hides the fixture's machine of the same name. The model's
    // QObject parent is taken as its dialog, whose visible and closing properties decide.
    for (PluginDialogModel* m : view->contentItem()->findChildren<PluginDialogModel*>()) {
      const QObject* dialog = m->parent();
      if (dialog && dialog->property("visible").toBool() && !dialog->property("closing").toBool()) return m;
    }
    return nullptr;
  }
  void closeByClickOutside() {
    // The point (4, 4) is in the corner of the 1000 by 640 window, away from the dialog.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(fakes::processEventsUntil([&] { return !dialogShown(); }));
  }
};

TEST_F(PluginDialogs, EachDialogIdle) {
  struct Row {
    const char* name;
    const char* shot;
    const char* title;
    const char* action;
  };
  const Row rows[] = {
      {"installLink", "install_link_plugin_dialog_idle", "Blender Extension Required", "Auto Install"},
      {"updateLink", "update_link_plugin_dialog_idle", "Link Extension Outdated", "Auto Update"},
      {"installAssetPrep", "install_asset_prep_plugin_dialog_idle", "Blender Extension Required", "Auto Install"},
      {"updateAssetPrep", "update_asset_prep_plugin_dialog_idle", "Asset Preparation Extension Outdated",
       "Auto Update"},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(open(r.name, "")) << r.name;
    EXPECT_TRUE(showsText(view->contentItem(), QString::fromLatin1(r.title))) << r.name;
    EXPECT_EQ(actionLabel(), QString::fromLatin1(r.action)) << r.name;
    EXPECT_FALSE(item("copyErrorButton"));
    shot(QString::fromLatin1(r.shot));
    click("dismissButton");
    ASSERT_TRUE(fakes::processEventsUntil([&] { return !dialogShown(); })) << r.name;
  }
}

TEST_F(PluginDialogs, InstallingThenErrorThenRetrySucceeds) {
  // The marker has to exist before the click, or the install could fail before "Installing..." is
  // seen.
  touch("hang");
  ASSERT_TRUE(open("installLink", ""));
  click("actionButton");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return actionLabel() == "Installing..."; }));
  // While installing, neither "Dismiss" nor pressing the action again does anything.
  click("dismissButton");
  click("actionButton");
  settle();
  EXPECT_TRUE(dialogShown());
  shot("install_link_plugin_dialog_installing");

  // Releases the waiting script. "succeed" does not exist yet, so this install ends in the error
  // branch.
  QFile::remove(QString::fromStdString(file("hang")));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return actionLabel() == "Error"; }));
  ASSERT_TRUE(item("copyErrorButton"));
  shot("install_link_plugin_dialog_error");
  // What is copied travels further than the screen: redacted.
  click("copyErrorButton");
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("Error: package not found in the repository at ~/repo"))
      << QGuiApplication::clipboard()->text().toStdString();
  EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QDir::homePath()));

  // A retry that succeeds closes the dialog; the add-on state was refreshed first.
  touch("succeed");
  click("actionButton");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !dialogShown(); }));
  // Read without waiting, so the refresh must be complete by the time the dialog is gone. The
  // scripted Blender still reports 1.1.0 after installing, hence outdated.
  EXPECT_EQ(c->read(vorlaneLinkPluginControllerProvider), VorlaneLinkState::outdated({1, 1, 0}));
}

// A Blender outside the range cannot take the add-ons: each dialog says so instead of its steps and
// offers to choose another Blender; a file that is not Blender is named, a good one leads back.
TEST_F(PluginDialogs, ABlenderOutsideTheRangeIsNamedWithTheWayOut) {
  const QString old = m.blender(m.dir.filePath("old/blender"), "Blender 3.4.1", "Vorlane Link (1, 1, 0)");
  // Setting the path returns nullopt even though the version is refused: an old Blender is still a
  // Blender, and the dialogs report the range.
  ASSERT_EQ(fakes::runTask(c->notifier(blenderExecutableControllerProvider).setExecutablePath(old)), std::nullopt);
  // The lower bound is inclusive and the upper exclusive: 3.4.1 is refused, 4.4.3 accepted, 4.5.0
  // refused.
  const QString reason =
      "Found Blender 3.4.1 at " + old + ". Blender version must be greater than or equal to 4.4.3 and less than 4.5.0";
  struct Row {
    const char* name;
    const char* shot;
  };
  const Row rows[] = {{"installLink", "install_link_plugin_dialog_blender_out_of_range"},
                      {"installAssetPrep", "install_asset_prep_plugin_dialog_blender_out_of_range"},
                      {"updateLink", "update_link_plugin_dialog_blender_out_of_range"}};
  for (const Row& r : rows) {
    ASSERT_TRUE(open(r.name, "")) << r.name;
    ASSERT_TRUE(item("blenderProblemText")) << r.name;
    EXPECT_EQ(item("blenderProblemText")->property("text").toString(), reason) << r.name;
    EXPECT_TRUE(item("setBlenderPathButton")) << r.name;
    EXPECT_FALSE(item("actionButton")) << r.name;
    EXPECT_FALSE(item("copyAddressButton")) << r.name;
    shot(QString::fromLatin1(r.shot));
    closeByClickOutside();
  }

  // The install dialog stays while another Blender is chosen over it.
  ASSERT_TRUE(open("installLink", ""));
  const auto choose = [&](const QString& path) {
    // Set before the clicks, since the picker reads its answer when it is asked.
    picker->answer = path;
    click("setBlenderPathButton");
    // A button can exist before layout gives it a size, and the click aims at its centre, so wait
    // for a width.
    ASSERT_TRUE(fakes::processEventsUntil([&] { return item("manualButton") && item("manualButton")->width() > 0; }));
    click("manualButton");
  };
  choose(QStringLiteral("/usr/bin/ls"));
  ASSERT_TRUE(fakes::processEventsUntil(
      [&] { return showsText(view->contentItem(), "/usr/bin/ls is not Blender: it reports no Blender version."); }));
  EXPECT_TRUE(showsText(view->contentItem(), "Set Blender Path"));
  // The rejected file also changes the install dialog beneath: its out-of-range text gives way to
  // the one for no Blender.
  ASSERT_TRUE(fakes::processEventsUntil([&] {
    return item("blenderProblemText") &&
           item("blenderProblemText")->property("text").toString().startsWith("No Blender was found. ");
  }));
  shot("install_link_plugin_dialog_not_blender_picked");

  choose(m.bin + "/blender");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return actionLabel() == "Auto Install"; }));
  EXPECT_FALSE(item("blenderProblemText"));
  EXPECT_TRUE(item("copyAddressButton"));
}

TEST_F(PluginDialogs, ReopeningAfterAnErrorStartsIdleWithTheFallbackText) {
  ASSERT_TRUE(open("installLink", ""));
  // No marker files exist here, so the install fails without waiting.
  click("actionButton");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return actionLabel() == "Error"; }));
  click("dismissButton");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !dialogShown(); }));
  settle();

  ASSERT_TRUE(open("installLink", ""));
  EXPECT_EQ(actionLabel(), "Auto Install");
  auto* model = shownModel();
  ASSERT_TRUE(model);
  // The earlier install's own error must not carry over: a new model starts with the fallback
  // text, which names its add-on.
  EXPECT_EQ(model->errorText(), "Failed to install Vorlane Link extension. Please contact support.");
  closeByClickOutside();
  ASSERT_TRUE(open("installAssetPrep", ""));
  model = shownModel();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->errorText(), "Failed to install Vorlane Asset Preparation extension. Please contact support.");
}

TEST_F(PluginDialogs, AddressButtonCopiesTheRepositoryAddress) {
  ASSERT_TRUE(open("installAssetPrep", ""));
  click("copyAddressButton");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), cloud.baseUrl().toString());
  EXPECT_FALSE(QGuiApplication::clipboard()->text().endsWith("/index.json"));
  EXPECT_TRUE(fakes::processEventsUntil([&] { return showsText(view->contentItem(), "URL Copied to Clipboard"); }));
}

TEST_F(PluginDialogs, SetBlenderPathClickOutsideSearchesAndClearsTheChoice) {
  const QString chosen = m.blender(m.dir.filePath("chosen/blender"), "Blender 4.4.4");
  fakes::runTask(c->notifier(blenderExecutableControllerProvider).setExecutablePath(chosen));
  // Wait until the choice is stored, so that its absence further down proves it was cleared.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return m.stored().blenderExecutablePath.has_value(); }));

  QMetaObject::invokeMethod(view->rootObject(), "chooseBlenderPath");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return item("autoButton") && item("autoButton")->width() > 0; }));
  shot("set_blender_path_dialog_idle");
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_TRUE(fakes::processEventsUntil(
      [&] { return c->read(blenderExecutableControllerProvider).is<blender_executable_state::Auto>(); }));
  // The state and the stored preference are waited for separately, as one can change before the
  // other.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !m.stored().blenderExecutablePath.has_value(); }));
  EXPECT_EQ(picker->calls, 0);

  // "Manual" asks for a file; cancelling it changes nothing.
  QMetaObject::invokeMethod(view->rootObject(), "chooseBlenderPath");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return item("manualButton") && item("manualButton")->width() > 0; }));
  // The picker's answer is unset in this test, so this pick is a cancel. The count going from 0 to
  // 1 shows that it was asked.
  click("manualButton");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return picker->calls == 1; }));
  EXPECT_TRUE(c->read(blenderExecutableControllerProvider).is<blender_executable_state::Auto>());
}

}  // namespace
