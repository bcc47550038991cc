// The scenes list over the fake cloud: its request ids and refresh triggers, the jobs spinner's
// periods, and the list itself paging in, dropping deleted scenes and reporting refused changes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <memory>

#include "app/main.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/engine_container.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/processing_takes/processing_jobs_state.h"
#include "app/state/scenes_tab/scene_feed.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/ui/common/dialogs.h"
#include "app/ui/common/qml_module_types.h"
#include "app/ui/common/toast_stack_model.h"
#include "app/ui/scene_detail/scene_detail_tables.h"
#include "app/ui/scenes_tab/header_indicators_model.h"
#include "app/ui/scenes_tab/scene_card_model.h"
#include "app/ui/scenes_tab/scenes_list_model.h"
#include "gql/composables/get_composable_feed_peek.h"
#include "tests/app/state/composables/composable_fixture.h"
#include "tests/support/account_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_view.h"
#include "tests/support/window_items.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace scenes_list_test {
namespace {

// Checks the scenes list from its parts up to the whole page. The first tests call plain functions
// with tables of cases: the feed request, the growth of scene counts, the card texts and load
// behaviours, and the jobs spinner under a hand-driven clock. The rest use a fixture in which
// start() must come first, as it signs in and makes the container; seeding, workspace choice, held
// answers and the stream relay follow as needed, and the view is made last so that its first
// request meets them. They then compare the rows, dialogs and toasts on screen with the requests
// the fake cloud has counted.
TEST(ScenesListFeed, TheRequestIdNamesTheWorkspace) {
  struct Case {
    std::optional<std::int64_t> workspace;
    const char* requestId;
  };
  // Without a workspace the id ends in the word null, so that feed has an id of its own beside
  // those of 501 and 502.
  for (const Case& k : {Case{std::nullopt, "scene-feed-global-null"}, Case{501, "scene-feed-global-501"},
                        Case{502, "scene-feed-global-502"}}) {
    const gql::ComposableFeedRequest r = sceneFeedRequest(k.workspace);
    EXPECT_EQ(r.requestId(), k.requestId);
    EXPECT_EQ(r.workspaceId(), k.workspace);
    EXPECT_EQ(r.feedScope(), gql::GFeedScope::owned);
    EXPECT_EQ(r.composableTypes(), std::vector<gql::GComposableTypeKey>{gql::GComposableTypeKey::SceneComposableType});
    EXPECT_EQ(r.statusTypes(),
              std::vector<gql::GComposableStatusType>{gql::GComposableStatusType::PrivateComposableStatus});
    // The expression is true as soon as one optional filter is set, so this single check covers
    // all five.
    EXPECT_FALSE(r.ordering() || r.nameMatch() || r.realityBridge() || r.licenseFilter() || r.tagFilterBlock());
  }
}

// Only the scene count differs between the states made here, so a growth found between two of them
// can come from nothing else.
MeState meWithScenes(std::int64_t scenes) {
  CreatorFull creator;
  creator.sceneCount = scenes;
  return me_state::Authenticated{"uid", nullptr, creator};
}

WorkspaceState workspaceWithScenes(std::int64_t scenes) {
  Workspace w;
  w.sceneCount = scenes;
  return WorkspaceState::synced(w);
}

TEST(ScenesListFeed, OnlyAGrowingCountBetweenTwoKnownStatesRefreshes) {
  struct MeCase {
    const char* what;
    MeState before, after;
    std::optional<SceneCountGrowth> growth;
  };
  // Growth needs an authenticated state on both sides. From 3 to 5 gives {3, 5}; from fetching to
  // 9 gives nothing, because there is no earlier count to compare with.
  for (const MeCase& k : {MeCase{"grew", meWithScenes(3), meWithScenes(5), SceneCountGrowth{3, 5}},
                          MeCase{"same", meWithScenes(3), meWithScenes(3), std::nullopt},
                          MeCase{"fell", meWithScenes(3), meWithScenes(2), std::nullopt},
                          MeCase{"from fetching", MeState(me_state::Fetching{}), meWithScenes(9), std::nullopt},
                          MeCase{"to logged out", meWithScenes(3), MeState(me_state::LoggedOut{}), std::nullopt}}) {
    EXPECT_EQ(sceneCountGrowth(k.before, k.after), k.growth) << k.what;
  }
  struct WorkspaceCase {
    const char* what;
    WorkspaceState before, after;
    std::optional<SceneCountGrowth> growth;
  };
  // The same rule for a workspace: both states must be synced, so 4 scenes after "not synced" are
  // no growth.
  for (const WorkspaceCase& k :
       {WorkspaceCase{"grew", workspaceWithScenes(1), workspaceWithScenes(2), SceneCountGrowth{1, 2}},
        WorkspaceCase{"same", workspaceWithScenes(2), workspaceWithScenes(2), std::nullopt},
        WorkspaceCase{"fell", workspaceWithScenes(2), workspaceWithScenes(0), std::nullopt},
        WorkspaceCase{"from not synced", WorkspaceState::notSynced(), workspaceWithScenes(4), std::nullopt}}) {
    EXPECT_EQ(sceneCountGrowth(k.before, k.after), k.growth) << k.what;
  }
}

// LAST UPDATED and the scene page share one formatter.
TEST(SceneCardTexts, RelativeTimesEndInAgo) {
  const Instant now = Instant::fromCivil(2026, 6, 1, 12);
  struct Case {
    std::chrono::seconds age;
    const char* text;
  };
  // Times are rounded, not cut off: 90 s is one and a half minutes and reads as 2, and 800 days is
  // a little over two years. An age of -30 s is a time in the future, as clocks that disagree can
  // give, and reads as "a moment ago".
  for (const Case& k :
       {Case{0s, "a moment ago"}, Case{-30s, "a moment ago"}, Case{90s, "2 minutes ago"},
        Case{60s, "about a minute ago"}, Case{3600s, "about an hour ago"}, Case{5h, "5 hours ago"},
        Case{std::chrono::hours(24), "a day ago"}, Case{std::chrono::hours(24 * 3), "3 days ago"},
        Case{std::chrono::hours(24 * 60), "2 months ago"}, Case{std::chrono::hours(24 * 800), "2 years ago"}}) {
    const Instant then = Instant::fromMicros(now.micros() - std::chrono::duration_cast<Duration>(k.age).count());
    EXPECT_EQ(scenes::relativeTimeAgo(then, now).toStdString(), k.text) << k.age.count();
  }
}

TEST(SceneCardTexts, RenameSendsOnlyANewNameThatShows) {
  struct Case {
    QString typed;
    std::optional<std::string> sent;
  };
  // The second column is what would be sent when the current name is "Stone Hall"; nullopt means
  // no request. Only the ends are trimmed: the two blanks inside "Stone  Hall 2" are kept, and so
  // is an invisible character in front of visible ones.
  const Case cases[] = {
      {"", std::nullopt},
      {"Stone Hall", std::nullopt},
      {"Stone Hall 2", "Stone Hall 2"},
      // Blanks around a name are not part of it; blanks alone are no name.
      {"   ", std::nullopt},
      {QStringLiteral("\t\u00a0 \n"), std::nullopt},
      {"  Stone Hall ", std::nullopt},
      {" Stone  Hall 2\n", "Stone  Hall 2"},
      // Characters that draw nothing are no name either, alone or with blanks.
      {QStringLiteral("\u200b"), std::nullopt},
      {QStringLiteral("\u2060\u2060"), std::nullopt},
      {QStringLiteral("\u3164"), std::nullopt},
      {QStringLiteral(" \u200b\u3164\u2060 "), std::nullopt},
      {QStringLiteral("\u200bHall"), std::string("\u200bHall")},
      // A name is one line.
      {"Stone\nHall", std::nullopt},
      {"Stone\r\nHall", std::nullopt},
      {QStringLiteral("Stone\u2028Hall"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(renameTarget(c.typed, "Stone Hall"), c.sent) << c.typed.toStdString();
}

TEST(SceneCardTexts, LoadsAreTheCardsBehaviours) {
  const Instant at = Instant::fromCivil(2026, 1, 1);
  // A card being shown and a card becoming visible load differently. Both pass on where the feed
  // item came from and when its peek was updated.
  EXPECT_EQ(sceneCardShowLoad(DataSource::Cache, at),
            LoadBehaviour::websockets({.feedDataSource = DataSource::Cache, .peekUpdatedAt = at}));
  // Only this behaviour carries time limits: 60 s as the least time since the last load and 120 s
  // as the greatest cache age.
  EXPECT_EQ(
      sceneCardVisibleLoad(DataSource::Link, at),
      LoadBehaviour::networkFirstWebsocketEager(
          {.feedDataSource = DataSource::Link, .peekUpdatedAt = at, .minTimeSinceLoad = 60s, .maxCacheAge = 120s}));
}

ProcessingJobState jobsCreating(int creating) {
  std::set<CreatingTake> takes;
  // The ids must differ, since a set drops duplicates: jobsCreating(3) holds t0, t1 and t2 and
  // therefore counts 3.
  for (int i = 0; i < creating; ++i) takes.insert(CreatingTake{"t" + std::to_string(i)});
  return ProcessingJobState::synced(Instant{}, {}, std::move(takes), std::nullopt);
}

TEST(JobsSpinner, EachRiseHasItsOwnPeriodAndNoneStartsFromUninitialised) {
  auto time = std::make_shared<ManualTime>();
  int changes = 0;
  // Held by pointer so that the test can destroy it while periods are still running. The callback
  // counts the changes it reports.
  auto periods = std::make_unique<JobsSpinnerPeriods>([&] { ++changes; });
  const auto step = [&](const ProcessingJobState& a, const ProcessingJobState& b) { periods->take(a, b, time); };

  step(ProcessingJobState::unitialized(), jobsCreating(3));
  EXPECT_FALSE(periods->shown()) << "uninitialised to synced is no rise";
  step(jobsCreating(3), jobsCreating(3));
  step(jobsCreating(3), jobsCreating(1));
  EXPECT_FALSE(periods->shown()) << "equal and falling totals change nothing";
  // The callback has not run either, so the steps so far caused no needless repaint.
  EXPECT_EQ(changes, 0);

  // The clock stands at 0 s here, and a period lasts 5 s, so this one ends at 5 s.
  step(jobsCreating(1), jobsCreating(2));
  EXPECT_TRUE(periods->shown());
  time->advance(3s);
  step(jobsCreating(2), jobsCreating(4));  // a second rise within the first period
  // 3 s plus 1.999 s is one millisecond short of the first period's end, so the spinner must still
  // show; the next millisecond hides it.
  time->advance(1999ms);
  EXPECT_TRUE(periods->shown());
  time->advance(1ms);
  EXPECT_FALSE(periods->shown()) << "the first period's end hides it; the second does not lengthen it";
  // This third period would run until 10 s by itself, but the end of the second one at 8 s hides
  // the spinner for it as well.
  step(jobsCreating(4), jobsCreating(5));  // at 5 s; the second period ends at 8 s
  time->advance(2999ms);
  EXPECT_TRUE(periods->shown());
  time->advance(1ms);
  EXPECT_FALSE(periods->shown()) << "the second period's end ends the third one early";

  // A period ending after the indicator is gone does nothing.
  step(jobsCreating(5), jobsCreating(6));
  periods.reset();
  time->advance(10s);
}

// The Scenes tab's first page over the fake cloud, the local cache in a real SQLite file.
struct ScenesListScreens : ::testing::Test, fakes::ScreenView {
  // The order of these members matters: the container is made from the account fixture, and the
  // relay from both, so they are destroyed in the reverse order.
  fakes::AccountFixture f;
  std::unique_ptr<state::Container> c;
  std::unique_ptr<test::ComposableStreamRelay> relay;

  // Must run before show(), selectWorkspace() or the making of a relay, as they all use the
  // container made here.
  void start() {
    f.signIn(fakes::kAdaFirebaseUid);
    f.time->set(Instant::fromCivil(2026, 2, 3, 9));  // a few days after the seeded scenes
    // GraphQL requests go to the fake cloud's address, where they can be counted, held back or
    // made to fail.
    c = f.makeContainer(
        {state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(f.cloud->baseUrl()))});
  }
  void TearDown() override {
    // The view is a member of a base class and would otherwise outlive the container, since base
    // classes are destroyed after the members of the derived one. The relay refers to the
    // container and has to go before it too.
    view.reset();
    relay.reset();
    c.reset();
  }
  // Can be called again after view.reset(): the new view gets a new engine but the same container,
  // and so the same state and cache. That is how a test reopens the page.
  void show() {
    view = std::make_unique<QQuickView>();
    EngineContainer::attach(*view->engine(), *c);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    setViewRoot(*view, "Vorlane.ScenesTab", "ScenesTabRoot");
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->resize(1152, 720);
    view->show();
    f.pump(20);
  }
  ScenesListModel* model() {
    // Works only when the page itself is the view's root, as show() arranges. The result is not
    // checked for null here or in feed().
    return qobject_cast<ScenesListModel*>(view->rootObject()->property("model").value<QObject*>());
  }
  PagedFeedModel* feed() { return model()->feed(); }
  QQuickItem* find(const QString& name, bool visibleOnly = true) {
    return fakes::findInWindow(view.get(), name, visibleOnly);
  }
  bool loaded(int rows) {
    // The row count alone is not enough: the feed may already show the rows while a request is
    // still running.
    const bool done = f.pumpUntil([&] { return feed()->rowCount() == rows && !feed()->loading(); }, 2000);
    if (!done) {
      // On a timeout the rows, the error and the number of requests are reported, which tells a
      // refused page from one never asked for.
      ADD_FAILURE() << "rows " << feed()->rowCount() << " error " << feed()->error().toStdString() << " requests "
                    << f.cloud->requestCount(QStringLiteral("/graphql"));
    }
    return done;
  }
  void scrollToEnd() {
    auto* list = view->rootObject()->findChild<QQuickItem*>("feedList");
    ASSERT_TRUE(list);
    // Moving the view to the end is what makes the list ask for its next page.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    f.pump(10);
  }
  QStringList uids() {
    QStringList out;
    for (int i = 0; i < feed()->rowCount(); ++i)
      out << feed()->data(feed()->index(i), ScenesListModel::UidRole).toString();
    return out;
  }
  // Gives one role of every toast, so titles and messages share this loop. Without a stack the
  // list is empty.
  QStringList toasts(int role) {
    QStringList out;
    ToastStackModel* stack = ToastStackModel::forContext(view->rootObject());
    for (int i = 0; stack && i < stack->rowCount(); ++i) out << stack->data(stack->index(i), role).toString();
    return out;
  }
  QStringList toastTitles() { return toasts(ToastStackModel::TitleRole); }
  void seed(int count, std::optional<std::int64_t> workspace, const Json& item = Json::object()) {
    // The fields of `item` go to the fake along with the count, so a test can give its seeded
    // scenes a special value. Without a workspace that key is left out altogether.
    Json body{{"count", count}, {"item", item}};
    if (workspace) body["workspace_id"] = *workspace;
    ASSERT_TRUE(f.cloud->control(QStringLiteral("scenes/seed"), body).value("ok", false));
  }
  void selectWorkspace(std::optional<std::int64_t> id) {
    // An empty value selects no workspace. Otherwise the id alone is filled in, and the request id
    // is built from it.
    std::optional<WorkspaceBase> w;
    if (id) {
      w.emplace();
      w->id = *id;
    }
    c->notifier(workspaceSelectorProvider).select(w);
    f.pump(5);
  }
  void beforeShot() override { f.pump(30); }
  Dialogs& dialogs() {
    // The singleton belongs to one engine, so this needs a view and must be asked for anew after
    // the view is replaced.
    return *view->engine()->singletonInstance<Dialogs*>(qmlTypeId("Vorlane.Common", 1, 0, "Dialogs"));
  }
  int feedRequests() { return static_cast<int>(f.cloud->graphqlRequests("GetComposableFeedPeek").size()); }
};

constexpr std::int64_t kScenesListWorkspace = 7701;  // a workspace with only seeded scenes

TEST_F(ScenesListScreens, PagesOfSixtyFourBringAllScenesInAndTheFirstVisibilityOnlyLoads) {
  start();
  // 130 scenes make two full pages of 64 and a last one of 2, which the row counts 64, 128 and 130
  // below follow.
  seed(130, kScenesListWorkspace);
  selectWorkspace(kScenesListWorkspace);
  // Holding the first answer keeps the page in its loading state until releaseHeld(), however fast
  // the machine is.
  f.cloud->holdNext(QStringLiteral("/graphql#GetComposableFeedPeek"), 1);
  show();
  EXPECT_EQ(model()->requestId(), "scene-feed-global-7701");
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->heldCount() == 1; }));
  f.pump(60);
  shot("scenes_list_loading", {.accepting = {"feedSpinner"}});
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(loaded(64));
  shot("scenes_list_full");
  for (int rows : {128, 130}) {
    scrollToEnd();
    ASSERT_TRUE(loaded(rows)) << feed()->rowCount();
  }
  EXPECT_EQ(feed()->status(), PagedFeedModel::FeedStatus::Completed);
  const QStringList shown = uids();
  // A set drops duplicates, so 130 different uids among 130 rows prove that the pages neither
  // overlap nor leave a gap.
  EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 130) << "no scene twice";
  QList<int> skips;
  for (const auto& r : f.cloud->graphqlRequests("GetComposableFeedPeek")) {
    const Json vars = Json::parse(r.body.toStdString())["variables"];
    EXPECT_EQ(vars["limit"], 64);
    skips << vars["skip"].get<int>();
  }
  // Each later page starts where the rows already loaded end: 64 after the first page, 128 after
  // the second.
  EXPECT_TRUE(skips.contains(64) && skips.contains(128));

  // Shown again (back from a scene page or another tab): every later visibility refreshes.
  const int before = feedRequests();
  // Hiding and showing the root stands for leaving the tab and coming back.
  view->rootObject()->setVisible(false);
  view->rootObject()->setVisible(true);
  f.pump(40);
  EXPECT_GT(feedRequests(), before);
  EXPECT_TRUE(c->read(scenesTabNeedsRefreshStateProvider));
}

// At start each card's scene is asked for once, through the stream, whether the scene is one the
// account made or one of its numbered ones; none is asked for again while its answer is on its way.
TEST_F(ScenesListScreens, AtStartEachCardsSceneIsFetchedOnce) {
  start();
  // Made before the view, so that it is in place when the first cards ask for their scenes.
  relay = std::make_unique<test::ComposableStreamRelay>(f, *c);
  show();
  ASSERT_TRUE(f.pumpUntil([&] { return feed()->rowCount() > 0 && !feed()->loading(); }));
  const auto fetched = [&] {
    // Counts the requests by the last part of their path, the scene's id, so a scene asked for
    // twice shows as 2.
    std::map<QString, int> byPath;
    for (const auto& r : f.cloud->requests(QStringLiteral("/composable-api/v2/composables/detail")))
      ++byPath[r.path.mid(r.path.lastIndexOf(QLatin1Char('/')) + 1)];
    return byPath;
  };
  // An empty set of fetches could also be seen before the answers have been passed on, so the
  // relay must have handled at least as many as there are different scenes.
  ASSERT_TRUE(f.pumpUntil([&] {
    return c->read(composableWorkProvider)->fetching.empty() && relay->relayed >= static_cast<int>(fetched().size());
  }));
  // A second fetch could still follow the answers; these rounds give it time to show in the
  // counts.
  f.pump(40);
  EXPECT_FALSE(fetched().empty());
  for (const auto& [id, count] : fetched()) EXPECT_EQ(count, 1) << "composable " << id.toStdString();
}

// In the main window the page is its navigator's first one, on screen before it is complete: that
// and its completion are one visibility, which loads the first page once (a second page-0
// request built every row twice at each start).
TEST_F(ScenesListScreens, AsItsNavigatorsFirstPageItAsksForItsFirstPageOnce) {
  start();
  seed(3, kScenesListWorkspace);
  selectWorkspace(kScenesListWorkspace);
  QTemporaryDir dir;
  QFile navigator(dir.filePath("Navigator.qml"));
  ASSERT_TRUE(navigator.open(QIODevice::WriteOnly));
  // Made as the flow makes the main window: incubated over several turns.
  navigator.write(
      "import QtQuick\nimport QtQuick.Controls\nimport Vorlane.ScenesTab\n"
      "Loader { asynchronous: true; sourceComponent: StackView { initialItem: ScenesTabRoot {} } }\n");
  navigator.close();
  view = std::make_unique<QQuickView>();
  EngineContainer::attach(*view->engine(), *c);
  prepareEngine(*view->engine());
  view->setResizeMode(QQuickView::SizeRootObjectToView);
  view->resize(1152, 720);
  view->setSource(QUrl::fromLocalFile(navigator.fileName()));
  // Ready concerns the Loader alone. The page inside it is still being built, so the test next
  // waits for its first request.
  ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
  view->show();
  ASSERT_TRUE(f.pumpUntil([&] { return feedRequests() > 0; }));
  f.pump(40);
  EXPECT_EQ(feedRequests(), 1);
  EXPECT_TRUE(c->read(scenesTabNeedsRefreshStateProvider));

  // The view's root is the Loader here, so the page is looked up by name and model() cannot be
  // used.
  auto* page = fakes::findInWindow(view.get(), "scenesTabRoot");
  ASSERT_TRUE(page);
  page->setVisible(false);
  page->setVisible(true);
  EXPECT_TRUE(f.pumpUntil([&] { return feedRequests() == 2; })) << "a later visibility refreshes";
}

TEST_F(ScenesListScreens, AnAnswerForTheLastWorkspaceNeverLandsInTheNewOnesList) {
  start();
  seed(3, kScenesListWorkspace);
  // Just one answer is held. The request for the new workspace, sent later, passes and can fill
  // the list while the old one is waiting.
  f.cloud->holdNext(QStringLiteral("/graphql#GetComposableFeedPeek"), 1);
  show();  // the default workspace's first page is held back
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->heldCount() == 1; }));
  selectWorkspace(kScenesListWorkspace);
  EXPECT_EQ(model()->requestId(), "scene-feed-global-7701");
  ASSERT_TRUE(loaded(3));
  // The held answer arrives. Where it must not land has no moment to wait for: a slow machine can
  // only miss the fault here, never fail.
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  f.pump(200);
  EXPECT_EQ(uids().size(), 3);
  // The seeded scenes share this uid prefix, so a row from the default workspace would be
  // recognised even if the count were right.
  for (const QString& uid : uids()) EXPECT_TRUE(uid.startsWith("c_seeded_")) << uid.toStdString();
}

TEST_F(ScenesListScreens, EmptyAndFailedFeedsShowTheirPanels) {
  start();
  // Nothing has been seeded in this workspace, so its first page comes back empty.
  selectWorkspace(kScenesListWorkspace);
  show();
  ASSERT_TRUE(f.pumpUntil([&] { return feed()->status() == PagedFeedModel::FeedStatus::NoItemsFound; }));
  EXPECT_TRUE(find("noScenesFound"));
  shot("scenes_list_empty");

  // Five failures, so that repeated attempts are refused as well and the error stays to be seen.
  f.cloud->failNext(QStringLiteral("/graphql#GetComposableFeedPeek"), 5, 500);
  feed()->refresh();
  ASSERT_TRUE(f.pumpUntil([&] { return !feed()->error().isEmpty(); }));
  shot("scenes_list_error");
}

TEST_F(ScenesListScreens, AnItemThatDoesNotReadFailsItsPageAndKeepsTheOthers) {
  start();
  // The 64 readable scenes fill the first page exactly, which leaves the 3 with an unreadable time
  // to the second page.
  seed(64, kScenesListWorkspace);
  seed(3, kScenesListWorkspace, Json{{"updated_at", "not a time"}});
  selectWorkspace(kScenesListWorkspace);
  show();
  ASSERT_TRUE(loaded(64));
  scrollToEnd();
  ASSERT_TRUE(f.pumpUntil([&] { return !feed()->error().isEmpty(); }));
  EXPECT_EQ(feed()->rowCount(), 64) << "the first page stays";
  // This status differs from a failure of the first page: there are rows to keep, and the error
  // belongs after them.
  EXPECT_EQ(feed()->status(), PagedFeedModel::FeedStatus::SubsequentPageError);
}

TEST_F(ScenesListScreens, ASceneDeletedElsewhereLeavesAndStaysGoneAfterReopening) {
  start();
  relay = std::make_unique<test::ComposableStreamRelay>(f, *c);
  // The deletion below is pushed over the event stream. Sent before the stream is open, it would
  // reach nobody.
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->eventStreamCount() == 1; }));
  show();
  ASSERT_TRUE(f.pumpUntil([&] { return uids().contains("c_stone_hall") && !feed()->loading(); }));
  const int rows = feed()->rowCount();

  const Json answer = f.cloud->control(QStringLiteral("composables/update"),
                                       Json{{"composable_id", 302},
                                            {"changes", {{"status", {{"status_type", "DeletedComposableStatus"}}}}},
                                            {"as", "full"}});
  // `reached` is the number of streams that got the update. Checking it here separates an update
  // that was not delivered from a list that ignored one.
  ASSERT_EQ(answer.value("reached", 0), 1) << answer.dump();
  ASSERT_TRUE(f.pumpUntil([&] { return !uids().contains("c_stone_hall"); }));
  EXPECT_EQ(feed()->rowCount(), rows - 1);

  // The cached first page no longer holds it, so a cache-first reopening cannot bring it back.
  auto cache = fakes::runTask(state::awaitData(*c, cacheProvider));
  // The cached page is found by its request, so this must match the list's own first page: no
  // workspace, nothing skipped, the same page size.
  auto page =
      gql::composableFeedPageReq(sceneFeedRequest(std::nullopt), 0, kScenesPageSize, gql::FetchPolicy::CacheAndNetwork);
  auto data = std::dynamic_pointer_cast<const gql::GGetComposableFeedPeekData>(cache->readQuery(*page));
  ASSERT_TRUE(data);
  for (const auto& item : data->getComposablesPeekFeed()) EXPECT_NE(item.uid(), "c_stone_hall");

  // The old view is destroyed before the new one is made. The container stays, so the new list can
  // start from the cached page.
  view.reset();
  f.pump(5);
  show();
  ASSERT_TRUE(f.pumpUntil([&] { return feed()->rowCount() == rows - 1 && !feed()->loading(); }));
  EXPECT_FALSE(uids().contains("c_stone_hall"));
}

TEST_F(ScenesListScreens, RefusedRenameAndDeleteToastAndKeepTheScene) {
  start();
  relay = std::make_unique<test::ComposableStreamRelay>(f, *c);
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->eventStreamCount() == 1; }));
  show();
  ASSERT_TRUE(f.pumpUntil([&] { return find("sceneCard_c_stone_hall") && !feed()->loading(); }));
  QQuickItem* card = find("sceneCard_c_stone_hall");
  auto* m = qobject_cast<SceneCardModel*>(card->property("model").value<QObject*>());
  ASSERT_TRUE(m);
  // The card must know its scene before a rename, as the typed name is compared with the current
  // one.
  ASSERT_TRUE(f.pumpUntil([&] { return m->state().synced; }));
  // The card's menu is the application's one menu, Delete marked destructive.
  QVariant menu;
  QMetaObject::invokeMethod(card, "openMenu", Q_RETURN_ARG(QVariant, menu));
  ASSERT_TRUE(f.pumpUntil([&] { return find("menuItem_delete") != nullptr; }));
  EXPECT_TRUE(find("menuItem_delete")->property("destructive").toBool());
  shot("scenes_list_card_menu");
  QMetaObject::invokeMethod(menu.value<QObject*>(), "close");
  // Each closing is waited for, so that a menu still fading out is not taken for the next one.
  ASSERT_TRUE(f.pumpUntil([&] { return find("menuItem_delete") == nullptr; }));

  // Each entry opens the dialog of its own action.
  const struct {
    const char* item;
    const char* shows;  // the dialog's title, or the text a copy dialog copies
  } entries[] = {
      {"menuItem_rename", "Rename Scene"}, {"menuItem_copyUid", "c-c_stone_hall"}, {"menuItem_delete", "Delete Scene"}};
  for (const auto& e : entries) {
    QMetaObject::invokeMethod(card, "openMenu", Q_RETURN_ARG(QVariant, menu));
    ASSERT_TRUE(f.pumpUntil([&] { return find(e.item) != nullptr; })) << e.item;
    fakes::clickDrawn(view.get(), find(e.item));
    ASSERT_TRUE(f.pumpUntil([&] { return dialogs().depth() == 1; })) << e.item;
    QQuickItem* copy = find("copyUidPage");
    // The copy dialog is recognised by its page and compared by the text it would copy; the other
    // two are compared by title. For the uid c_stone_hall the copied text has "c-" put in front.
    const QString shown =
        copy ? copy->property("textToCopy").toString() : find("dialogTitle")->property("text").toString();
    EXPECT_EQ(shown, e.shows) << e.item;
    ASSERT_TRUE(dialogs().close(find("dialogMessage"))) << e.item;
    // The copy page must be gone even as a hidden item, or the next entry could be checked against
    // the dialog before it.
    ASSERT_TRUE(f.pumpUntil([&] { return dialogs().depth() == 0 && !find("copyUidPage", false); })) << e.item;
  }
  const QString renamePath = QStringLiteral("/composable-api/v2/composables/302/update");
  const QString deletePath = QStringLiteral("/composable-api/v2/composables/302/delete");

  // The same name, or none, sends nothing and closes the dialog.
  for (const char* text : {"", "Stone Hall", "   ", " Stone Hall  "}) {
    QVariant route;
    QMetaObject::invokeMethod(card, "openRename", Q_RETURN_ARG(QVariant, route));
    ASSERT_TRUE(f.pumpUntil([&] { return dialogs().depth() == 1; }));
    // Called on the model directly, with the dialog's route, so that the model can close the
    // dialog it was called from.
    m->rename(QString::fromLatin1(text), route.value<QObject*>(), card);
    ASSERT_TRUE(f.pumpUntil([&] { return dialogs().depth() == 0; })) << text;
  }
  // Counted after all four texts, so a request from any one of them would show.
  EXPECT_EQ(f.requests(renamePath), 0);

  // A refusal shows the service's own text, as every failed action does.
  f.cloud->failNext(renamePath, 1, 422, R"({"message":"That name is taken","code":42210})");
  QVariant route;
  QMetaObject::invokeMethod(card, "openRename", Q_RETURN_ARG(QVariant, route));
  m->rename(QStringLiteral("Stone Hall, Renamed"), route.value<QObject*>(), card);
  ASSERT_TRUE(f.pumpUntil([&] { return toastTitles().contains("Rename Error"); }));
  EXPECT_TRUE(toasts(ToastStackModel::MessageRole).contains("That name is taken (42210)"))
      << toasts(ToastStackModel::MessageRole).join(" | ").toStdString();
  EXPECT_TRUE(f.pumpUntil([&] { return dialogs().depth() == 0; }));
  // The new name was never taken over, so the card still shows the one the service has.
  EXPECT_EQ(m->state().name, "Stone Hall");

  f.cloud->failNext(deletePath, 1, 500, R"({"detail":"Internal Server Error"})");
  QMetaObject::invokeMethod(card, "openDelete", Q_RETURN_ARG(QVariant, route));
  ASSERT_TRUE(f.pumpUntil([&] { return dialogs().depth() == 1; }));
  m->deleteScene(route.value<QObject*>(), card);
  ASSERT_TRUE(f.pumpUntil([&] { return toastTitles().contains("Delete Error"); }));
  EXPECT_TRUE(f.pumpUntil([&] { return dialogs().depth() == 0; }));
  EXPECT_TRUE(uids().contains("c_stone_hall"));
  // Exactly one request: a refused deletion is not sent again by itself, and the row above is
  // still in the list.
  EXPECT_EQ(f.requests(deletePath), 1);
}

}  // namespace
}  // namespace scenes_list_test
