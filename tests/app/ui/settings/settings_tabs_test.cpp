#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "app/main.h"
#include "app/state/auth/auth_controller.h"
#include "app/state/blender_executable/vorlane_link_plugin/vorlane_link_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/engine_container.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/blender_search_provider.h"
#include "app/state/platform/clipboard_provider.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/state/storage/deps_storage_controller.h"
#include "app/state/storage/network_storage_controller.h"
#include "app/state/version/version_controller.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/ui/common/qml_module_types.h"
#include "app/ui/common/view_kit.h"
#include "app/ui/settings/dev_tab_model.h"
#include "app/ui/settings/settings_tab_model.h"
#include "app/utils/async.h"
#include "tests/app/state/blender_executable/blender_fixture.h"
#include "tests/support/account_fixture.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/fake_platform.h"
#include "tests/support/screen_view.h"
#include "tests/support/scripted_account.h"
#include "tests/support/test_files.h"
#include "tests/support/window_items.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// The two pages over the fake cloud, a real preferences file and a real dependencies folder.
struct SettingsScreens : ::testing::Test, fakes::ScreenView {
  fakes::AccountFixture f;
  QTemporaryDir deps;
  std::shared_ptr<fakes::FakeClipboard> clipboard = std::make_shared<fakes::FakeClipboard>();
  std::unique_ptr<state::Container> c;

  void SetUp() override { restart(); }
  void TearDown() override {
    view.reset();
    c.reset();
  }
  // A new run of the application over the same preferences and folders.
  void restart(std::vector<state::Override> extra = {}) {
    view.reset();
    c.reset();
    extra.push_back(state::overrideWithValue(packagenInfoStateProvider, PackageInfo{"Vorlane Hub", "1.4.0", "57"}));
    extra.push_back(state::overrideWithValue(clipboardProvider, std::shared_ptr<Clipboard>(clipboard)));
    extra.push_back(state::overrideWithValue(depsPathProvider, deps.path()));
    c = f.makeContainer(std::move(extra));
  }
  void show(const char* type, QSize size = {900, 620}) {
    view = std::make_unique<QQuickView>();
    EngineContainer::attach(*view->engine(), *c);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(QColor(0x12, 0x13, 0x16));
    setViewRoot(*view, "Vorlane.Settings", type);
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->resize(size);
    view->show();
    f.pump(60);
  }
  void signIn(bool superCreator = true) {
    f.cloud->updateRecord("creator", 1001, {{"is_supercreator", superCreator}});
    f.signIn(fakes::kAdaFirebaseUid);
    c->notifier(meProvider).login();
    ASSERT_TRUE(f.pumpUntil([&] {
      const auto* a = c->read(meProvider).authenticatedOrNull();
      return a && !a->isCache;
    }));
    f.pump(20);
  }
  QQuickItem* find(const QString& name, bool visibleOnly = true) {
    return fakes::findInWindow(view.get(), name, visibleOnly);
  }
  QString subtitleOf(const QString& row) {
    QQuickItem* item = find(row);
    return item ? item->property("subtitle").toString() : QString("<no row>");
  }
  void click(const QString& name) {
    QQuickItem* item = find(name);
    ASSERT_TRUE(item) << name.toStdString();
    QMetaObject::invokeMethod(item, "clicked");
    f.pump(10);
  }
  SettingsTabModel* settings() {
    return qobject_cast<SettingsTabModel*>(find("settingsView")->property("model").value<QObject*>());
  }
  DevTabModel* dev() { return qobject_cast<DevTabModel*>(find("devTab")->property("model").value<QObject*>()); }
  // The dialog's open transition has ended: no fade or scale is left between it and the window.
  bool settled(const QString& name) {
    for (QQuickItem* i = find(name); i; i = i->parentItem()) {
      if (i->opacity() < 1 || i->scale() != 1) return false;
    }
    return find(name) != nullptr;
  }
  void beforeShot() override { f.pump(30); }
  void writeDepsFile(const QString& name, qint64 bytes) {
    QDir().mkpath(QFileInfo(deps.filePath(name)).path());
    QFile file(deps.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(bytes));
  }
};

}  // namespace

TEST(StorageSizeText, MegabytesUpToAThousandThenGigabytesOfAThousand) {
  const std::vector<std::pair<double, const char*>> cases{
      {0, "0.00Mb"},    {999.5, "999.50Mb"}, {1000, "1000.00Mb"},  {1000.004, "1.00Gb"},
      {1536, "1.54Gb"}, {1024, "1.02Gb"},    {12345.6, "12.35Gb"}, {0.004, "0.00Mb"},
  };
  for (const auto& [mb, text] : cases) EXPECT_EQ(storageSizeText(mb).toStdString(), text) << mb;
}

TEST(StorageSizeText, RowAndDialogFollowTheHolderState) {
  struct Case {
    StorageState state;
    const char* subtitle;
    bool busy;
  };
  const std::vector<Case> cases{
      {StorageStateUninitialized{}, "-", true}, {StorageStateLoading{}, "-", true},
      {StorageStateClearing{}, "-", true},      {StorageStateLoaded{1536}, "1.54Gb", false},
      {StorageStateError{}, "-", false},  // a failed measure still offers "Delete"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(storageSubtitle(c.state).toStdString(), c.subtitle) << c.state.toString();
    EXPECT_EQ(storageBusy(c.state), c.busy) << c.state.toString();
  }
}

TEST_F(SettingsScreens, RowsShowTheHoldersAndAClearMeasuresAgain) {
  // A Blender of the test's own: the rows and the shot show what its search and probe found, not
  // this machine's Blender or how far its search had come.
  fakes::BlenderMachine m;
  m.blender(m.bin + "/blender", "Blender 4.4.3", "Vorlane Link (1, 1, 0)");
  restart({state::overrideWithValue(blenderSearchRootsProvider, m.roots()),
           state::overrideWithValue(blenderRunLimitsProvider, m.limits)});
  writeDepsFile("versions/a.bin", 3 * 1048576);
  writeDepsFile("b.bin", 1048576 / 2);
  show("SettingsTab");
  ASSERT_TRUE(f.pumpUntil([&] { return subtitleOf("depsStorageRow") == "3.50Mb"; }))
      << subtitleOf("depsStorageRow").toStdString();
  EXPECT_EQ(subtitleOf("hubVersionRow"), "1.4.0 (57)");
  EXPECT_TRUE(f.pumpUntil([&] { return subtitleOf("networkStorageRow").endsWith("Mb"); }));
  EXPECT_TRUE(f.pumpUntil([&] {
    const auto settled = [](const auto& plugin) {
      return !plugin.template is<plugin_state::Uninitialized>() && !plugin.template is<plugin_state::Loading>();
    };
    return !c->read(blenderExecutableControllerProvider).isUninitialized() &&
           settled(c->read(vorlaneLinkPluginControllerProvider)) &&
           settled(c->read(vorlaneAssetPrepPluginControllerProvider));
  }));
  EXPECT_EQ(subtitleOf("blenderExecutableRow").toStdString(), (m.bin + "/blender").toStdString());
  shot("settings_idle");

  click("depsStorageRow");
  QQuickItem* dialog = find("depsStorageDialog");
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(f.pumpUntil([&] { return settled("depsStorageDialog"); }));
  EXPECT_TRUE(find("deleteButton"));
  EXPECT_TRUE(find("cancelButton"));
  EXPECT_EQ(find("storageDialogText")->property("text").toString(),
            "This cache contains files used to open scenes in Blender.");
  shot("settings_deps_dialog_idle");

  // The holder clears, then measures again; the row is busy meanwhile. A clear this small may end
  // before the click returns, so what it went through is recorded, not caught in passing.
  SettingsTabModel* model = settings();
  std::vector<std::string> states;
  std::vector<bool> busy;
  const state::Subscription sub = c->listen(
      depsStorageControllerProvider, [&](const auto&, const StorageState& s) { states.push_back(s.toString()); });
  QObject scope;
  QObject::connect(model, &SettingsTabModel::stateChanged, &scope, [&] { busy.push_back(model->state().depsBusy); });
  QMetaObject::invokeMethod(find("deleteButton"), "clicked");
  ASSERT_TRUE(f.pumpUntil([&] { return !find("depsStorageDialog"); })) << "the dialog closes when clearing ends";
  EXPECT_TRUE(f.pumpUntil([&] { return subtitleOf("depsStorageRow") == "0.00Mb"; }))
      << subtitleOf("depsStorageRow").toStdString();
  EXPECT_EQ(states, (std::vector<std::string>{StorageState(StorageStateClearing{}).toString(),
                                              StorageState(StorageStateLoading{}).toString(),
                                              StorageState(StorageStateLoaded{0}).toString()}));
  ASSERT_FALSE(busy.empty());
  EXPECT_TRUE(busy.front());
  EXPECT_FALSE(model->state().depsBusy);
  EXPECT_TRUE(QDir(deps.path()).exists()) << "the folder itself stays";
  EXPECT_TRUE(QDir(deps.path()).isEmpty());
}

// A folder of the dependencies that cannot be read leaves the size unknown: the row reads "-",
// not the size of the rest (nor "0.00Mb"), and "Delete" still empties the folder.
TEST_F(SettingsScreens, AnUnreadableDependencyFolderShowsTheSizeAsUnknown) {
  writeDepsFile("b.bin", 1048576);
  fakes::makeUnreadableFolder(deps.filePath("unpacked"));
  show("SettingsTab");
  ASSERT_TRUE(f.pumpUntil([&] { return c->read(depsStorageControllerProvider).is<StorageStateError>(); }));
  f.pump(10);
  EXPECT_EQ(subtitleOf("depsStorageRow"), "-");
  EXPECT_FALSE(settings()->state().depsBusy);
  shot("settings_deps_unknown");

  click("depsStorageRow");
  ASSERT_TRUE(f.pumpUntil([&] { return settled("depsStorageDialog"); }));
  QMetaObject::invokeMethod(find("deleteButton"), "clicked");
  ASSERT_TRUE(f.pumpUntil([&] { return !find("depsStorageDialog"); }));
  EXPECT_TRUE(f.pumpUntil([&] { return subtitleOf("depsStorageRow") == "0.00Mb"; }))
      << subtitleOf("depsStorageRow").toStdString();
}

TEST_F(SettingsScreens, CacheDialogsWhileBusy) {
  // Files to delete keep the folder's clear on its worker for a while.
  for (int i = 0; i < 200; ++i) writeDepsFile(QString("v%1/file.bin").arg(i), 1048576);
  show("SettingsTab");
  for (const char* storage : {"network", "deps"}) {
    const QString row = QString(storage) == "deps" ? "depsStorageRow" : "networkStorageRow";
    const QString name = QString(storage) + "StorageDialog";
    ASSERT_TRUE(f.pumpUntil([&] { return subtitleOf(row) != "-"; }));
    click(row);
    ASSERT_TRUE(find(name));
    ASSERT_TRUE(f.pumpUntil([&] { return settled(name); }));
    if (QString(storage) == "network") shot("settings_network_dialog_idle");
    click("cancelButton");
    ASSERT_TRUE(f.pumpUntil([&] { return !find(name); })) << "Cancel closes " << storage;
    click(row);
    ASSERT_TRUE(find(name));
    ASSERT_TRUE(f.pumpUntil([&] { return settled(name); })) << "the dialog has faded in before it is shot";
    f.pump(200);
    // A clear marks the holder busy: the ring and its text, no buttons; then the dialog closes.
    // The network store may be emptied without waiting, so only the folder is sure to be seen busy.
    const bool deps = QString(storage) == "deps";
    settings()->clearStorage(deps ? SettingsTabModel::Storage::Deps : SettingsTabModel::Storage::Network);
    const bool busy = deps ? settings()->state().depsBusy : settings()->state().networkBusy;
    if (deps) {
      ASSERT_TRUE(busy);
    }
    if (busy) {
      view->grabWindow();  // lays the dialog out before the holder settles
      EXPECT_FALSE(find("deleteButton")) << storage;
      EXPECT_FALSE(find("cancelButton")) << storage;
      EXPECT_TRUE(find("storageDialogRing")) << storage;
      EXPECT_EQ(find("storageDialogBusyText")->property("text").toString(),
                deps ? "Clearing Dependencies Cache..." : "Clearing Network Cache...");
      // Shot as late as the clear allows, so the ring has faded in; never once the dialog closes.
      QImage shot = view->grabWindow();
      auto stillBusy = [&] {
        QQuickItem* page = find(name);
        QObject* route = page ? page->property("route").value<QObject*>() : nullptr;
        return route && !route->property("closing").toBool() &&
               (deps ? settings()->state().depsBusy : settings()->state().networkBusy);
      };
      for (int i = 0; i < 30 && stillBusy(); ++i) {
        f.pump(10);
        if (stillBusy()) shot = view->grabWindow();
      }
      const QString folder = QStringLiteral(VORLANE_BINARY_DIR) + "/screenshots";
      QDir().mkpath(folder);
      shot.save(folder + "/settings_" + storage + "_dialog_busy.png");
    }
    ASSERT_TRUE(f.pumpUntil([&] { return !find(name); })) << storage;
  }
}

TEST_F(SettingsScreens, DevTabShowsTheStateNameUntilSignedIn) {
  show("DevTab");
  EXPECT_EQ(find("authStateName")->property("text").toString(),
            QString::fromStdString(c->read(authProvider).variantName()));
  EXPECT_FALSE(find("copyTokenButton"));
  f.signOut();
  f.pump(10);
  EXPECT_EQ(find("authStateName")->property("text").toString(), "loggedOut");
  shot("dev_tab_signed_out");
}

TEST_F(SettingsScreens, CopyTokenCopiesASecretAndClearsItAfterAMinute) {
  show("DevTab");
  signIn();
  ASSERT_TRUE(f.pumpUntil([&] { return find("copyTokenButton") != nullptr; }));
  EXPECT_FALSE(find("authStateName"));
  const QVariant shown = dev()->property("state");
  const QMetaObject& view = DevTabView::staticMetaObject;
  for (int i = view.propertyOffset(); i < view.propertyCount(); ++i) {
    const QMetaProperty prop = view.property(i);
    EXPECT_FALSE(prop.readOnGadget(shown.constData()).toString().contains(f.tokens->token.value_or("?")))
        << prop.name();
  }
  shot("dev_tab_signed_in");

  click("copyTokenButton");
  ASSERT_EQ(clipboard->copies.size(), 1u);
  EXPECT_EQ(clipboard->current, *f.tokens->token);
  EXPECT_TRUE(clipboard->lastSensitive);
  f.time->advance(59s);
  f.pump(5);
  EXPECT_EQ(clipboard->current, *f.tokens->token) << "kept for a minute";
  f.time->advance(1s);
  f.pump(5);
  EXPECT_TRUE(clipboard->current.isEmpty());

  // Something the user copied since is left alone.
  click("copyTokenButton");
  clipboard->setText("mine");
  f.time->advance(kCopiedTokenLifetime);
  f.pump(5);
  EXPECT_EQ(clipboard->current, "mine");
}

TEST_F(SettingsScreens, CopyTokenNeedsTheAccountsOwnFlagAndAToken) {
  show("DevTab");
  signIn(/*superCreator*/ false);
  ASSERT_TRUE(f.pumpUntil([&] { return find("copyTokenButton") != nullptr; }));
  click("copyTokenButton");
  EXPECT_TRUE(clipboard->copies.empty()) << "not a super creator";
  QQuickItem* live = find("liveModeSwitch");
  EXPECT_FALSE(live->isEnabled());
  dev()->setForceStripeLivemode(true);
  f.pump(10);
  EXPECT_FALSE(dev()->state().forceStripeLivemode);

  // A super creator whose token request ends without a token: nothing is copied.
  f.cloud->updateRecord("creator", 1001, {{"is_supercreator", true}});
  c->notifier(meProvider).refreshCreator();
  f.auth->set(AuthState::loggedIn(test::fakeUser(fakes::kAdaFirebaseUid, false, QString())));
  ASSERT_TRUE(f.pumpUntil([&] {
    return dev()->state().ownSuperCreator && dev()->state().tokenStatus == DevTabModel::TokenStatus::Failed;
  }));
  click("copyTokenButton");
  EXPECT_TRUE(clipboard->copies.empty());
}

TEST_F(SettingsScreens, LiveModeSurvivesARestartTheSimulationDoesNot) {
  show("DevTab");
  signIn();
  ASSERT_TRUE(f.pumpUntil([&] { return find("liveModeSwitch") != nullptr; }));
  const int loadsBefore = f.requests(fakes::AccountFixture::kMeDetail);
  dev()->setForceStripeLivemode(true);
  dev()->setSimulateNonSuperCreator(true);
  ASSERT_TRUE(f.pumpUntil([&] { return dev()->state().forceStripeLivemode; }));
  EXPECT_TRUE(f.pumpUntil([&] { return f.requests(fakes::AccountFixture::kMeDetail) > loadsBefore; }))
      << "the account is loaded again";
  EXPECT_TRUE(c->read(nonSuperCreatorSimulatorProvider));
  EXPECT_FALSE(c->read(superCreatorProvider));
  EXPECT_TRUE(dev()->state().ownSuperCreator) << "the simulation does not take the developer's own controls";

  restart();
  show("DevTab");
  signIn();
  ASSERT_TRUE(f.pumpUntil([&] { return find("liveModeSwitch") != nullptr; }));
  EXPECT_TRUE(dev()->state().forceStripeLivemode);
  EXPECT_TRUE(find("liveModeSwitch")->property("checked").toBool());
  EXPECT_FALSE(dev()->state().simulateNonSuperCreator);
  EXPECT_FALSE(find("simulationSwitch")->property("checked").toBool());
}

// Each visit probes both add-ons again, which runs Blender for seconds: the rows keep what the last
// probe found meanwhile and follow the probe when it ends. A click decides its dialog on a probe of
// its own: an add-on installed since the last one asks for none.
TEST_F(SettingsScreens, AddOnRowsShowTheLastProbeWhileBlenderRunsAgain) {
  fakes::BlenderMachine m;
  const QString hold = m.dir.filePath("hold");
  const QString addons = m.dir.filePath("addons.txt");
  const auto listAddons = [&](const QByteArray& lines) {
    QFile out(addons);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(lines);
  };
  // The probe (-b) waits while "hold" exists, then lists what addons.txt says.
  m.program(m.bin + "/blender",
            "case \"$1\" in\n  --version) printf '%s\\n' 'Blender 4.4.3' 'build date: 2025-01-01';;\n"
            "  -b) while [ -f '" +
                hold.toStdString() + "' ]; do sleep 0.05; done; cat '" + addons.toStdString() + "';;\nesac");
  listAddons("Vorlane Link (1, 1, 0)\n");
  restart({state::overrideWithValue(blenderSearchRootsProvider, m.roots()),
           state::overrideWithValue(blenderRunLimitsProvider, m.limits)});
  fakes::startBlenderHolders(*c);
  ASSERT_TRUE(fakes::waitForExecutable(*c));
  // The start-up probe decides both rows.
  ASSERT_TRUE(f.pumpUntil([&] {
    return c->read(vorlaneLinkPluginControllerProvider).is<plugin_state::Outdated>() &&
           c->read(vorlaneAssetPrepPluginControllerProvider).is<plugin_state::NotInstalled>();
  }));

  // The user updated the link add-on in Blender meanwhile; the visit's probe is slow.
  listAddons("Vorlane Link (1, 2, 0)\nVorlane Asset Preparation (1, 2, 0)\n");
  ASSERT_TRUE(QFile(hold).open(QIODevice::WriteOnly));
  const auto release = qScopeGuard([&] { QFile::remove(hold); });
  const int runsBefore = m.runs().count("-b");
  show("SettingsTab");
  ASSERT_TRUE(f.pumpUntil([&] { return m.runs().count("-b") == runsBefore + 2; })) << "both add-ons are probed again";
  EXPECT_EQ(subtitleOf("linkPluginRow"), "Outdated (1.1.0)");
  EXPECT_EQ(subtitleOf("assetPrepPluginRow"), "Not Installed");
  shot("settings_addons_probing");

  // The last state asked for an install, but the add-on is there now: no dialog, then or later.
  click("assetPrepPluginRow");
  ASSERT_TRUE(f.pumpUntil([&] { return m.runs().count("-b") == runsBefore + 3; })) << "the click probes again";
  EXPECT_EQ(subtitleOf("assetPrepPluginRow"), "Not Installed");
  EXPECT_FALSE(find("dialogTitle"));

  QFile::remove(hold);
  ASSERT_TRUE(f.pumpUntil([&] {
    return subtitleOf("linkPluginRow") == "1.2.0" && subtitleOf("assetPrepPluginRow") == "1.2.0";
  })) << subtitleOf("linkPluginRow").toStdString()
      << " / " << subtitleOf("assetPrepPluginRow").toStdString();
  EXPECT_EQ(settings()->state().linkPlugin, "1.2.0");
  // The row reads the click's own probe (the visit's was superseded), whose end decided the dialog.
  f.pump(10);
  EXPECT_FALSE(find("dialogTitle"));

  // Removed from Blender since: the fresh probe asks for the install dialog.
  listAddons("Vorlane Link (1, 2, 0)\n");
  click("assetPrepPluginRow");
  ASSERT_TRUE(f.pumpUntil([&] {
    QQuickItem* title = find("dialogTitle");
    return title && title->property("text").toString() == "Blender Extension Required";
  }));
  EXPECT_EQ(subtitleOf("assetPrepPluginRow"), "Not Installed");
}

// A Blender the add-ons cannot use is named in its row, and the add-on check's dialog says why in
// the same words instead of walking through menus that Blender lacks.
TEST_F(SettingsScreens, AnOutOfRangeBlenderIsNamedInItsRowAndItsDialog) {
  fakes::BlenderMachine m;
  const QString blender = m.blender(m.bin + "/blender", "Blender 3.4.1");
  restart({state::overrideWithValue(blenderSearchRootsProvider, m.roots()),
           state::overrideWithValue(blenderRunLimitsProvider, m.limits)});
  fakes::startBlenderHolders(*c);
  ASSERT_TRUE(fakes::waitForExecutable(*c));
  show("SettingsTab");
  const QString reason =
      ViewKit::redact("Found Blender 3.4.1 at " + blender +
                      ". Blender version must be greater than or equal to 4.4.3 and less than 4.5.0");
  ASSERT_TRUE(f.pumpUntil([&] { return subtitleOf("linkPluginRow") == "Not Installed"; }));
  EXPECT_EQ(subtitleOf("blenderExecutableRow"), blender);
  EXPECT_EQ(find("blenderExecutableRow")->property("trailing").toString(), "3.4.1");
  EXPECT_EQ(find("blenderExecutableRow")->property("note").toString(), reason);
  shot("settings_blender_out_of_range");

  click("linkPluginRow");
  ASSERT_TRUE(f.pumpUntil([&] { return settled("blenderProblemText"); }));
  EXPECT_EQ(find("blenderProblemText")->property("text").toString(), reason);
  EXPECT_TRUE(find("setBlenderPathButton"));
  shot("settings_install_dialog_blender_out_of_range");
}
