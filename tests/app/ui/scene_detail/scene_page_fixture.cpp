/*
 * Brings up the scenes window against a fake cloud, with a signed-in user and faked platform
 * services, and gives tests the means to drive it. SetUp works in a fixed order and waits after
 * the main steps for the state that the next one needs. Tests then find items by name, click them
 * and pump events until a condition holds, while the helpers read the models from the properties
 * of the QML items. The container in e is shared by the window, the event stream and the helpers,
 * so it has to outlive the first two.
 */
#include "tests/app/ui/scene_detail/scene_page_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "app/main.h"
#include "app/state/blender_executable/blender_executable_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/engine_container.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/blender_search_provider.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/sse/sse_state_controller.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/ui/scene_detail/open_button_model.h"
#include "app/ui/scene_detail/scene_detail_info_model.h"
#include "app/ui/scene_detail/scene_detail_model.h"
#include "app/ui/scenes_tab/scenes_list_model.h"
#include "tools/fake_cloud/event_gateway.h"

namespace vorlane::test {

// Records the address and opens nothing; a test sets answer to false to play a failed open.
bool ScenePageUrlOpener::openUrl(const QUrl& url) {
  opened.push_back(url);
  return answer;
}

ScenePageFixture::ScenePageFixture() = default;
ScenePageFixture::~ScenePageFixture() = default;

void ScenePageFixture::SetUp() {
  QDir().mkpath(home.filePath("tmp"));
  QDir().mkpath(home.filePath("nowhere"));
  // No Blender on the search path: the tests choose the Blender there is.
  const BlenderSearchRoots roots{QString(), home.filePath("nowhere"), home.filePath("nowhere")};
  // These must be complete before the container starts. The folders all lie under home, so
  // downloads and scenes stay out of the user's own directories.
  std::vector<state::Override> overrides{
      state::overrideWithValue(windowManagerProvider,
                               std::shared_ptr<WindowManager>(std::make_shared<fakes::FakeWindowManager>())),
      state::overrideWithValue(blenderSearchRootsProvider, roots),
      state::overrideWithValue(urlOpenerProvider, std::shared_ptr<UrlOpener>(opener)),
      fakes::folderAt(depsPathProvider, home.filePath("deps") + "/"),
      fakes::folderAt(tmpDownloadDirectoryProvider, home.filePath("downloads")),
      fakes::folderAt(scenesFolderProvider, home.filePath("Scenes")),
      fakes::folderAt(tmpDirectoryProvider, home.filePath("tmp")),
      // The feeds of the page ask GraphQL where the fake serves it.
      state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(e.f.cloud->baseUrl())),
  };
  // Read once here, so a test has to fill extraOverrides before SetUp runs.
  overrides.insert(overrides.end(), extraOverrides.begin(), extraOverrides.end());
  ASSERT_TRUE(e.start(std::move(overrides)));
  e.f.cloud->control("blender-versions/seed");
  // The fake sends no heartbeat on its own; the stream would count as dead after 30 s.
  e.f.cloud->eventGateway().setHeartbeatInterval(2000);
  // The callback is empty because the state is polled with read; what matters is the subscription,
  // held in a member so that it lasts beyond SetUp.
  eventStream.emplace(e.c->listen(sseStateProvider, [](const auto&, const auto&) {}));
  // Signed in before the main window is built, as the program shows it only after sign-in.
  e.f.signIn(fakes::kAdaFirebaseUid);
  e.c->notifier(meProvider).login();
  // A user restored from the cache does not count; the wait goes on until the state is no longer a
  // cached one.
  ASSERT_TRUE(e.f.pumpUntil([&] {
    const auto* a = e.c->read(meProvider).authenticatedOrNull();
    return a && !a->isCache;
  }));
  ASSERT_TRUE(e.f.pumpUntil(
      [&] { return e.c->read(sceneLocationControllerProvider).kind != SceneLocationState::Kind::uninitialized; }));
  ASSERT_TRUE(e.f.pumpUntil([&] { return e.c->read(sseStateProvider).is<sse_state::Connected>(); }));
  view = std::make_unique<QQuickView>();
  // The container has to be attached and the engine prepared before the root is loaded, because
  // bindings and models are evaluated during loading.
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
    // Fetched anew each round, since the feed is null until the tab's root item and its model
    // exist.
    PagedFeedModel* f = scenesFeed();
    return f && !f->loading() && f->rowCount() > 0;
  })) << "the scenes list's first page";
}

// The view goes first, as its items and models still use the container. Both resets are harmless
// on empty members, which matters because TearDown also runs after a SetUp that failed halfway.
void ScenePageFixture::TearDown() {
  view.reset();
  eventStream.reset();
}

void ScenePageFixture::pump(int rounds) { e.f.pump(rounds); }
bool ScenePageFixture::until(const std::function<bool()>& done, int rounds) { return e.f.pumpUntil(done, rounds); }
QQuickItem* ScenePageFixture::find(const QString& name, bool visibleOnly) {
  return fakes::findInWindow(view.get(), name, visibleOnly);
}
QQuickItem* ScenePageFixture::scenesTab() { return find("scenesTab", false); }

// Null while the tab root is absent or has no model of this type, so callers can poll it.
PagedFeedModel* ScenePageFixture::scenesFeed() {
  QQuickItem* root = find("scenesTabRoot", false);
  auto* m = root ? qobject_cast<ScenesListModel*>(root->property("model").value<QObject*>()) : nullptr;
  return m ? m->feed() : nullptr;
}

int ScenePageFixture::depth() { return scenesTab()->property("depth").toInt(); }

// With an empty uid the peek map stays empty and the page starts from the id alone. The arguments
// are wrapped as QVariant because untyped parameters of a QML function have that type, and the
// call is matched by signature.
void ScenePageFixture::openScene(int id, const QString& uid) {
  QVariant page;
  QVariantMap peek;
  if (!uid.isEmpty()) peek.insert("composableUid", uid);
  QMetaObject::invokeMethod(scenesTab(), "openSceneWith", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, id),
                            Q_ARG(QVariant, peek));
  settleNavigation();
}

// Pumps first because a transition may not have started yet; busy would then read false at once
// and the wait would end too early.
void ScenePageFixture::settleNavigation() {
  pump(10);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !scenesTab()->property("busy").toBool(); }));
}

void ScenePageFixture::back() {
  click(find("sceneDetailBack"));
  settleNavigation();
}

// Null when the page is not there. Ask again after navigating, as the model belongs to the page
// that was found.
SceneDetailModel* ScenePageFixture::page() {
  QQuickItem* p = find("sceneDetail");
  return p ? qobject_cast<SceneDetailModel*>(p->property("model").value<QObject*>()) : nullptr;
}

SceneDetailInfoModel* ScenePageFixture::info() {
  QQuickItem* p = find("sceneDetailInfo");
  return p ? qobject_cast<SceneDetailInfoModel*>(p->property("model").value<QObject*>()) : nullptr;
}

// Hidden items are searched too, so the control can be read while the button is not drawn. The
// enum key is returned as text, which makes a failed comparison readable; without a button the
// text is empty.
QString ScenePageFixture::openControl() {
  QQuickItem* p = find("openButton", false);
  return p ? fakes::enumKey(static_cast<OpenButtonModel::Control>(p->property("control").toInt())) : QString();
}

// Finds the button through its visible label, which must match exactly, and returns the label's
// parent as the item to click.
QQuickItem* ScenePageFixture::button(const QString& label) {
  for (QQuickItem* l : fakes::findAllInWindow(view.get(), "headerButtonLabel")) {
    if (l->isVisible() && l->property("text").toString() == label) return l->parentItem();
  }
  return nullptr;
}

void ScenePageFixture::click(QQuickItem* i) { fakes::clickDrawn(view.get(), i); }

QStringList ScenePageFixture::toastTitles() {
  QStringList titles;
  ToastStackModel* stack = ToastStackModel::forContext(view->rootObject());
  // The null check sits in the loop condition, so a window without a toast stack gives an empty
  // list.
  for (int i = 0; stack && i < stack->rowCount(); ++i)
    titles << stack->data(stack->index(i), ToastStackModel::TitleRole).toString();
  return titles;
}

void ScenePageFixture::beforeShot() {
  pump(40);
  fakes::repaintWhole(view.get(), [this](int rounds) { pump(rounds); });
}

// Writes a shell script that stands in for Blender: for "4.4.3" it is named blender-4.4.3, prints
// "Blender 4.4.3" when asked for --version, and exits with 0 for anything else.
void ScenePageFixture::chooseBlender(const char* version) {
  const QString path = home.filePath(QStringLiteral("blender-") + version);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("#!/bin/sh\nif [ \"$1\" = \"--version\" ]; then echo \"Blender ") + version + "\"; fi\nexit 0\n");
  // Closing flushes the script to disk; Linux also refuses to run a file that is still open for
  // writing.
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  fakes::runTask(e.c->notifier(blenderExecutableControllerProvider).setExecutablePath(path));
  ASSERT_TRUE(until([&] { return e.c->read(blenderExecutableControllerProvider).found() != nullptr; }));
}

QString ScenePageFixture::scenesRoot() {
  return QString::fromStdString(e.c->read(sceneLocationControllerProvider).defaultSceneLocationPath);
}

// The open page must be the one whose Download button fetches version 3902, the id watched below.
// Waiting for downloaded alone would let a test go on before the files are unpacked, so both flags
// are required, and the 4000 rounds have to cover both stages.
void ScenePageFixture::downloadWorkshop() {
  ASSERT_TRUE(until([&] { return button("Download") != nullptr; }));
  click(button("Download"));
  ASSERT_TRUE(until(
      [&] {
        const cv_state::Synced* s = e.c->read(composableVersionStateControllerProvider(3902)).syncedOrNull();
        return s && s->downloaded && s->extracted;
      },
      4000));
}

}  // namespace vorlane::test
