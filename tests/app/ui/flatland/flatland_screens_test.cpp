/*
 * Drives the main window in tests and checks what the user sees against the state behind it. The
 * fixture starts a container wired to a fake cloud, signs an account in, loads a QML page into a
 * QQuickView attached to that container, and finds items in it by object name. Tests act through
 * those items, then read both the items and the container's providers, which share one state.
 * Nothing advances unless a test pumps the loop and clock, so actions are followed by a fixed
 * number of rounds or by a wait for a condition. Data the window should find at its first load has
 * to be in the cloud or the cache before sign-in.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "app/main.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/engine_container.h"
#include "app/state/flatland/flatland_providers.h"
#include "app/state/flow/app_flow_controller.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/state/processing_takes/processing_jobs_controller.h"
#include "app/state/sse/sse_state_controller.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/ui/common/view_models/qml_id.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/ui/flatland/flatland_model.h"
#include "app/ui/scene_detail/scene_detail_model.h"
#include "tests/app/state/http_connection/endpoint_fixture.h"
#include "tests/support/fake_platform.h"
#include "tests/support/qt_messages.h"
#include "tests/support/screen_view.h"
#include "tests/support/service_config_fixture.h"
#include "tests/support/window_items.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// The main window over the fake cloud, a real cache and the add-on endpoint on 127.0.0.1.
struct FlatlandScreens : ::testing::Test, fakes::ScreenView {
  test::EndpointFixture e;
  std::shared_ptr<fakes::FakeWindowManager> windows = std::make_shared<fakes::FakeWindowManager>();

  // A fatal failure here makes GoogleTest skip the test body, so tests may rely on a started
  // container.
  void SetUp() override {
    // The window's feeds ask GraphQL where the fake serves it.
    ASSERT_TRUE(
        e.start({state::overrideWithValue(windowManagerProvider, std::shared_ptr<WindowManager>(windows)),
                 state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(e.f.cloud->baseUrl()))}));
  }
  // The view comes from the ScreenView base, and base classes are destroyed after members. Without
  // this reset the window would outlive `e` and the container its engine is attached to.
  void TearDown() override { view.reset(); }

  // The container is attached and the engine prepared before the root is set, because QML starts
  // to use both as soon as it is loaded. A failed ASSERT leaves only this helper, so the calling
  // test goes on without the final pump.
  void show(const char* module, const char* type, QSize size = {1152, 720}) {
    view = std::make_unique<QQuickView>();
    EngineContainer::attach(*view->engine(), *e.c);
    prepareEngine(*view->engine());
    // The root item follows the window's size, so the resize below decides the layout the tests
    // measure.
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(QColor(0x12, 0x13, 0x16));
    setViewRoot(*view, module, type);
    // With an empty error list value(0) gives a default error, so building the message cannot run
    // past the list.
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->resize(size);
    view->show();
    pump();
  }
  // Rounds of the account fixture's loop and clock.
  void pump(int rounds = 60) { e.f.pump(rounds); }
  // Signs in and waits for the account, as the program does before it shows the main window.
  void signIn(const char* firebaseUid) {
    e.f.signIn(firebaseUid);
    authenticate();
  }
  // The account holder's sign-in, which the program starts with the sign-in and which may still run
  // when the main window shows.
  void authenticate() {
    // This is apart from e.f.signIn so that a test can show the window between the two steps.
    e.c->notifier(meProvider).login();
    // An account read from the cache already counts as authenticated, so the wait also asks for
    // one that did not come from there.
    ASSERT_TRUE(e.f.pumpUntil([&] {
      const auto* a = e.c->read(meProvider).authenticatedOrNull();
      return a && !a->isCache;
    }));
    pump();
  }
  // Gives null when nothing matches. Pass false for visibleOnly to reach an item that is built but
  // hidden, or to prove that it was not built at all.
  QQuickItem* find(const QString& name, bool visibleOnly = true) {
    return fakes::findInWindow(view.get(), name, visibleOnly);
  }
  std::vector<QQuickItem*> findAll(const QString& name) { return fakes::findAllInWindow(view.get(), name); }
  // The page hands its model out as a plain QObject. The result is null when the page is not shown
  // or its model is of another type, so helpers that go through model() need show() first.
  FlatlandModel* model() {
    QQuickItem* page = find("flatlandPage");
    return page ? qobject_cast<FlatlandModel*>(page->property("model").value<QObject*>()) : nullptr;
  }
  std::vector<std::string> destinationLabels() {
    std::vector<std::string> out;
    for (const FlatlandDestinationEntry& d : model()->state().destinations) out.push_back(d.label.toStdString());
    return out;
  }
  // The index follows the order of the navigation entries: 0 is Scenes, 1 My Uploads, 2 Settings
  // and 3 Dev.
  int selected() { return e.c->read(selectedDestinationProvider); }
  // Takes the current index as a position among the view's child items. An index without a child
  // gives null there and an empty name here.
  QString pageShown() {
    QQuickItem* pages = find("pageView");
    const int index = pages->property("currentIndex").toInt();
    QQuickItem* page = pages->childItems().value(index);
    // Pages built on demand sit in a loader.
    if (page && page->inherits("QQuickLoader")) page = page->property("item").value<QQuickItem*>();
    return page ? page->objectName() : QString();
  }
  // Looks among hidden items too, because the depth is also read while another tab covers the
  // scenes page.
  int sceneDepth() { return find("scenesTab", false)->property("depth").toInt(); }
  // Invokes the item's clicked signal directly, with no pointer and no hit test. That is why it
  // also works on an item that is hidden or takes no room, which tap() could not reach.
  void click(QQuickItem* item) {
    ASSERT_TRUE(item);
    QMetaObject::invokeMethod(item, "clicked");
    pump(10);
  }
  // A press of the pointer in the middle of the item, as the user makes it.
  void tap(QQuickItem* item) {
    ASSERT_TRUE(item);
    // mouseClick expects window coordinates, so the item's own centre is mapped to the scene
    // first.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    pump(10);
  }
  // The labels of the highlighted entries of the navigation column.
  std::vector<std::string> highlighted() {
    std::vector<std::string> out;
    fakes::eachWindowItem(find("tabColumn"), [&](QQuickItem* item) {
      // The name prefix leaves out other items of the column. An item without a selected property
      // gives an invalid variant, which reads as false.
      if (item->objectName().startsWith("destination_") && item->property("selected").toBool()) {
        out.push_back(item->objectName().toStdString());
      }
    });
    return out;
  }
  void beforeShot() override { pump(30); }
  // Changes the record in the cloud and fetches it again, then waits on the page's model instead
  // of the provider. When it returns, the flag has travelled the whole way to the window, which
  // therefore must be shown already.
  void setSuperCreator(bool on) {
    e.f.cloud->updateRecord("creator", 1001, {{"is_supercreator", on}});
    e.c->notifier(meProvider).refreshCreator();
    ASSERT_TRUE(e.f.pumpUntil([&] { return model()->state().superCreator == on; }));
    pump(10);
  }
};

}  // namespace

// Dev comes last, so adding or removing it never shifts the index of the three ordinary entries.
TEST(TabDestinations, DevIsListedOnlyForASuperCreator) {
  using D = FlatlandModel::Destination;
  const std::vector<TabDestination> ordinary{
      {"Scenes", D::Scenes}, {"My Uploads", D::Assets}, {"Settings", D::Settings}};
  EXPECT_EQ(getTabDestinations(false), ordinary);
  auto super = ordinary;
  super.push_back({"Dev", D::Dev});
  EXPECT_EQ(getTabDestinations(true), super);
}

// The drawer test compares modes by value, which proves something only if the two modes are
// unequal.
TEST(EndTabModes, TextForms) {
  EXPECT_EQ(EndTabMode::jobs().toString(), "EndTabMode.jobs()");
  EXPECT_EQ(EndTabMode::softwareConnections().toString(), "EndTabMode.softwareConnections()");
  EXPECT_NE(EndTabMode::jobs(), EndTabMode::softwareConnections());
}

TEST_F(FlatlandScreens, TheDeveloperPageFollowsTheAccount) {
  // Calls the account fixture directly, not signIn(), so that the window is up before the account
  // is authenticated.
  e.f.signIn(fakes::kAdaFirebaseUid);
  show("Vorlane.Flatland", "Flatland");
  ASSERT_TRUE(model());
  EXPECT_FALSE(find("profileMenuAnchor")) << "no profile menu before the account is authenticated";

  authenticate();
  EXPECT_EQ(destinationLabels(), (std::vector<std::string>{"Scenes", "My Uploads", "Settings"}));
  EXPECT_TRUE(find("profileMenuAnchor"));
  // Searching hidden items as well tells a page that was never built from one that is merely not
  // shown.
  EXPECT_FALSE(find("devTab", /*visibleOnly*/ false)) << "the developer page is not even built";
  EXPECT_EQ(find("tabColumn")->width(), 224);
  ASSERT_TRUE(e.f.pumpUntil([&] { return find("sceneName") != nullptr; })) << "the scenes list's first page";
  shot("main_window_ordinary");
  tap(find("profileMenuAnchor"));
  ASSERT_TRUE(e.f.pumpUntil([&] { return find("logoutButton") != nullptr; }));
  pump(30);
  shot("main_window_profile_menu");
  // Escape closes the menu, and the wait for its button to vanish keeps the menu out of the later
  // steps and pictures.
  QTest::keyClick(view.get(), Qt::Key_Escape);
  ASSERT_TRUE(e.f.pumpUntil([&] { return find("logoutButton") == nullptr; }));

  setSuperCreator(true);
  EXPECT_EQ(destinationLabels().back(), "Dev");
  click(find("destination_dev"));
  EXPECT_EQ(selected(), 3);
  EXPECT_EQ(pageShown(), "devTab");
  shot("main_window_super_creator");

  // The flag turning off while "Dev" is shown takes the entry away and highlights none; the page
  // stays until another entry is tapped.
  setSuperCreator(false);
  EXPECT_EQ(destinationLabels().size(), 3u);
  // Three entries have the indexes 0 to 2, so the kept index 3 matches none of them, while the
  // page view still shows its fourth page.
  EXPECT_EQ(selected(), 3);
  EXPECT_EQ(pageShown(), "devTab");
  EXPECT_EQ(highlighted(), std::vector<std::string>{});
  click(find("destination_settings"));
  EXPECT_EQ(pageShown(), "settingsTab");
  EXPECT_EQ(highlighted(), std::vector<std::string>{"destination_settings"});
  // Leaving the page while its entry is gone also destroys it. The other pages stay built when
  // hidden.
  EXPECT_FALSE(find("devTab", false));
}

// The window opens on the scenes list alone: the other pages (and the assets feed) are built when
// first shown and kept while other tabs show, so the assets grid keeps its place.
// A rise of the jobs in flight shows the jobs spinner with their count in its centre, and Qt
// reports no binding loop on the way.
TEST_F(FlatlandScreens, TheJobsSpinnerShowsWithoutABindingLoop) {
  // Created before the window, so that warnings raised while QML is being loaded are caught as
  // well.
  test::QtMessages messages;
  // The handle is held to the end of the test, so the stream state has a listener whatever the
  // window itself listens to.
  auto stream = e.c->listen(sseStateProvider, [](const auto&, const auto&) {});
  signIn(fakes::kAdaFirebaseUid);
  show("Vorlane.Flatland", "Flatland");
  // The snapshots below are pushed over the stream, so it has to be connected first.
  ASSERT_TRUE(e.f.pumpUntil([&] { return e.c->read(sseStateProvider).is<sse_state::Connected>(); }));
  const Json jobs = e.f.cloud->processingJobs();
  ASSERT_FALSE(jobs.empty());
  // The jobs are taken to zero and then put back, so the test sees a real rise. The second
  // snapshot is a minute later than the first, which makes it the newer one.
  e.f.cloud->setProcessingJobs(Json::array());
  ASSERT_EQ(e.f.cloud->pushJobsSnapshot("2030-01-01T09:00:00.000Z"), 1);
  ASSERT_TRUE(e.f.pumpUntil([&] { return e.c->read(processingTakeStateProvider).totalProcessingTakes() == 0; }));

  e.f.cloud->setProcessingJobs(jobs);
  ASSERT_EQ(e.f.cloud->pushJobsSnapshot("2030-01-01T09:01:00.000Z"), 1);
  QQuickItem* look = nullptr;
  // Finding the spinner is not enough. The wait goes on until it is fully opaque, and looks it up
  // again each round in case it was rebuilt.
  ASSERT_TRUE(e.f.pumpUntil([&] {
    look = find("jobsSpinnerLook");
    return look && look->opacity() == 1;
  }));
  EXPECT_TRUE(messages.containing("Binding loop").isEmpty())
      << messages.containing("Binding loop").join('\n').toStdString();
  // The count sits in the middle of the spinner.
  QQuickItem* count = nullptr;
  // The count has no name to search for, so the first item whose text equals the number of jobs is
  // taken.
  fakes::eachWindowItem(look, [&](QQuickItem* item) {
    if (!count && item->property("text").toString() ==
                      QString::number(e.c->read(processingTakeStateProvider).totalProcessingTakes()))
      count = item;
  });
  ASSERT_TRUE(count);
  const QPointF middle = look->mapToScene(QPointF(look->width() / 2, look->height() / 2));
  const QPointF countMiddle = count->mapToScene(QPointF(count->width() / 2, count->height() / 2));
  // One pixel of slack allows for rounding. A text 7 wide in a spinner 20 wide belongs at 6.5;
  // placed at 6, its middle is 9.5 and not 10.
  EXPECT_LE(std::abs(middle.x() - countMiddle.x()), 1.0);
  EXPECT_LE(std::abs(middle.y() - countMiddle.y()), 1.0);
}

TEST_F(FlatlandScreens, PagesAreBuiltWhenFirstShownAndKept) {
  signIn(fakes::kAdaFirebaseUid);
  show("Vorlane.Flatland", "Flatland");
  ASSERT_EQ(pageShown(), "scenesTab");
  EXPECT_FALSE(find("assetsTab", false));
  EXPECT_FALSE(find("settingsTab", false));

  click(find("destination_assets"));
  ASSERT_EQ(pageShown(), "assetsTab");
  // QPointer turns null when the item is destroyed. The comparison at the end then fails for a
  // rebuilt page even if the new item landed at the old address, which a raw pointer would miss.
  QPointer<QQuickItem> assets = find("assetsTab");
  EXPECT_FALSE(find("settingsTab", false));
  click(find("destination_settings"));
  EXPECT_EQ(pageShown(), "settingsTab");
  click(find("destination_scenes"));
  EXPECT_EQ(pageShown(), "scenesTab");
  EXPECT_TRUE(find("settingsTab", false));
  click(find("destination_assets"));
  EXPECT_EQ(pageShown(), "assetsTab");
  EXPECT_EQ(find("assetsTab"), assets.data()) << "the assets page was built again";
}

// The developer's own switch that simulates an ordinary account can be turned off again: the page
// that holds it stays shown while the simulation hides its entry.
TEST_F(FlatlandScreens, TheSimulationOfAnOrdinaryAccountCanBeTurnedOff) {
  // Set before sign-in, so the first fetch already carries the flag. setSuperCreator() could not
  // be used yet, as it needs the shown window.
  e.f.cloud->updateRecord("creator", 1001, {{"is_supercreator", true}});
  signIn(fakes::kAdaFirebaseUid);
  show("Vorlane.Flatland", "Flatland");
  click(find("destination_dev"));
  ASSERT_EQ(pageShown(), "devTab");

  // A real press, so that the switch changes its own checked state as it does for a user; click()
  // only invokes the signal.
  tap(find("simulationSwitch"));
  // The test leaves the cloud's record at true, so the model's flag falls through the simulation
  // alone.
  ASSERT_TRUE(e.f.pumpUntil([&] { return !model()->state().superCreator; }));
  pump(10);
  EXPECT_EQ(destinationLabels(), (std::vector<std::string>{"Scenes", "My Uploads", "Settings"}));
  EXPECT_EQ(pageShown(), "devTab");
  EXPECT_EQ(highlighted(), std::vector<std::string>{});
  ASSERT_TRUE(find("simulationSwitch"));
  EXPECT_TRUE(find("simulationSwitch")->property("checked").toBool());
  shot("main_window_simulating_ordinary");

  tap(find("simulationSwitch"));
  ASSERT_TRUE(e.f.pumpUntil([&] { return model()->state().superCreator; }));
  pump(10);
  EXPECT_EQ(destinationLabels().back(), "Dev");
  EXPECT_EQ(pageShown(), "devTab");
  // No navigation entry was tapped in between, so the highlight returns because the selection was
  // kept.
  EXPECT_EQ(highlighted(), std::vector<std::string>{"destination_dev"});
  EXPECT_FALSE(find("simulationSwitch")->property("checked").toBool());
}

TEST_F(FlatlandScreens, ReTappingScenesReturnsToTheSceneList) {
  signIn(fakes::kAdaFirebaseUid);
  show("Vorlane.Flatland", "Flatland");
  QMetaObject::invokeMethod(find("scenesTab"), "openScene", Q_ARG(QVariant, 301));
  pump(10);
  ASSERT_EQ(sceneDepth(), 2);
  // The counter is compared with this starting value, so earlier pops do not matter.
  const int count = e.c->read(scenesTabPopCountProvider);

  // Each row is one tap and the state after it, with bumps counted from the start. Settings leaves
  // depth 2, the first return to Scenes keeps it, the next tap pops to 1, and the last finds only
  // the list yet still raises the counter to 2.
  struct Step {
    const char* tap;
    int selected;
    int depth;
    int bumps;
  };
  // Another tab first: coming back keeps the scene page; only a tap while selected pops.
  for (const Step& step : {Step{"destination_settings", 2, 2, 0}, Step{"destination_scenes", 0, 2, 0},
                           Step{"destination_scenes", 0, 1, 1}, Step{"destination_scenes", 0, 1, 2}}) {
    click(find(step.tap));
    EXPECT_EQ(selected(), step.selected) << step.tap;
    EXPECT_EQ(sceneDepth(), step.depth) << step.tap;
    EXPECT_EQ(e.c->read(scenesTabPopCountProvider), count + step.bumps) << step.tap;
  }
  EXPECT_EQ(pageShown(), "scenesTab");
}

// Ids past 32 bits travel from the scenes tab into the scene page without being cut.
TEST_F(FlatlandScreens, AnOpenedSceneKeepsAnIdPastThirtyTwoBits) {
  // Cut to 32 bits this id would be 301, which is itself the id of a scene, so a truncated value
  // would look plausible. The shift is done on a 64-bit one because shifting an int by 40 is
  // undefined.
  constexpr std::int64_t id = (std::int64_t{1} << 40) + 301;
  signIn(fakes::kAdaFirebaseUid);
  show("Vorlane.Flatland", "Flatland");
  QMetaObject::invokeMethod(find("scenesTab"), "openScene", Q_ARG(QVariant, qml_id::toQml(id)));
  ASSERT_TRUE(e.f.pumpUntil([&] { return sceneDepth() == 2; }));
  const auto pages = view->rootObject()->findChildren<SceneDetailModel*>();
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(pages.front()->composableId(), id);
  // QML sees the id as a double, which holds whole numbers exactly up to 2^53, well above this
  // one.
  EXPECT_EQ(qml_id::fromQml(pages.front()->property("composableId").toDouble()), id);
}

TEST_F(FlatlandScreens, TheEndDrawerShowsWhatItsModeNames) {
  signIn(fakes::kAdaFirebaseUid);
  show("Vorlane.Flatland", "Flatland");
  // A Qt Quick Controls drawer is a popup, a QObject and not an item, so it is looked up in the
  // object tree and not with find().
  QObject* drawer = view->rootObject()->findChild<QObject*>("endDrawer");
  ASSERT_TRUE(drawer);
  auto* content = drawer->findChild<QQuickItem*>("endDrawerContent");
  ASSERT_TRUE(content);

  // No mode: an empty panel of its full width.
  ASSERT_TRUE(e.c->read(mainScaffoldKeyProvider)->openEndDrawer());
  pump();
  EXPECT_TRUE(drawer->property("opened").toBool());
  EXPECT_EQ(drawer->property("width").toInt(), 420);
  EXPECT_EQ(content->property("item").value<QObject*>(), nullptr);
  // Closed before the table runs, since an already open drawer would make its first check pass
  // without the click.
  QMetaObject::invokeMethod(drawer, "close");
  pump();

  struct Case {
    const char* indicator;
    const char* panel;
    EndTabMode mode;
  };
  for (const Case& k :
       {Case{"jobsIndicator", "processingJobsColumn", EndTabMode::jobs()},
        Case{"softwareConnectionsIndicator", "softwareConnectionsColumn", EndTabMode::softwareConnections()}}) {
    // The connections indicator takes no room without a connection; its click is the same.
    click(find(k.indicator, /*visibleOnly*/ false));
    pump();
    EXPECT_TRUE(drawer->property("opened").toBool()) << k.panel;
    EXPECT_EQ(e.c->read(endTabModeProvider), k.mode);
    auto* panel = content->property("item").value<QQuickItem*>();
    ASSERT_TRUE(panel) << k.panel;
    EXPECT_EQ(panel->objectName(), k.panel);
    // Its close button pops the drawer and leaves the mode as it was.
    QQuickItem* close = nullptr;
    // The button is searched for inside the current panel. If there is none, click() receives null
    // and fails the test.
    fakes::eachWindowItem(panel, [&](QQuickItem* i) {
      if (i->objectName() == "endDrawerClose") close = i;
    });
    click(close);
    pump();
    EXPECT_FALSE(drawer->property("opened").toBool()) << k.panel;
    EXPECT_EQ(e.c->read(endTabModeProvider), k.mode);
  }

  view.reset();
  EXPECT_FALSE(e.c->read(mainScaffoldKeyProvider)->attached()) << "no window, nothing to open";
  // With no window attached there is nothing to observe, so the call only has to return normally.
  openEndTab(*e.c, EndTabMode::jobs());
}

TEST_F(FlatlandScreens, SigningOutReturnsToSignInOnTheFirstPage) {
  // Called before the sign-in, so that the flow has the whole change to follow.
  e.c->notifier(appFlowProvider).followSignIn();
  signIn(fakes::kAdaFirebaseUid);
  ASSERT_TRUE(e.f.pumpUntil([&] { return e.c->read(appFlowProvider).kind == AppFlow::Kind::flatland; }));
  show("Vorlane.Flatland", "Flatland");
  // The selection starts at 0, so it is moved away first; otherwise the return to 0 after signing
  // out would prove nothing.
  click(find("destination_settings"));
  ASSERT_EQ(selected(), 2);
  e.f.signOut();
  pump();
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(e.c->read(appFlowProvider).kind, AppFlow::Kind::auth);
}

TEST_F(FlatlandScreens, WorkspaceDialogListsOwnAndMemberWorkspaces) {
  signIn(fakes::kAdaFirebaseUid);
  show("Vorlane.Flatland", "Flatland");
  EXPECT_EQ(find("workspaceSelectorLabel")->property("text").toString(), "Default Workspace");
  // Counted after sign-in, so the requests made for signing in are not mistaken for the one made
  // by the dialog.
  const int refreshes = e.f.requests(fakes::AccountFixture::kMeDetail);
  click(find("workspaceSelector"));
  pump();
  ASSERT_TRUE(find("workspaceDialogPage"));
  EXPECT_EQ(e.f.requests(fakes::AccountFixture::kMeDetail), refreshes + 1) << "one account refresh per opening";

  // Collects the label inside each row of the given name, so own and member workspaces can be
  // checked apart.
  auto labels = [&](const char* row) {
    std::vector<std::string> out;
    for (QQuickItem* r : findAll(row)) {
      fakes::eachWindowItem(r, [&](QQuickItem* i) {
        if (i->objectName() == "workspaceRowLabel") out.push_back(i->property("text").toString().toStdString());
      });
    }
    return out;
  };
  auto checked = [&] { return findAll("workspaceCheck").size(); };
  EXPECT_EQ(labels("ownWorkspaceRow"), std::vector<std::string>{"Studio North"});
  EXPECT_EQ(labels("memberWorkspaceRow"), std::vector<std::string>{"Client Review"});
  EXPECT_TRUE(find("memberWorkspacesTitle"));
  EXPECT_EQ(checked(), 1u);
  QQuickItem* page = find("workspaceDialogPage");
  const QPointF at = page->mapToScene(QPointF(0, 0));
  EXPECT_EQ(page->width(), 250);
  EXPECT_NEAR(at.y(), 64, 1);
  shot("workspace_dialog");

  // A tap selects by value and keeps the dialog open.
  auto* dialogModel = page->property("model").value<QObject*>();
  // Row 0 of the member list is "Client Review", whose id is the 502 expected below.
  QMetaObject::invokeMethod(dialogModel, "selectMember", Q_ARG(int, 0));
  pump();
  ASSERT_TRUE(e.c->read(workspaceSelectorProvider));
  EXPECT_EQ(e.c->read(workspaceSelectorProvider)->id, 502);
  EXPECT_TRUE(find("workspaceDialogPage"));
  // Still one mark, so the check moved to the new row and was not added to the old one.
  EXPECT_EQ(checked(), 1u);
  EXPECT_EQ(find("workspaceSelectorLabel")->property("text").toString(), "Client Review");
  shot("workspace_dialog_member_selected");

  // A stored selection that differs from the fresh summary in any field is not checked.
  WorkspaceBase stale = *e.c->read(workspaceSelectorProvider);
  stale.name = "Client Review (old)";
  e.c->notifier(workspaceSelectorProvider).select(stale);
  pump();
  // The id is still 502 and only the name differs. Matching by id alone would leave one row
  // checked.
  EXPECT_EQ(checked(), 0u);
}

TEST_F(FlatlandScreens, PluginConnectionsOfARealAddonClient) {
  e.seedComposables();
  {
    // Scene 301's current version, content version 3, as an earlier run cached it.
    LocalCacheDatabase& db = *fakes::runTask(state::awaitData(*e.c, cacheDatabaseProvider));
    const Json data = *fakes::composableSeed().version(3101);
    // Written before sign-in and before the window exists, so the connection card can find the
    // version at once. Its content version 3 is what the chip later shows as "V3".
    ComposableVersionStateController::writeToCache(ComposableVersion::fromJson(data), db, std::nullopt, &data,
                                                   e.f.time->now());
  }
  signIn(fakes::kAdaFirebaseUid);
  show("Vorlane.Flatland", "Flatland");
  EXPECT_FALSE(find("softwareConnectionsIndicator")) << "no room taken without a connection";
  click(find("softwareConnectionsIndicator", /*visibleOnly*/ false));
  pump();
  ASSERT_TRUE(find("softwareConnectionsColumn"));
  EXPECT_TRUE(findAll("connectionCard").empty()) << "no connection yet: the header alone";
  EXPECT_FALSE(find("connectionsError"));

  // An add-on announces itself on the endpoint; another Blender is still starting; a launch fails.
  test::AddonListener addon;
  ASSERT_EQ(e.post(test::connectionRequestJson("c_courtyard_dusk", "conn-1", std::to_string(addon.port()))).status,
            200);
  e.endpoint().addConnecting("conn-2", 302);
  // Neither the scene file nor the program exists in the test's folder, so the launch fails and
  // puts up the error text.
  e.endpoint().openBlenderScene(e.f.dbFolder.filePath("missing.blend"), e.f.dbFolder.filePath("no-blender"), 302);
  // The outcome is kept and asserted only after the picture, so a failed wait still leaves a
  // picture to look at.
  const bool shown = e.f.pumpUntil([&] { return !findAll("versionChip").empty() && find("connectionsError"); });
  pump();
  shot("plugin_connections");
  ASSERT_TRUE(shown) << e.state().toString();

  EXPECT_TRUE(find("connectionsError")->property("text").toString().startsWith("Error: "));
  // The line belongs to conn-2. The failed launch for the same scene leaves none of its own.
  EXPECT_EQ(findAll("connectingLine").size(), 1u);
  ASSERT_EQ(findAll("connectionCard").size(), 1u);
  EXPECT_EQ(find("connectionSceneName")->property("text").toString(), "Courtyard at Dusk");
  EXPECT_EQ(find("connectionPort")->property("text").toString(), QString::number(addon.port()));
  EXPECT_EQ(find("versionChip")->property("text").toString(), "V3");
  shot("plugin_connections");
}
