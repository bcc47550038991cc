// The scene page in the main window, signed in against the fake cloud over real HTTP, with a real
// cache, real scene folders in a temporary home and the add-on endpoint on 127.0.0.1.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

#include "app/main.h"
#include "app/state/platform/blender_search_provider.h"
#include "app/state/blender_executable/blender_executable_controller.h"
#include "app/state/composable/composable_version_download_controller.h"
#include "app/state/composable/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/engine_container.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/state/scene_detail/scene_detail_providers.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/ui/common/qml_module_types.h"
#include "app/ui/common/toast_stack_model.h"
#include "app/ui/scenes/open_button_model.h"
#include "app/ui/scenes/scene_detail_info_model.h"
#include "app/ui/scenes/scene_detail_model.h"
#include "tests/app/state/http_connection/endpoint_fixture.h"
#include "tests/support/fake_platform.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/window_items.h"

using namespace vorlane;

namespace {

// Each test opens a scene through the fixture, waits until the page reaches some state, and then
// checks window items found by object name and the models behind them. SetUp builds the container,
// attaches it to the view's engine, loads the main window and only then signs in, so the tests
// start from a signed-in window with a known scene location. Faults are queued at the fake cloud
// before the click or the opening that is to meet them. Waiting is done by pumping: until() for
// something that must happen, settle() for a fixed number of rounds where nothing marks the end.
constexpr int kWorkshop = 390;  // a Blender scene whose files the fake serves
const QString kWorkshopUid = QStringLiteral("c_blender_workshop");

struct SceneDetailScreens : ::testing::Test {
  test::EndpointFixture e;
  QTemporaryDir home;
  std::unique_ptr<QQuickView> view;

  void SetUp() override {
    // Only these two folders exist up front. The deps, downloads and Scenes folders are named in
    // the overrides below but not made here.
    QDir().mkpath(home.filePath("tmp"));
    QDir().mkpath(home.filePath("nowhere"));
    // No Blender on the search path: the tests choose the Blender there is.
    const BlenderSearchRoots roots{QString(), home.filePath("nowhere"), home.filePath("nowhere")};
    ASSERT_TRUE(e.start({
        state::overrideWithValue(windowManagerProvider, std::shared_ptr<WindowManager>(std::make_shared<fakes::FakeWindowManager>())),
        state::overrideWithValue(blenderSearchRootsProvider, roots),
        fakes::folderAt(depsPathProvider, home.filePath("deps") + "/"),
        fakes::folderAt(tmpDownloadDirectoryProvider, home.filePath("downloads")),
        fakes::folderAt(scenesFolderProvider, home.filePath("Scenes")),
        fakes::folderAt(tmpDirectoryProvider, home.filePath("tmp")),
    }));
    e.f.cloud->control("blender-versions/seed");
    view = std::make_unique<QQuickView>();
    // The container is attached before the root is set, because setting the root creates QML items
    // whose models read their state from it.
    EngineContainer::attach(*view->engine(), *e.c);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(QColor(0x12, 0x13, 0x16));
    setViewRoot(*view, "Vorlane.Flatland", "Flatland");
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->resize(1152, 720);
    view->show();
    e.f.signIn(fakes::kAdaFirebaseUid);
    e.c->notifier(meProvider).login();
    // A login can be answered from the cache first. Waiting for isCache to be false makes the
    // tests start on the service's own answer; the null check covers the time before
    // authentication.
    ASSERT_TRUE(e.f.pumpUntil([&] {
      const auto* a = e.c->read(meProvider).authenticatedOrNull();
      return a && !a->isCache;
    }));
    // scenesRoot() reads its path from this state, so the tests may not begin while it is
    // uninitialized.
    ASSERT_TRUE(e.f.pumpUntil([&] { return e.c->read(sceneLocationControllerProvider).kind != SceneLocationState::Kind::uninitialized; }));
    settle();
  }
  // The view goes first, while the container its engine is attached to still exists in `e`.
  void TearDown() override { view.reset(); }

  void settle(int rounds = 60) { e.f.pump(rounds); }
  // Returns false when the rounds run out before `done` holds, so callers wrap it in ASSERT_TRUE.
  // `done` runs many times and must cope with items that are not there yet.
  bool until(const std::function<bool()>& done, int rounds = 2000) { return e.f.pumpUntil(done, rounds); }
  // By default a hidden item counts as not found, so EXPECT_FALSE(find(...)) means "not on
  // screen", not "never created".
  QQuickItem* find(const QString& name, bool visibleOnly = true) { return fakes::findInWindow(view.get(), name, visibleOnly); }
  QQuickItem* scenesTab() { return find("scenesTab", false); }
  // Depth 1 is the list alone; an opened scene page makes it 2.
  int depth() { return scenesTab()->property("depth").toInt(); }
  // With a uid the page gets a peek holding composableUid; without one the peek is an empty map
  // and the page has just the id to start from.
  void openScene(int id, const QString& uid = {}) {
    QVariant page;
    QVariantMap peek;
    if (!uid.isEmpty()) peek.insert("composableUid", uid);
    QMetaObject::invokeMethod(scenesTab(), "openSceneWith", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, id),
                              Q_ARG(QVariant, peek));
    settleNavigation();
  }
  // The navigator takes no input while a page slides in or out.
  void settleNavigation() {
    // The first rounds let the transition begin. Asked at once, `busy` could still be false and
    // the wait would end before the slide had started.
    settle(10);
    ASSERT_TRUE(fakes::processEventsUntil([&] { return !scenesTab()->property("busy").toBool(); }, 3000));
  }
  void back() {
    click(find("sceneDetailBack"));
    settleNavigation();
  }
  // Looked up anew on every call, since pages come and go with navigation. It is null while no
  // page is visible, which is why the waits test page() before using it.
  SceneDetailModel* page() {
    QQuickItem* p = find("sceneDetail");
    return p ? qobject_cast<SceneDetailModel*>(p->property("model").value<QObject*>()) : nullptr;
  }
  SceneDetailInfoModel* info() {
    QQuickItem* p = find("sceneDetailInfo");
    return p ? qobject_cast<SceneDetailInfoModel*>(p->property("model").value<QObject*>()) : nullptr;
  }
  // Finds the button even when hidden, and gives an empty string when there is none, so it can be
  // compared inside a wait without a null check.
  QString openControl() {
    QQuickItem* p = find("openButton", false);
    return p ? p->property("control").toString() : QString();
  }
  // The visible filled button that reads `label`.
  QQuickItem* button(const QString& label) {
    for (QQuickItem* l : fakes::findAllInWindow(view.get(), "headerButtonLabel")) {
      // The label is only the text inside the button; its parent is the item to click. Hidden
      // labels with the same text are passed over.
      if (l->isVisible() && l->property("text").toString() == label) return l->parentItem();
    }
    return nullptr;
  }
  void click(QQuickItem* i) {
    // A failed assertion in a helper leaves the helper alone, and the test carries on after the
    // call. Here it keeps a null item from being dereferenced.
    ASSERT_TRUE(i);
    // The click goes to the window at the item's centre, so an item covering that point would
    // receive it instead.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
  }
  QStringList toastTitles() {
    QStringList titles;
    ToastStackModel* stack = ToastStackModel::forContext(view->rootObject());
    // A missing stack ends the loop at once and gives an empty list.
    for (int i = 0; stack && i < stack->rowCount(); ++i) titles << stack->data(stack->index(i), ToastStackModel::TitleRole).toString();
    return titles;
  }
  void shoot(const QString& name) {
    settle(40);
    // The software renderer repaints only what changed: a full pass drops what slid out of view.
    const QSize size = view->size();
    // One pixel wider and back again: the rounds pumped in between let the view handle both sizes,
    // where two immediate resizes could cancel out.
    view->resize(size + QSize(1, 0));
    settle(4);
    view->resize(size);
    settle(8);
    const QString folder = QStringLiteral(VORLANE_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    // The picture is not compared with anything; the test only requires that it was taken and
    // saved. A later run overwrites the file of the same name.
    const QImage shot = view->grabWindow();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(folder + "/" + name + ".png"));
  }
  // A stand-in Blender that reports `version` and exits at once otherwise.
  void chooseBlender(const char* version) {
    // The version is part of the file name, so choosing 4.4.2 and then 4.4.3 gives the controller
    // two different paths.
    const QString path = home.filePath(QStringLiteral("blender-") + version);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("#!/bin/sh\nif [ \"$1\" = \"--version\" ]; then echo \"Blender ") + version + "\"; fi\nexit 0\n");
    // Closing writes out the buffered script, which must be complete before the controller runs
    // it; the execute permission below is needed for the same reason.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fakes::runTask(e.c->notifier(blenderExecutableControllerProvider).setExecutablePath(path));
    // This holds for any Blender that was found, whatever its version. Whether it suits the scene
    // shows in openControl().
    ASSERT_TRUE(until([&] { return e.c->read(blenderExecutableControllerProvider).found() != nullptr; }));
  }
  QString scenesRoot() { return QString::fromStdString(e.c->read(sceneLocationControllerProvider).defaultSceneLocationPath); }
};

TEST_F(SceneDetailScreens, ThePageKeepsItsWayBackWhileLoadingAndWhenTheSceneFails) {
  // One answer is held for 1500 ms, long enough to check and photograph the loading page and to
  // leave it before the scene arrives.
  e.f.cloud->delayNext("/composable-api/v2/composables/detail/301", 1, 1500);
  openScene(301);
  ASSERT_EQ(depth(), 2);
  EXPECT_TRUE(find("sceneDetailLoading"));
  EXPECT_TRUE(find("sceneDetailBack"));
  shoot("scene_page_loading");
  back();
  EXPECT_EQ(depth(), 1) << "the back button works while loading";

  // Twenty failures rather than one, so that a repeated request fails too and the error stays on
  // the page.
  e.f.cloud->failNext("/composable-api/v2/composables/detail/303", 20, 500, R"({"detail":"The scene store is down"})");
  openScene(303);
  ASSERT_TRUE(until([&] { return find("sceneDetailError") != nullptr; }));
  EXPECT_FALSE(find("errorBoxMessage")->property("text").toString().isEmpty());
  EXPECT_TRUE(find("sceneDetailBack"));
  shoot("scene_page_error");
  back();
  EXPECT_EQ(depth(), 1);
}

TEST_F(SceneDetailScreens, TabsTakeRequestAndTheCurrentScene) {
  // A standard scene: two tabs.
  openScene(301);
  ASSERT_TRUE(until([&] { return page() && page()->body() == "versioned"; }));
  EXPECT_EQ(page()->tabs().size(), 2);
  // The page was opened with the id 301 alone, so the uid in this request id comes from the loaded
  // scene.
  EXPECT_EQ(page()->takeRequestId(), "scene-detail-c_courtyard_dusk-null");
  ASSERT_TRUE(find("takesView"));
  EXPECT_EQ(find("takesView")->property("requestId").toString(), "scene-detail-c_courtyard_dusk-null");
  const std::optional<Composable>& current = e.c->read(currentComposableProvider);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->id, 301);
  click(find("tab_renders"));
  settle();
  EXPECT_TRUE(find("rendersView"));
  EXPECT_FALSE(find("takesView"));
  back();
  // The tab mode is kept per scene uid and must be gone once the page closes. Were it left behind,
  // the reopening below would show Renders instead of Takes.
  EXPECT_FALSE(e.c->exists(sceneDetailTabModeProvider(std::string("c_courtyard_dusk")))) << "the tab is the page's own";

  // The same scene opens on Takes again.
  openScene(301);
  ASSERT_TRUE(until([&] { return page() && page()->body() == "versioned"; }));
  EXPECT_EQ(page()->tabMode(), "takes");
  back();

  // A scene whose update is being built: the update is shown, with Scene Files for Blender.
  openScene(302);
  ASSERT_TRUE(until([&] { return page() && page()->shownVersionId() == 3203; }));
  EXPECT_EQ(page()->tabs().size(), 3);
  EXPECT_EQ(e.c->read(currentComposableProvider)->id, 302) << "the export dialogs follow the page shown";
  ASSERT_TRUE(until([&] { return find("buildingProgress") != nullptr; }));
  shoot("scene_status_building");
  click(find("tab_sceneFiles"));
  settle();
  EXPECT_TRUE(find("sceneFilesView"));
}

TEST_F(SceneDetailScreens, HubEditingOffShowsNoButtons) {
  openScene(306);
  // Waiting for the record first gives the missing buttons below a meaning: before it arrives they
  // could be absent merely because nothing had loaded.
  ASSERT_TRUE(until([&] { return info() && info()->hasRecord(); }));
  EXPECT_TRUE(find("hubEditing"));
  EXPECT_FALSE(find("openButton"));
  EXPECT_FALSE(find("sceneDetailHeaderButton"));
  shoot("scene_status_hub_editing");
}

// A failed step is toasted once, however often the version is published afterwards.
TEST_F(SceneDetailScreens, AVersionFailureIsToastedOnce) {
  openScene(301);
  ASSERT_TRUE(until([&] { return button("Build Scene") != nullptr; }));
  // Only the next create request fails, and it must be queued before the click that sends it.
  e.f.cloud->failNext("/composable-api/v2/composable-versions/create", 1, 500, R"({"detail":"No builders left"})");
  click(button("Build Scene"));
  ASSERT_TRUE(until([&] { return !toastTitles().isEmpty(); }));
  EXPECT_EQ(toastTitles(), QStringList{"Building Error"});
  // The version published again, failure and all.
  auto& holder = e.c->notifier(composableVersionStateControllerProvider(3101));
  // A copy, not a reference: setStateOf() below replaces the state this was read from.
  const cv_state::Synced shown = *e.c->read(composableVersionStateControllerProvider(3101)).syncedOrNull();
  ASSERT_TRUE(shown.failure);
  holder.setStateOf(shown.copyWith({.loadTime = shown.loadTime + std::chrono::seconds(1)}));
  // Built from `shown` again, so the load time goes back to its first value while `downloaded`
  // flips. Both publications differ from the one before and still carry the failure.
  holder.setStateOf(shown.copyWith({.downloaded = !shown.downloaded}));
  // A toast that must not come has no event to wait for, so a fixed number of rounds is pumped.
  settle(100);
  EXPECT_EQ(toastTitles(), QStringList{"Building Error"});
}

// The status panel of a Blender scene from the cloud to Blender: download (slow, then failing,
// then retried), unpacked but no usable Blender, Open, Opened, and a second folder of the same
// version found.
TEST_F(SceneDetailScreens, StatusPanelFromDownloadToOpened) {
  openScene(kWorkshop, kWorkshopUid);
  ASSERT_TRUE(until([&] { return button("Download") != nullptr; })) << page()->body().toStdString();
  EXPECT_EQ(page()->tabs().size(), 3);

  // The damaged file makes the download fail, which brings up the error and the Retry Download
  // button.
  e.f.cloud->control("downloads/faults", {{"key", "3902/delta-1"}, {"corrupt", true}});
  click(button("Download"));
  ASSERT_TRUE(until([&] { return find("downloadError") != nullptr; }));
  ASSERT_TRUE(button("Retry Download"));
  shoot("scene_status_download_error");

  e.f.cloud->control("downloads/faults/clear");
  // The earlier fault is cleared first, so the retry gets past delta-1. Then delta-2 trickles in
  // at 64 bytes every 100 ms, about 640 bytes a second, which leaves time to see the progress and
  // cancel.
  e.f.cloud->control("downloads/faults", {{"key", "3902/delta-2"}, {"slow", {{"chunk_bytes", 64}, {"interval_ms", 100}}}});
  click(button("Retry Download"));
  ASSERT_TRUE(until([&] { return find("downloadProgress") != nullptr; }));
  EXPECT_TRUE(find("cancelButton"));
  shoot("scene_status_downloading");
  click(find("cancelButton"));
  // A cancelled download offers Download again, not Retry Download: cancelling is no failure.
  ASSERT_TRUE(until([&] { return button("Download") != nullptr; }));

  e.f.cloud->control("downloads/faults/clear");
  click(button("Download"));
  // Both flags are needed, as the files are unpacked after they have been fetched. The wait gets
  // 4000 rounds, twice the default.
  ASSERT_TRUE(until([&] {
    const cv_state::Synced* s = e.c->read(composableVersionStateControllerProvider(3902)).syncedOrNull();
    return s && s->downloaded && s->extracted;
  }, 4000));
  ASSERT_TRUE(until([&] { return openControl() == "invalidBlenderVersion"; }));
  shoot("scene_status_invalid_blender_version");
  click(find("openLabel"));
  settle();
  EXPECT_EQ(toastTitles(), QStringList{"Invalid Blender Version"});

  chooseBlender("4.4.2");
  settle();
  // 4.4.2 is refused and 4.4.3 accepted, so a difference in the last number alone decides whether
  // the scene can be opened.
  EXPECT_EQ(openControl(), "invalidBlenderVersion");
  chooseBlender("4.4.3");
  ASSERT_TRUE(until([&] { return openControl() == "open"; }));
  ASSERT_TRUE(button("Open"));
  shoot("scene_status_open");

  // Blender started for this scene, then its add-on connected back.
  e.endpoint().addConnecting("k-workshop", kWorkshop);
  ASSERT_TRUE(until([&] { return openControl() == "opening"; }));
  // The request below names a port for the add-on, so a real listener stands behind it; listen()
  // without a port takes a free one.
  QTcpServer addon;
  ASSERT_TRUE(addon.listen(QHostAddress::LocalHost));
  // The connection_id repeats the one registered as connecting above, which is what turns
  // "opening" into "opened".
  const test::RawReply reply = e.post(
      Json{{"jdi_key", "ConnectionJdi"},
           {"event", {{"key", "connection_request"},
                      {"data", {{"software_platform", Json::object()}, {"composable_uid", kWorkshopUid.toStdString()},
                                {"connection_id", "k-workshop"}, {"plugin_port", addon.serverPort()}}}}}}.dump());
  EXPECT_EQ(reply.status, 200) << reply.text();
  ASSERT_TRUE(until([&] { return openControl() == "opened"; }));
  QQuickItem* chip = find("versionUpdatedInfo");
  ASSERT_TRUE(chip);
  EXPECT_TRUE(chip->property("openInAddon").toBool()) << "the version stays put while Blender has it";
  shoot("scene_status_opened");
  e.endpoint().removeConnection("k-workshop");
  ASSERT_TRUE(until([&] { return openControl() == "open"; }));
  EXPECT_FALSE(chip->property("openInAddon").toBool());
  back();

  // A copy of the scene's folder: two folders name the version.
  QString folder;
  // Keeps the last folder name listed; with no folder at all the string stays empty and the next
  // assertion stops the test.
  for (const QString& name : QDir(scenesRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) folder = scenesRoot() + "/" + name;
  ASSERT_FALSE(folder.isEmpty());
  const QString copy = folder + " copy";
  QDir().mkpath(copy);
  // Only the files directly in the folder are copied, not its subfolders. That is enough for the
  // version to be found twice.
  for (const QString& name : QDir(folder).entryList(QDir::Files)) QFile::copy(folder + "/" + name, copy + "/" + name);
  openScene(kWorkshop, kWorkshopUid);
  ASSERT_TRUE(until([&] { return find("multipleScenesWarning") != nullptr; }));
  EXPECT_TRUE(info()->multipleScenesText().startsWith("Multiple scenes found for version_uid=cv_3902 in " + scenesRoot() + "."));
  shoot("scene_status_multiple_scenes");
}

}  // namespace
