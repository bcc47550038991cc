#pragma once

// The main window over the fake cloud (a Blender scene seeded), a real cache, real scene folders
// in a temporary home and the add-on endpoint on 127.0.0.1, signed in; scene pages are opened in
// its Scenes tab.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include "app/main.h"
#include "app/state/blender_executable/blender_executable_controller.h"
#include "app/state/composables/composable_version_download_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/engine_container.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/blender_search_provider.h"
#include "app/state/platform/url_opener_provider.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/state/scene_detail/scene_detail_providers.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/state/sse/sse_state_controller.h"
#include "app/ui/common/qml_module_types.h"
#include "app/ui/common/toast_stack_model.h"
#include "app/ui/scene_detail/open_button_model.h"
#include "app/ui/scene_detail/scene_detail_info_model.h"
#include "app/ui/scene_detail/scene_detail_model.h"
#include "app/ui/scenes_tab/scenes_list_model.h"
#include "tests/app/state/http_connection/endpoint_fixture.h"
#include "tests/support/enum_key.h"
#include "tests/support/fake_platform.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/run_task.h"
#include "tests/support/service_config_fixture.h"
#include "tests/support/window_items.h"
#include "tests/support/screen_view.h"
#include "tools/fake_cloud/event_gateway.h"

namespace vorlane::test {

inline constexpr int kWorkshop = 390;  // a Blender scene whose files the fake serves
inline const QString kWorkshopUid = QStringLiteral("c_blender_workshop");

// What the page hands the system to open; `answer` is whether the system manages.
class ScenePageUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override {
    opened.push_back(url);
    return answer;
  }
  std::vector<QUrl> opened;
  bool answer = true;
};

struct ScenePageFixture : ::testing::Test {
  test::EndpointFixture e;
  QTemporaryDir home;
  std::unique_ptr<QQuickView> view;
  std::shared_ptr<ScenePageUrlOpener> opener = std::make_shared<ScenePageUrlOpener>();
  // Further handles a suite replaces, set before SetUp.
  std::vector<state::Override> extraOverrides;
  // The account's event stream, kept open as the application's entry keeps it for the whole run.
  std::optional<state::Subscription> eventStream;

  void SetUp() override {
    QDir().mkpath(home.filePath("tmp"));
    QDir().mkpath(home.filePath("nowhere"));
    // No Blender on the search path: the tests choose the Blender there is.
    const BlenderSearchRoots roots{QString(), home.filePath("nowhere"), home.filePath("nowhere")};
    std::vector<state::Override> overrides{
        state::overrideWithValue(windowManagerProvider, std::shared_ptr<WindowManager>(std::make_shared<fakes::FakeWindowManager>())),
        state::overrideWithValue(blenderSearchRootsProvider, roots),
        state::overrideWithValue(urlOpenerProvider, std::shared_ptr<UrlOpener>(opener)),
        fakes::folderAt(depsPathProvider, home.filePath("deps") + "/"),
        fakes::folderAt(tmpDownloadDirectoryProvider, home.filePath("downloads")),
        fakes::folderAt(scenesFolderProvider, home.filePath("Scenes")),
        fakes::folderAt(tmpDirectoryProvider, home.filePath("tmp")),
        // The feeds of the page ask GraphQL where the fake serves it.
        state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(e.f.cloud->baseUrl())),
    };
    overrides.insert(overrides.end(), extraOverrides.begin(), extraOverrides.end());
    ASSERT_TRUE(e.start(std::move(overrides)));
    e.f.cloud->control("blender-versions/seed");
    // The fake sends no heartbeat on its own; the stream would count as dead after 30 s.
    e.f.cloud->eventGateway().setHeartbeatInterval(2000);
    eventStream.emplace(e.c->listen(sseStateProvider, [](const auto&, const auto&) {}));
    // Signed in before the main window is built, as the program shows it only after sign-in.
    e.f.signIn(fakes::kAdaFirebaseUid);
    e.c->notifier(meProvider).login();
    ASSERT_TRUE(e.f.pumpUntil([&] {
      const auto* a = e.c->read(meProvider).authenticatedOrNull();
      return a && !a->isCache;
    }));
    ASSERT_TRUE(e.f.pumpUntil([&] { return e.c->read(sceneLocationControllerProvider).kind != SceneLocationState::Kind::uninitialized; }));
    ASSERT_TRUE(e.f.pumpUntil([&] { return e.c->read(sseStateProvider).is<sse_state::Connected>(); }));
    view = std::make_unique<QQuickView>();
    EngineContainer::attach(*view->engine(), *e.c);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(QColor(0x12, 0x13, 0x16));
    setViewRoot(*view, "Vorlane.Flatland", "Flatland");
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->resize(1152, 720);
    view->show();
    // The scenes list the window opens on has its first page.
    ASSERT_TRUE(until([&] {
      PagedFeedModel* f = scenesFeed();
      return f && !f->loading() && f->rowCount() > 0;
    })) << "the scenes list's first page";
  }
  void TearDown() override {
    view.reset();
    eventStream.reset();
  }

  void settle(int rounds = 60) { e.f.pump(rounds); }
  bool until(const std::function<bool()>& done, int rounds = 2000) { return e.f.pumpUntil(done, rounds); }
  QQuickItem* find(const QString& name, bool visibleOnly = true) { return fakes::findInWindow(view.get(), name, visibleOnly); }
  QQuickItem* scenesTab() { return find("scenesTab", false); }
  PagedFeedModel* scenesFeed() {
    QQuickItem* root = find("scenesTabRoot", false);
    auto* m = root ? qobject_cast<ScenesListModel*>(root->property("model").value<QObject*>()) : nullptr;
    return m ? m->feed() : nullptr;
  }
  int depth() { return scenesTab()->property("depth").toInt(); }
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
    settle(10);
    ASSERT_TRUE(fakes::processEventsUntil([&] { return !scenesTab()->property("busy").toBool(); }));
  }
  void back() {
    click(find("sceneDetailBack"));
    settleNavigation();
  }
  SceneDetailModel* page() {
    QQuickItem* p = find("sceneDetail");
    return p ? qobject_cast<SceneDetailModel*>(p->property("model").value<QObject*>()) : nullptr;
  }
  SceneDetailInfoModel* info() {
    QQuickItem* p = find("sceneDetailInfo");
    return p ? qobject_cast<SceneDetailInfoModel*>(p->property("model").value<QObject*>()) : nullptr;
  }
  // The Open button's control by its key ("Open", "Opening", ...).
  QString openControl() {
    QQuickItem* p = find("openButton", false);
    return p ? fakes::enumKey(static_cast<OpenButtonModel::Control>(p->property("control").toInt())) : QString();
  }
  // The visible filled button that reads `label`.
  QQuickItem* button(const QString& label) {
    for (QQuickItem* l : fakes::findAllInWindow(view.get(), "headerButtonLabel")) {
      if (l->isVisible() && l->property("text").toString() == label) return l->parentItem();
    }
    return nullptr;
  }
  void click(QQuickItem* i) {
    fakes::clickDrawn(view.get(), i);
  }
  QStringList toastTitles() {
    QStringList titles;
    ToastStackModel* stack = ToastStackModel::forContext(view->rootObject());
    for (int i = 0; stack && i < stack->rowCount(); ++i) titles << stack->data(stack->index(i), ToastStackModel::TitleRole).toString();
    return titles;
  }
  void shoot(const QString& name) {
    settle(40);
    fakes::repaintWhole(view.get(), [this](int rounds) { settle(rounds); });
    fakes::saveShot(view.get(), name);
  }
  // A stand-in Blender that reports `version` and exits at once otherwise.
  void chooseBlender(const char* version) {
    const QString path = home.filePath(QStringLiteral("blender-") + version);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("#!/bin/sh\nif [ \"$1\" = \"--version\" ]; then echo \"Blender ") + version + "\"; fi\nexit 0\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fakes::runTask(e.c->notifier(blenderExecutableControllerProvider).setExecutablePath(path));
    ASSERT_TRUE(until([&] { return e.c->read(blenderExecutableControllerProvider).found() != nullptr; }));
  }
  QString scenesRoot() { return QString::fromStdString(e.c->read(sceneLocationControllerProvider).defaultSceneLocationPath); }
  // The Blender scene downloaded and unpacked through its status panel.
  void downloadWorkshop() {
    ASSERT_TRUE(until([&] { return button("Download") != nullptr; }));
    click(button("Download"));
    ASSERT_TRUE(until([&] {
      const cv_state::Synced* s = e.c->read(composableVersionStateControllerProvider(3902)).syncedOrNull();
      return s && s->downloaded && s->extracted;
    }, 4000));
  }
};

}  // namespace vorlane::test
