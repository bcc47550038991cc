#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/platform/native_menu.h"
#include "app/platform/preferences_store.h"
#include "app/setup.h"
#include "app/state/auth/auth_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/engine_container.h"
#include "app/state/flow/app_flow_controller.h"
#include "app/state/kept_holders/kept_holders.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/native_menu_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/updater/auto_updater_controller.h"
#include "app/state/version/version_controller.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/theme/theme_values.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/ui/flow/flow_entry_model.h"
#include "app/utils/async.h"
#include "app/utils/clock.h"
#include "tests/support/account_fixture.h"
#include "tests/support/contrast.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/fake_platform.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/loaded_objects.h"
#include "tests/support/screen_view.h"
#include "tests/support/scripted_account.h"
#include "tests/support/scripted_auth.h"
#include "tests/support/window_items.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// The page flow's screens over the fake cloud, rendered offscreen; PNGs go to <build>/screenshots/.
struct FlowScreens : ::testing::Test, fakes::ScreenView {
  QTemporaryDir dir;
  fakes::AccountFixture f;
  std::shared_ptr<fakes::FakeCrashReporter> crashes = f.crashes;
  std::shared_ptr<ManualTime> time = f.time;
  std::shared_ptr<QtWindowManager> windows = std::make_shared<QtWindowManager>();
  std::shared_ptr<QtNativeMenu> menu = std::make_shared<QtNativeMenu>();
  // The program's own menu, on the container's main window, in place of `menu`.
  bool programsMenu = false;
  std::unique_ptr<state::Container> c;

  void SetUp() override { start(false); }
  // As the host starts it: `asMainWindow` makes the view the container's main window, whose first
  // frame the kept holders wait for; `beforeShow` runs once the root view is loaded.
  void start(bool asMainWindow, const std::function<void()>& beforeShow = {}) {
    view = std::make_unique<QQuickView>();
    std::vector<state::Override> extra;
    if (asMainWindow) extra.push_back(state::overrideWithValue(mainWindowProvider, QPointer<QWindow>(view.get())));
    const QString deps = dir.filePath("deps/"), tmp = dir.filePath("tmp"), scenes = dir.filePath("Scenes");
    // The account fixture's sign-in, clock and cache; the feeds ask GraphQL where the fake serves it.
    std::vector<state::Override> overrides{
        state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(f.cloud->baseUrl())),
        fakes::scriptedRemoteConfig(),
        state::overrideWithValue(windowManagerProvider, windows),
        state::overrideWithValue(preferencesProvider, std::make_shared<QtPreferencesStore>(dir.filePath("p.ini"))),
        state::overrideWithValue(packagenInfoStateProvider, PackageInfo{"Vorlane Hub", "1.0.0", "5"}),
        fakes::folderAt(depsPathProvider, deps),
        fakes::folderAt(tmpDirectoryProvider, tmp),
        fakes::folderAt(scenesFolderProvider, scenes)};
    if (!programsMenu)
      overrides.push_back(state::overrideWithValue(nativeMenuProvider, std::shared_ptr<NativeMenu>(menu)));
    for (auto& o : extra) overrides.push_back(std::move(o));
    c = f.makeContainer(std::move(overrides));
    windows->attach(view.get());
    EngineContainer::attach(*view->engine(), *c);
    prepareEngine(*view->engine(), ControlsStyle::BeforeFirstControls);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(900, 600);
    setRootView(*view);
    ASSERT_EQ(view->status(), QQuickView::Ready);
    if (beforeShow) beforeShow();
    view->show();
    settle(landing);
  }
  void TearDown() override { view.reset(); }
  // The landing is its spinner, which turns for as long as it shows.
  const fakes::Rest landing{.accepting = {"landingBusy"}};
  bool until(const std::function<bool()>& done) { return fakes::processEventsUntil(done); }
  QQuickItem* find(const char* name) { return view->rootObject()->findChild<QQuickItem*>(name); }
  // The last shot's colours just inside the corners of box: a spinner filled with another colour
  // than the page's shows a square there.
  std::vector<std::string> cornersOf(const QRect& box) const {
    std::vector<std::string> names;
    for (const QPoint& p : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
      const QPoint inside = p + QPoint(p.x() == box.left() ? 1 : -1, p.y() == box.top() ? 1 : -1);
      names.push_back(lastShot.pixelColor(inside).name().toStdString());
    }
    return names;
  }
  // The page the flow's loader shows (the one it left may wait for its deletion).
  std::string shownPage() {
    auto* item = find("flowPage")->property("item").value<QQuickItem*>();
    return item ? item->objectName().toStdString() : "";
  }
  // Signs in as the program does: a user of the fake cloud, and the account's own sign-in
  // that the sign-in holder starts with it.
  void signIn() {
    f.signIn(fakes::kAdaFirebaseUid);
    c->notifier(meProvider).login();
    time->advance(500ms);
    // The main window's page, laid out at the main window's size, with the scenes list's first
    // page from the cloud.
    ASSERT_TRUE(f.pumpUntil([&] {
      return shownPage() == "flatlandPage" && view->size() == QSize(1152, 720) &&
             view->rootObject()->width() == view->width() && fakes::findInWindow(view.get(), "sceneName");
    })) << shownPage();
  }
  void unsupported(const std::string& message) {
    std::map<std::string, std::string> entries{{"mac_minimum_app_version", "6"}};
    if (!message.empty()) entries["update_message"] = message;
    fakes::scriptedRemoteConfigOf(*c).set(fakes::loadedConfig(entries));
    ASSERT_TRUE(until([&] {
      QQuickItem* wall = find("minVersionWall");
      QQuickItem* text = find("wallMessage");
      return wall && wall->isVisible() && text && text->isVisible() == !message.empty();
    }));
  }
};

TEST_F(FlowScreens, LandingStartsEveryKeptHolderAndTheMenu) {
  for (const auto* handle : keptHolderHandles()) EXPECT_TRUE(c->exists(*handle)) << handle->name();
  ASSERT_EQ(menu->menus().size(), 1u);
  EXPECT_EQ(menu->menus()[0].label, "Platform Menu");
  EXPECT_EQ(menu->menus()[0].items.size(), 6u);
  // The window's first frame: drawn whole, not faded or grown in.
  QQuickItem* landing = find("landingPage");
  ASSERT_TRUE(landing);
  EXPECT_EQ(landing->opacity(), 1.0);
  EXPECT_EQ(landing->scale(), 1.0);
}

// The first frame is the landing alone: the kept holders (stores, Blender, the unpacker) start
// only once it is swapped, also where the window draws on this thread and swaps inside the frame,
// and the hidden wall lays out none of its text.
struct FlowFirstFrame : FlowScreens {
  void SetUp() override {}
};

// Ctrl+Q in the window, the platform's quit key on Linux, ends the run through the program's menu.
TEST_F(FlowFirstFrame, TheQuitKeyEndsTheRunFromTheWindow) {
  programsMenu = true;
  start(true);
  ASSERT_EQ(c->read(nativeMenuProvider)->menus().size(), 1u);
  QTimer::singleShot(0, view.get(), [&] { QTest::keyClick(view.get(), Qt::Key_Q, Qt::ControlModifier); });
  // Bounds the run should the key not end it.
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  bound.start(30s);
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(FlowFirstFrame, TheKeptHoldersStartAfterTheFirstSwap) {
  // The ones the landing itself reads (the event stream's overlay) are up before it shows.
  const auto started = [&] {
    std::vector<std::string> names;
    for (const auto* handle : keptHolderHandles())
      if (c->exists(*handle)) names.push_back(handle->name());
    return names;
  };
  std::vector<std::string> beforeShow, atSwap;
  bool swapped = false, wallText = true;
  start(true, [&] {
    beforeShow = started();
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(), [&] {
      if (swapped) return;
      swapped = true;
      atSwap = started();
      wallText = find("wallMessage") != nullptr;
    });
  });
  ASSERT_TRUE(until([&] { return swapped; }));
  EXPECT_EQ(atSwap, beforeShow);
  EXPECT_LT(beforeShow.size(), keptHolderHandles().size());
  EXPECT_FALSE(wallText);
  ASSERT_TRUE(until([&] {
    const auto& handles = keptHolderHandles();
    return std::all_of(handles.begin(), handles.end(), [&](const auto* h) { return c->exists(*h); });
  }));
}

// The sign-in, whose restore starts with the keyring's library, is followed once the landing's
// first frame is out; the landing then leaves on its states.
TEST_F(FlowFirstFrame, TheSignInIsFollowedAfterTheFirstSwap) {
  bool swapped = false, authAtSwap = true;
  start(true, [&] {
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(), [&] {
      if (swapped) return;
      swapped = true;
      authAtSwap = c->exists(authProvider);
    });
  });
  ASSERT_TRUE(until([&] { return swapped; }));
  EXPECT_FALSE(authAtSwap);
  ASSERT_TRUE(until([&] { return c->exists(authProvider); }));
  test::scriptedAuthOf(*c).set(AuthState::loggedOut());
  time->advance(500ms);
  EXPECT_TRUE(until([&] { return shownPage() == "qrCodeLoginPage"; })) << shownPage();
}

// The landing, every start's first frame, draws without the Controls libraries: they load with
// the first page that may use them, and the chosen style is the one that page gets.
TEST_F(FlowFirstFrame, TheLandingDrawsWithoutTheControlsLibraries) {
  if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
    GTEST_SKIP() << "other tests of this process may load them";
  const auto controlsLoaded = [] {
    const std::vector<std::string> files = fakes::loadedObjects();
    return std::any_of(files.begin(), files.end(), [](const std::string& file) {
      return file.find("libQt6QuickControls2.so") != std::string::npos ||
             file.find("libQt6QuickTemplates2.so") != std::string::npos ||
             file.find("/QtQuick/Controls/") != std::string::npos;
    });
  };
  ASSERT_FALSE(controlsLoaded()) << "the test program links them";
  bool swapped = false, atSwap = true;
  start(true, [&] {
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(), [&] {
      if (swapped) return;
      swapped = true;
      atSwap = controlsLoaded();
    });
  });
  ASSERT_TRUE(until([&] { return swapped; }));
  EXPECT_FALSE(atSwap);
  // The main window uses Controls, drawn in the chosen style alone.
  signIn();
  std::vector<std::string> styles;
  for (const std::string& file : fakes::loadedObjects()) {
    const std::string folder = "/QtQuick/Controls/";
    const auto at = file.find(folder);
    const auto end = at == std::string::npos ? at : file.find('/', at + folder.size());
    if (end != std::string::npos) styles.push_back(file.substr(at + folder.size(), end - at - folder.size()));
  }
  std::sort(styles.begin(), styles.end());
  styles.erase(std::unique(styles.begin(), styles.end()), styles.end());
  EXPECT_EQ(styles, (std::vector<std::string>{"Basic", "impl"}));
}

// The theme reaches the controls: the busy indicator stands out from the dark page it sits on
// (the platform's default style drew it black).
TEST_F(FlowScreens, LandingBusyIndicatorStandsOut) {
  QQuickItem* page = find("landingPage");
  QQuickItem* busy = find("landingBusy");
  ASSERT_TRUE(page && busy);
  shot("landing_busy", landing);
  // The page draws no fill of its own: the window's clear colour is its background.
  const QColor background = page->window()->color();
  ASSERT_EQ(lastShot.pixelColor(2, 2).name().toStdString(), background.name().toStdString());
  const QRect box = busy->mapRectToScene(QRectF(0, 0, busy->width(), busy->height())).toAlignedRect();
  ASSERT_GE(box.width(), 24);
  // 3:1 is the least contrast a graphical element needs to be seen; the dots cover about a tenth
  // of the indicator's box.
  EXPECT_GE(fakes::shareStandingOut(lastShot, box, background, 3.0), 0.05)
      << "indicator at " << box.x() << "," << box.y() << ", " << box.width() << "x" << box.height();
  EXPECT_EQ(cornersOf(box), std::vector<std::string>(4, background.name().toStdString()));
}

TEST_F(FlowScreens, SignInWindow) {
  test::scriptedAuthOf(*c).set(AuthState::loggedOut());
  ASSERT_TRUE(until([&] { return find("qrCodeLoginPage") != nullptr; }));
  time->advance(500ms);
  ASSERT_TRUE(until([&] { return view->size() == QSize(478, 296); })) << view->width() << "x" << view->height();
  EXPECT_TRUE(view->flags().testFlag(Qt::WindowStaysOnTopHint));
  // The window manager's frame stays: its close button is the only way to close this window.
  EXPECT_FALSE(view->flags().testFlag(Qt::FramelessWindowHint));
  // Signed out, the page fetches its code behind the sign-in spinner.
  shot("sign_in_478x296", {.accepting = {"signInSpinner"}});
  QQuickItem* spinner = fakes::findInWindow(view.get(), "signInSpinner");
  ASSERT_TRUE(spinner);
  const QRect box = spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height())).toAlignedRect();
  EXPECT_EQ(cornersOf(box), std::vector<std::string>(4, lastShot.pixelColor(2, 2).name().toStdString()));
}

// The window clears to the theme's background from before it is first shown, and still as it
// grows from the sign-in size to the main window's with the sign-in page shown.
TEST_F(FlowScreens, TheWindowGrowsInTheThemesBackground) {
  EXPECT_EQ(view->color(), ThemeValues().background());
  test::scriptedAuthOf(*c).set(AuthState::loggedOut());
  time->advance(500ms);
  ASSERT_TRUE(until([&] { return find("qrCodeLoginPage") && view->size() == QSize(478, 296); }));
  test::scriptedAuthOf(*c).set(AuthState::loggedIn(test::fakeUser()));
  ASSERT_TRUE(until([&] { return view->size() == QSize(1152, 720); })) << view->width() << "x" << view->height();
  EXPECT_EQ(shownPage(), "qrCodeLoginPage");
  EXPECT_EQ(view->color(), ThemeValues().background());
  shot("sign_in_grown_to_1152x720", {.accepting = {"signInSpinner"}});
}

// The landing leaves for the sign-in page on the first report of no user or an anonymous one,
// for the main window on a signed-in user, and stays for the steps in between.
TEST_F(FlowScreens, LandingSwitchesOnTheStatesThatDecide) {
  const auto anonymous = test::fakeUser(QStringLiteral("anon-1"), true);
  const std::pair<AuthState, const char*> cases[] = {
      {auth_state::WaitingForVerification{anonymous, "token", "uid", std::nullopt}, "landingPage"},
      {AuthState::loggedOut(), "qrCodeLoginPage"},
      {AuthState::loggedInAnonymous(anonymous), "qrCodeLoginPage"},
      {AuthState::loggedIn(test::fakeUser()), "flatlandPage"},
      {auth_state::LoggingInAnonymous{}, "landingPage"},
      {auth_state::FetchingLoginToken{anonymous, std::nullopt}, "landingPage"},
  };
  for (const auto& [auth, page] : cases) {
    SCOPED_TRACE(auth.toString());
    TearDown();
    c.reset();
    SetUp();
    ASSERT_TRUE(find("landingPage"));
    test::scriptedAuthOf(*c).set(auth);
    time->advance(500ms);
    EXPECT_TRUE(until([&] { return shownPage() == page; })) << shownPage();
    // A page that stays has no moment to wait for: a slow machine can only miss a switch here.
    if (std::string(page) == "landingPage") settle(landing);
    EXPECT_EQ(shownPage(), page);
  }
}

// Signing in on the sign-in page grows the window to the main window's size and style first; the
// main window page follows half a second later.
TEST_F(FlowScreens, SignInFromTheQrPageOpensTheMainWindow) {
  test::scriptedAuthOf(*c).set(AuthState::loggedOut());
  time->advance(500ms);
  ASSERT_TRUE(until([&] { return find("qrCodeLoginPage") && view->size() == QSize(478, 296); }));
  test::scriptedAuthOf(*c).set(AuthState::loggedIn(test::fakeUser()));
  ASSERT_TRUE(until([&] { return view->size() == QSize(1152, 720); })) << view->width() << "x" << view->height();
  EXPECT_EQ(view->minimumSize(), QSize(1152, 720));
  EXPECT_FALSE(view->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(view->flags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(shownPage(), "qrCodeLoginPage");
  time->advance(500ms);
  EXPECT_TRUE(until([&] { return shownPage() == "flatlandPage"; })) << shownPage();
}

// Signed in on the landing, the main window's page loads while the flow waits out its switch, so
// that it takes the landing's place as the wait ends; a run signed out never loads it.
TEST_F(FlowScreens, TheMainWindowLoadsWhileTheFlowWaitsAndOnlyForASignedInUser) {
  auto* model = qobject_cast<FlowEntryModel*>(find("flowEntry")->property("flowModel").value<QObject*>());
  ASSERT_TRUE(model);
  const auto mainWindow = [&]() -> QQmlComponent* {
    for (auto* page : model->findChildren<QQmlComponent*>()) {
      if (page->url().fileName() == QLatin1String("Flatland.qml")) return page;
    }
    return nullptr;
  };
  test::scriptedAuthOf(*c).set(AuthState::loggedOut());
  time->advance(500ms);
  ASSERT_TRUE(until([&] { return shownPage() == "qrCodeLoginPage"; })) << shownPage();
  EXPECT_FALSE(mainWindow());

  TearDown();
  c.reset();
  SetUp();
  test::scriptedAuthOf(*c).set(AuthState::loggedIn(test::fakeUser()));
  model = qobject_cast<FlowEntryModel*>(find("flowEntry")->property("flowModel").value<QObject*>());
  ASSERT_TRUE(until([&] { return mainWindow() && mainWindow()->isReady(); }));
  EXPECT_EQ(shownPage(), "landingPage");
  time->advance(500ms);
  EXPECT_TRUE(until([&] { return shownPage() == "flatlandPage"; })) << shownPage();
}

TEST_F(FlowScreens, MainWindowAndWalls) {
  signIn();
  EXPECT_EQ(view->size(), QSize(1152, 720));
  EXPECT_EQ(view->minimumSize(), QSize(1152, 720));
  EXPECT_TRUE(find("flatlandPage"));
  EXPECT_TRUE(c->exists(autoUpdateControllerProvider));
  EXPECT_EQ(view->rootObject()->property("breakpoint").toString(), "TABLET");
  shot("main_1152x720");

  unsupported("Please update Vorlane Hub to keep <b>working</b>.");
  EXPECT_TRUE(find("minVersionWall")->isVisible());
  EXPECT_TRUE(find("wallMessage")->isVisible());
  EXPECT_TRUE(menu->trigger("Check for Updates..."));  // still usable under the wall
  shot("min_version_wall_message");
  unsupported("");
  EXPECT_FALSE(find("wallMessage")->isVisible());
  shot("min_version_wall_logo_only");
}

// A page at rest draws no frame: what turns or fades runs only while it is seen. The sign-in page
// with its code shown and the main window come to rest; the landing is its spinner alone, which
// turns while the sign-in settles.
TEST_F(FlowScreens, SignInAndMainWindowComeToRest) {
  test::scriptedAuthOf(*c).set(AuthState::loggedOut());
  time->advance(500ms);
  ASSERT_TRUE(until([&] { return shownPage() == "qrCodeLoginPage"; })) << shownPage();
  const auto anonymous = test::fakeUser(QStringLiteral("anon-1"), true);
  test::scriptedAuthOf(*c).set(auth_state::WaitingForVerification{anonymous, "token", "uid", std::nullopt});
  time->advance(2s);
  ASSERT_TRUE(until([&] {
    QQuickItem* code = fakes::findInWindow(view.get(), "qrColumn");
    return code && code->opacity() == 1.0;
  }));
  int frames = 0;
  EXPECT_TRUE(fakes::comesToRest(view.get(), &frames)) << "the sign-in page drew " << frames << " frames";

  signIn();
  EXPECT_TRUE(fakes::comesToRest(view.get(), &frames)) << "the main window drew " << frames << " frames";
}

// Texts shown on the page that are not plain, by object name (or class): markup in a text from the
// service must not be interpreted.
std::vector<std::string> richTexts(QQuickItem* item) {
  std::vector<std::string> found;
  // A text field's placeholder is our own fixed text, never the service's.
  if (item->inherits("QQuickText") && !item->inherits("QQuickPlaceholderText") &&
      item->property("textFormat").toInt() != 0 /* Text.PlainText */)
    found.push_back(item->objectName().isEmpty() ? item->metaObject()->className() : item->objectName().toStdString());
  for (QQuickItem* child : item->childItems())
    for (auto& name : richTexts(child)) found.push_back(std::move(name));
  return found;
}

TEST_F(FlowScreens, EveryTextOnThePagesIsPlain) {
  EXPECT_EQ(richTexts(view->contentItem()), std::vector<std::string>{}) << "landing";
  test::scriptedAuthOf(*c).set(AuthState::loggedOut());
  time->advance(500ms);
  ASSERT_TRUE(until([&] { return shownPage() == "qrCodeLoginPage"; })) << shownPage();
  EXPECT_EQ(richTexts(view->contentItem()), std::vector<std::string>{}) << "sign-in";
  signIn();
  unsupported("Please update <i>now</i>");
  ASSERT_TRUE(find("wallMessage")->isVisible());
  EXPECT_EQ(richTexts(view->contentItem()), std::vector<std::string>{}) << "main window and wall";
}

// Every page sees the breakpoint of the window's width; the edges belong to the wider one.
TEST_F(FlowScreens, BreakpointsAtTheirEdges) {
  const std::pair<int, const char*> cases[] = {{800, ""},        {1151, ""},        {1152, "TABLET"},
                                               {1299, "TABLET"}, {1300, "DESKTOP"}, {2560, "DESKTOP"}};
  for (const auto& [width, expected] : cases) {
    view->resize(width, 800);
    ASSERT_TRUE(fakes::processEventsUntil([&] { return view->rootObject()->width() == width; })) << width;
    EXPECT_EQ(view->rootObject()->property("breakpoint").toString().toStdString(), expected) << width;
  }
}

TEST_F(FlowScreens, ToastAndSceneLocationDialog) {
  signIn();
  ASSERT_NE(spawnGeneralToast(find("flatlandPage"), "Scene saved", 60s), 0);
  // It slides in to the window's corner.
  const auto corner = [&] {
    QQuickItem* toast = fakes::findInWindow(view.get(), "generalToast");
    return toast ? toast->mapToScene(QPointF(toast->width(), toast->height())) : QPointF(-1, -1);
  };
  ASSERT_TRUE(until([&] { return corner() == QPointF(view->width(), view->height()); }))
      << corner().x() << "," << corner().y();
  EXPECT_EQ(fakes::findInWindow(view.get(), "generalToast")->width(), 400);
  shot("toast_bottom_right");

  QQmlComponent component(view->engine());
  loadFromModule(component, "Vorlane.SceneLocation", "SceneLocationDialog");
  std::unique_ptr<QObject> dialog(
      component.createWithInitialProperties({{"parent", QVariant::fromValue(view->contentItem())}}));
  ASSERT_TRUE(dialog) << component.errorString().toStdString();
  QMetaObject::invokeMethod(dialog.get(), "open");
  shot("scene_location_dialog");
}

}  // namespace
