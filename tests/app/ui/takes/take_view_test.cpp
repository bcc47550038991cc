// The Takes tab of a scene page in the main window, signed in against the fake
// cloud over real HTTP, with a real cache and the take files fetched into a
// temporary home.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <map>
#include <string>

#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/platform/clipboard_provider.h"
#include "app/state/scene_detail/scene_detail_providers.h"
#include "app/state/scene_detail/take_view_feed.h"
#include "app/state/takes/take_download_controller.h"
#include "app/state/takes/take_state_controller.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/record_menus/record_menu_models.h"
#include "app/ui/takes/take_view_model.h"
#include "app/utils/logging.h"
#include "tests/app/ui/scene_detail/scene_page_fixture.h"
#include "tests/support/enum_key.h"
#include "tests/support/log_capture.h"

using namespace vorlane;

namespace {

constexpr int kCourtyard = 301;
const QString kStill = QStringLiteral("tk_courtyard_1");  // 7001, "Fountain", 1080x1920
const QString kVideo = QStringLiteral("tk_courtyard_2");  // 7002, "Take 3", 3840x2160

TEST(TakeViewTables, BackplateResolutionText) {
  struct Case {
    std::int64_t x, y;
    const char* text;
  };
  for (const Case& c : {Case{1080, 1920, "1080p \u2022 (1080x1920)"}, Case{1080, 1921, "4K \u2022 (1080x1921)"},
                        Case{1920, 1080, "1080p \u2022 (1920x1080)"}, Case{3840, 2160, "4K \u2022 (3840x2160)"}}) {
    FrameSettings frame;
    frame.backplateResolution.x = c.x;
    frame.backplateResolution.y = c.y;
    EXPECT_EQ(backplateResolutionText(frame), c.text) << c.x << "x" << c.y;
  }
}

TEST(TakeViewTables, OnlyAGrownTakeCountOfASyncedSceneRefreshes) {
  const auto scene = [](std::int64_t takes) {
    Composable c;
    c.takeCount = takes;
    return ComposableState::synced(c, LoadSource::network(), Instant());
  };
  EXPECT_EQ(takeCountGrowth(scene(3), scene(4)), (TakeCountGrowth{3, 4}));
  EXPECT_FALSE(takeCountGrowth(scene(4), scene(3)));
  EXPECT_FALSE(takeCountGrowth(scene(4), scene(4)));
  EXPECT_FALSE(takeCountGrowth(ComposableState::notSynced(), scene(4)));
}

struct TakeViewScreens : test::ScenePageFixture {
  std::shared_ptr<fakes::FakeClipboard> clipboard = std::make_shared<fakes::FakeClipboard>();
  TakeViewScreens() {
    extraOverrides.push_back(state::overrideWithValue(clipboardProvider, std::shared_ptr<Clipboard>(clipboard)));
  }
  QQuickItem* card(const QString& uid) { return find("takeCard_" + uid); }
  TakeCardModel* cardModel(const QString& uid) {
    QQuickItem* c = card(uid);
    return c ? qobject_cast<TakeCardModel*>(c->property("model").value<QObject*>()) : nullptr;
  }
  TakeViewModel* takeView() {
    QQuickItem* v = find("takesView");
    return v ? qobject_cast<TakeViewModel*>(v->property("model").value<QObject*>()) : nullptr;
  }
  QStringList rowIds() { return takeView() ? takeView()->rowIds() : QStringList(); }
  bool synced(const QString& uid) { return cardModel(uid) && cardModel(uid)->synced(); }
  TakeCardModel::CellKind cellKind(const QString& uid) {
    return cardModel(uid) ? cardModel(uid)->cellKind() : TakeCardModel::CellKind::Nothing;
  }
  // The item of that name inside `from`.
  QQuickItem* inside(QQuickItem* from, const QString& name) {
    QQuickItem* found = nullptr;
    fakes::eachWindowItem(from, [&](QQuickItem* i) {
      if (!found && i->objectName() == name && i->isVisible()) found = i;
    });
    return found;
  }
  void openCourtyard() {
    openScene(kCourtyard);
    ASSERT_TRUE(until([&] { return synced(kStill) && synced(kVideo); }, 4000));
  }
  void rightClick(QQuickItem* i) {
    ASSERT_TRUE(i);
    ASSERT_TRUE(fakes::nextFrameDrawn(view.get()));  // pressed where the row is drawn
    QTest::mouseClick(view.get(), Qt::RightButton, {}, i->mapToScene(QPointF(40, i->height() / 2)).toPoint());
    pump(20);
  }
  // The labels of the menu the row opened last.
  QStringList menuLabels(const QString& uid) {
    QObject* menu = card(uid) ? card(uid)->property("menu").value<QObject*>() : nullptr;
    auto* model = menu ? qobject_cast<TakeMenuModel*>(menu->property("menuModel").value<QObject*>()) : nullptr;
    QStringList labels;
    if (!model) return labels;
    for (const scenes::MenuElement& e : model->frozenElements())
      labels << (e.separator ? QStringLiteral("-") : e.label);
    return labels;
  }
  void closeMenu(const QString& uid) {
    if (QObject* menu = card(uid)->property("menu").value<QObject*>()) QMetaObject::invokeMethod(menu, "close");
    pump(20);
  }
  // A take of the courtyard like the still one, under another id and uid.
  void addTake(qint64 id, const std::string& uid, const fake_cloud::Json& changes = fake_cloud::Json::object()) {
    fake_cloud::Json take = e.f.cloud->seededTake(TakeSeedIds::kStill);
    take["id"] = id;
    take["uid"] = uid;
    take["name"] = nullptr;
    take["sequence_number"] = id - 7000 + 10;
    take["created_at"] = "2025-11-06T09:00:00.000Z";
    take["render_count"] = 2;
    take.update(changes);
    e.f.cloud->control("render-api/records", {{"takes", fake_cloud::Json::array({take})}});
  }
  // The service's copy changes; the holders fetch it as a fresh load would.
  static LoadBehaviour fetchNow() {
    LoadBehaviourNetworkFirstWebsocketEager b;
    b.minUpdatedAtDifference = Duration::zero();
    b.minTimeSinceLoad = Duration::zero();
    b.maxCacheAge = Duration::zero();
    return LoadBehaviour::networkFirstWebsocketEager(b);
  }
  // The scene's holder publishes a new take count, as a live update of the scene would.
  void setTakeCount(int count) {
    e.f.cloud->control("composables/update",
                       {{"composable_id", kCourtyard}, {"changes", {{"take_count", count}}}, {"as", "none"}});
    auto& holder = e.c->notifier(composableStateControllerProvider(kCourtyard));
    const ComposableState& now = e.c->read(composableStateControllerProvider(kCourtyard));
    ASSERT_TRUE(now.dataOrNull());
    Composable next = *now.dataOrNull();
    next.takeCount = count;
    holder.setStateOf(ComposableState::synced(next, LoadSource::network(), e.f.time->now()));
  }
  void setTakeStatus(qint64 id, const char* status) {
    e.f.cloud->control("render-api/update",
                       {{"take_id", id}, {"diff", {{"status", {{"status_type", status}, {"message", nullptr}}}}}});
    e.c->notifier(takeStateControllerProvider(id)).load(fetchNow());
  }
  QStringList toastMessages() {
    QStringList messages;
    ToastStackModel* stack = ToastStackModel::forContext(view->rootObject());
    for (int i = 0; stack && i < stack->rowCount(); ++i) {
      messages << stack->data(stack->index(i), ToastStackModel::MessageRole).toString();
    }
    return messages;
  }
  // The open "Take Error" dialog, a popup over the window.
  QObject* errorDialog() {
    for (QObject* o : view->contentItem()->findChildren<QObject*>("takeErrorDialog", Qt::FindDirectChildrenOnly)) {
      if (o->property("visible").toBool() && !o->property("closing").toBool()) return o;
    }
    return nullptr;
  }
  int feedRequests() { return e.f.cloud->graphqlRequests("GetTakeFeedPeek").size(); }
  // The scene's take count changes on the service, which tells the account's event stream.
  void pushTakeCount(int count) {
    const fake_cloud::Json answer = e.f.cloud->control(
        "composables/update", {{"composable_id", kCourtyard}, {"changes", {{"take_count", count}}}, {"as", "delta"}});
    ASSERT_EQ(answer.value("reached", 0), 1) << answer.dump();
    ASSERT_TRUE(until([&] {
      const Composable* c = e.c->read(composableStateControllerProvider(kCourtyard)).dataOrNull();
      return c && c->takeCount == count;
    }));
  }
  struct TakeSeedIds {
    static constexpr qint64 kStill = 7001;
  };
};

// The rows newest first, their cells, a selected run and its batch menu, a
// right click outside the selection, and a new take brought in by the grown
// take count.
TEST_F(TakeViewScreens, RowsSelectionMenusAndNewTakes) {
  openCourtyard();
  // Only ready still and video takes are asked for: the processing placeholder
  // stays out.
  EXPECT_EQ(rowIds(), (QStringList{kStill, kVideo}));
  EXPECT_EQ(takeView()->requestId(), "scene-detail-c_courtyard_dusk-null");
  TakeCardModel* still = cardModel(kStill);
  EXPECT_EQ(still->name(), "Fountain");
  EXPECT_EQ(still->typeText(), "Still");
  EXPECT_EQ(still->orientation(), "Portrait");
  EXPECT_EQ(still->backplate(), "1080p \u2022 (1080x1920)");
  EXPECT_EQ(cardModel(kVideo)->name(), "Take 3");
  EXPECT_EQ(cardModel(kVideo)->typeText(), "Video");
  EXPECT_EQ(cardModel(kVideo)->backplate(), "4K \u2022 (3840x2160)");
  EXPECT_EQ(cardModel(kVideo)->renderCount(), "1");
  EXPECT_TRUE(inside(card(kStill), "takeRenderButton")) << "the scene's version is known";
  EXPECT_TRUE(find("takesHeader"));

  // A drop of the take count brings nothing; a rise asks for the first page
  // again, 48 rows.
  setTakeCount(3);
  pump(100);
  const int before = feedRequests();
  ASSERT_GT(before, 0);
  pump(100);
  EXPECT_EQ(feedRequests(), before);
  addTake(7005, "tk_courtyard_5");
  setTakeCount(4);
  ASSERT_TRUE(until([&] { return rowIds().size() == 3; }, 3000));
  EXPECT_EQ(rowIds().front(), "tk_courtyard_5") << "newest first";
  ASSERT_GT(feedRequests(), before);
  const auto body = fake_cloud::Json::parse(e.f.cloud->graphqlRequests("GetTakeFeedPeek").back().body.toStdString());
  EXPECT_EQ(body["variables"]["limit"], 48);
  EXPECT_EQ(body["variables"]["skip"], 0);
  const int afterRise = feedRequests();
  setTakeCount(3);
  pump(100);
  EXPECT_EQ(feedRequests(), afterRise);

  // A right click on a row outside a selection of two others acts on that row alone.
  const std::set<std::string> run{"tk_courtyard_5", kStill.toStdString()};
  e.c->notifier(selectedTakeCardsProvider).set(run);
  pump();
  rightClick(card(kVideo));
  EXPECT_EQ(e.c->read(selectedTakeCardsProvider), (std::set<std::string>{kVideo.toStdString()}));
  const QStringList single = menuLabels(kVideo);
  EXPECT_TRUE(single.contains("Copy UID")) << single.join("|").toStdString();
  EXPECT_TRUE(single.contains("Rename"));
  EXPECT_EQ(single.back(), "Delete");
  closeMenu(kVideo);

  // A run of two selected rows, and its batch menu: both go once the service deleted them.
  e.c->notifier(selectedTakeCardsProvider).set(run);
  ASSERT_TRUE(until([&] { return synced("tk_courtyard_5"); }, 3000)) << "every row loaded for the picture";
  pump();
  shot("scenepage_takes");
  rightClick(card(kStill));
  EXPECT_EQ(menuLabels(kStill), QStringList{"Delete (2)"}) << menuLabels(kStill).join("|").toStdString();
  EXPECT_EQ(e.c->read(selectedTakeCardsProvider), run) << "a right click inside the selection keeps it";
  shot("scenepage_takes_menu");
  click(find("menuItem_delete"));
  ASSERT_TRUE(until([&] { return find("confirmButton") != nullptr; }));
  click(find("confirmButton"));
  ASSERT_TRUE(until([&] { return rowIds() == QStringList{kVideo}; }, 3000)) << rowIds().join("|").toStdString();
  EXPECT_TRUE(toastMessages().contains("2 Takes Deleted")) << toastMessages().join("|").toStdString();
}

// Takes captured while the tab is open, told by the event stream: the grown take count brings the
// first page again and each new row loads from its take's pushed copy. A take whose version has
// no record yet shows the indeterminate mark, then the version's sync failure; the error marks
// open the "Take Error" dialog. The download check runs once per take, a processing one too.
TEST_F(TakeViewScreens, NewTakesFromTheEventStreamLoadWithTheirCells) {
  // Each check logs once, naming its take.
  std::map<std::string, int> checks;
  const test::LogCapture downloads({.logger = "take_download_controller",
                                    .levels = {{"take_download_controller", LogLevel::Finest}},
                                    .onRecord = [&](const LogRecord& r) {
                                      if (r.message.rfind("checkDownload ", 0) == 0) ++checks[r.message.substr(14)];
                                    }});

  openCourtyard();
  ASSERT_TRUE(until([&] { return checks["t-7001"] > 0 && checks["t-7002"] > 0; }));
  EXPECT_EQ(checks["t-7001"], 1);
  EXPECT_EQ(checks["t-7002"], 1);

  // Fewer takes bring nothing; one more asks for the first page again, and the new row loads.
  ASSERT_TRUE(until([&] { return !takeView()->feed()->loading(); }));
  const int before = feedRequests();
  pushTakeCount(3);
  pump(100);  // time for a request that must not come
  EXPECT_EQ(feedRequests(), before);
  addTake(7005, "tk_courtyard_5");
  pushTakeCount(4);
  ASSERT_TRUE(until([&] { return rowIds().size() == 3; }, 3000));
  EXPECT_EQ(rowIds().front(), "tk_courtyard_5");
  EXPECT_GT(feedRequests(), before);
  ASSERT_TRUE(until([&] { return synced("tk_courtyard_5"); }, 3000)) << "the new row stays a shimmer";
  EXPECT_EQ(cardModel("tk_courtyard_5")->name(), "Take 15");
  EXPECT_EQ(cardModel("tk_courtyard_5")->renderCount(), "2");
  EXPECT_GE(e.f.cloud->requestCount("/render-api/v2/takes/detail-ws/7005"), 1);
  EXPECT_TRUE(inside(card("tk_courtyard_5"), "takeBlockViewRow"));
  EXPECT_FALSE(inside(card("tk_courtyard_5"), "takeShimmerRow"));

  // Its version is not known yet: the indeterminate mark, then the version's failure, no retry.
  e.f.cloud->holdNext("/composable-api/v2/composable-versions/detail/3177", 1);
  addTake(7006, "tk_courtyard_6", {{"composable_version_id", 3177}});
  pushTakeCount(5);
  ASSERT_TRUE(until([&] { return synced("tk_courtyard_6") && e.f.cloud->heldCount() == 1; }, 3000));
  EXPECT_EQ(cellKind("tk_courtyard_6"), TakeCardModel::CellKind::Indeterminate);
  EXPECT_TRUE(inside(card("tk_courtyard_6"), "indeterminateIcon"));
  ASSERT_EQ(e.f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(until([&] { return cellKind("tk_courtyard_6") == TakeCardModel::CellKind::Error; }, 3000))
      << fakes::enumKey(cellKind("tk_courtyard_6"));
  TakeCardModel* unsynced = cardModel("tk_courtyard_6");
  EXPECT_EQ(unsynced->cellTitle(), "Failed to sync the take composable version.");
  EXPECT_FALSE(unsynced->cellRetry());
  const QString versionError = unsynced->cellMessage();
  EXPECT_FALSE(versionError.isEmpty());

  // Its mark opens the dialog: the full error copied with the take's id; no retry offered.
  click(inside(card("tk_courtyard_6"), "takeErrorIcon"));
  ASSERT_TRUE(until([&] { return errorDialog() != nullptr; }));
  EXPECT_EQ(find("takeErrorTitle")->property("text").toString(), "Failed to sync the take composable version.");
  EXPECT_EQ(find("takeErrorMessage")->property("text").toString(), versionError);
  EXPECT_FALSE(find("retryTakeError"));
  click(find("copyFullError"));
  ASSERT_TRUE(until([&] { return find("copyErrorDetailsPage") != nullptr; }));
  click(find("confirmButton"));
  ASSERT_TRUE(until([&] { return find("copyErrorDetailsPage") == nullptr; }));
  EXPECT_EQ(clipboard->current, "t-tk_courtyard_6\nFailed to sync the take composable version.\n" + versionError);
  ASSERT_TRUE(errorDialog()) << "the copy leaves the error dialog open";
  QMetaObject::invokeMethod(errorDialog(), "pop", Q_ARG(QVariant, QVariant()));
  ASSERT_TRUE(until([&] { return errorDialog() == nullptr; }));

  // Processing when its row first shows: the check still runs, and once the failed fetch of its
  // files (the courtyard's sky capture host does not answer) is cleared the status stands in the
  // cell.
  e.f.cloud->holdNext("/render-api/v2/takes/detail-ws/7007", 1);
  e.f.cloud->holdNext("/render-api/v2/takes/detail/7007", 1);
  addTake(7007, "tk_courtyard_7");
  pushTakeCount(6);
  ASSERT_TRUE(until([&] { return rowIds().contains("tk_courtyard_7") && e.f.cloud->heldCount() >= 1; }, 3000));
  e.f.cloud->control(
      "render-api/update",
      {{"take_id", 7007}, {"diff", {{"status", {{"status_type", "ProcessingTakeStatus"}, {"message", nullptr}}}}}});
  e.f.cloud->clearFaults();  // the path the fetch did not take keeps no hold
  e.f.cloud->releaseHeld();
  ASSERT_TRUE(until([&] { return synced("tk_courtyard_7"); }, 3000));
  ASSERT_TRUE(until([&] { return checks["t-7007"] == 1; }));
  ASSERT_TRUE(until(
      [&] {
        const auto* idle = e.c->read(takeDownloadControllerProvider(7007)).notDownloadingOrNull();
        return idle && idle->error;
      },
      4000));
  e.c->notifier(takeDownloadControllerProvider(7007)).resetIfErrors();
  ASSERT_TRUE(until([&] { return cellKind("tk_courtyard_7") == TakeCardModel::CellKind::Text; }))
      << fakes::enumKey(cellKind("tk_courtyard_7"));
  EXPECT_EQ(cardModel("tk_courtyard_7")->cellTitle(), "Processing");

  // Pushed changes of shown takes run no further check.
  const std::map<std::string, int> checksBefore = checks;
  const fake_cloud::Json pushed =
      e.f.cloud->control("render-api/update", {{"take_id", 7005}, {"diff", {{"render_count", 3}}}, {"push", "full"}});
  EXPECT_EQ(pushed.value("reached", 0), 1);
  ASSERT_TRUE(until([&] { return cardModel("tk_courtyard_5")->renderCount() == "3"; }));
  pump(200);
  EXPECT_EQ(checks, checksBefore);
  for (const char* take : {"t-7005", "t-7007"}) EXPECT_EQ(checks[take], 1) << take;
  EXPECT_EQ(checks["t-7006"], 0) << "no version record, nothing to check against";

  // The retry of a download failure, from its dialog: the take's files are fetched again (the
  // sky's host still does not answer, so it fails again).
  ASSERT_TRUE(until([&] { return cellKind(kStill) == TakeCardModel::CellKind::Error; }, 4000))
      << fakes::enumKey(cellKind(kStill));
  click(inside(card(kStill), "takeErrorIcon"));
  ASSERT_TRUE(until([&] { return errorDialog() != nullptr; }));
  EXPECT_EQ(find("takeErrorTitle")->property("text").toString(), "Failed to download the take.");
  ASSERT_TRUE(find("retryTakeError"));
  bool downloadedAgain = false;
  const state::Subscription download =
      e.c->listen(takeDownloadControllerProvider(7001), [&](const auto&, const TakeDownloadState& next) {
        if (next.downloadingOrNull()) downloadedAgain = true;
      });
  click(find("retryTakeError"));
  ASSERT_TRUE(until([&] { return errorDialog() == nullptr; }));
  ASSERT_TRUE(until([&] { return downloadedAgain && cellKind(kStill) == TakeCardModel::CellKind::Error; }, 4000))
      << fakes::enumKey(cellKind(kStill));
  EXPECT_EQ(checks["t-7001"], 2);
}

// A take deleted elsewhere leaves about a second after its state turns deleted,
// with its cached page, so that reopening the tab does not bring it back from
// the cache.
TEST_F(TakeViewScreens, ATakeDeletedElsewhereLeavesAndStaysGone) {
  openCourtyard();
  setTakeStatus(7002, "DeletedTakeStatus");
  ASSERT_TRUE(until([&] { return takeStateIsDeleted(e.c->read(takeStateControllerProvider(7002))); }));
  const Instant deletedAt = e.f.time->now();
  EXPECT_TRUE(rowIds().contains(kVideo)) << "the row waits a moment";
  ASSERT_TRUE(until([&] { return !rowIds().contains(kVideo); }));
  EXPECT_GE(e.f.time->now() - deletedAt, std::chrono::milliseconds(950)) << "about a second later";
  EXPECT_EQ(rowIds(), QStringList{kStill});
  EXPECT_FALSE(card(kVideo));

  // Reopened with the service slow to answer: the cached first page comes
  // first, without it.
  back();
  e.f.cloud->holdNext("/graphql#GetTakeFeedPeek", 3);
  openScene(kCourtyard);
  ASSERT_TRUE(until([&] { return rowIds().contains(kStill); }));
  EXPECT_EQ(rowIds(), QStringList{kStill});
  // Then the service's pages, which lack it too.
  e.f.cloud->clearFaults();
  e.f.cloud->releaseHeld();
  pump(200);
  EXPECT_EQ(rowIds(), QStringList{kStill});
}

// The download cell: a failed download (the courtyard's sky capture is on a host that does not
// answer), a take whose version is loading or unknown, a take that went back to processing; the
// Render column without the scene's current version.
TEST_F(TakeViewScreens, DownloadCellsAndTheRenderColumn) {
  openCourtyard();
  ASSERT_TRUE(until([&] { return cellKind(kStill) == TakeCardModel::CellKind::Error; }, 4000))
      << fakes::enumKey(cellKind(kStill));
  EXPECT_EQ(cardModel(kStill)->cellTitle(), "Failed to download the take.");
  EXPECT_TRUE(cardModel(kStill)->cellRetry());
  EXPECT_TRUE(inside(card(kStill), "takeErrorIcon"));

  // Back in processing: once the failure is cleared, the status stands in the cell.
  e.c->notifier(takeDownloadControllerProvider(7001)).resetIfErrors();
  setTakeStatus(7001, "ProcessingTakeStatus");
  ASSERT_TRUE(until([&] { return cellKind(kStill) == TakeCardModel::CellKind::Text; }));
  EXPECT_EQ(cardModel(kStill)->cellTitle(), "Processing");
  EXPECT_EQ(inside(card(kStill), "takeStatusText")->property("text").toString(), "Processing");

  // The scene's current version is one without a record: no Render button in any row.
  ASSERT_TRUE(inside(card(kVideo), "takeRenderButton"));
  {
    const ComposableState& now = e.c->read(composableStateControllerProvider(kCourtyard));
    ASSERT_TRUE(now.dataOrNull());
    Composable next = *now.dataOrNull();
    next.currentComposableVersionId = 3199;
    next.previousComposableVersionId = 3101;
    e.c->notifier(composableStateControllerProvider(kCourtyard))
        .setStateOf(ComposableState::synced(next, LoadSource::network(), e.f.time->now()));
  }
  ASSERT_TRUE(until([&] { return takeView() && !takeView()->hasVersionRecord(); }, 3000));
  pump();
  EXPECT_FALSE(inside(card(kVideo), "takeRenderButton"));
  EXPECT_FALSE(inside(card(kStill), "takeRenderButton"));
}

// The holders publish again what a row and the tab show, as a fresh load of unchanged records
// does: neither signals.
TEST_F(TakeViewScreens, UnchangedTakeAndVersionRecordsSignalNothing) {
  openCourtyard();
  ASSERT_TRUE(until([&] { return cellKind(kStill) == TakeCardModel::CellKind::Error; }, 4000))
      << fakes::enumKey(cellKind(kStill));
  pump();
  TakeCardModel* still = cardModel(kStill);
  QSignalSpy rowSignals(still, &TakeCardModel::stateChanged);
  QSignalSpy tabSignals(takeView(), &TakeViewModel::versionChanged);
  int published = 0;
  const state::Subscription takeUpdates =
      e.c->listen(takeStateControllerProvider(7001), [&](const auto&, const auto&) { ++published; });

  const Instant later = e.f.time->now() + std::chrono::seconds(1);
  ASSERT_TRUE(e.c->read(takeStateControllerProvider(7001)).dataOrNull());
  const Take take = *e.c->read(takeStateControllerProvider(7001)).dataOrNull();
  e.c->notifier(takeStateControllerProvider(7001)).setStateOf(TakeState::synced(take, LoadSource::network(), later));
  const auto sceneVersion = static_cast<std::int64_t>(takeView()->versionIdNumber());
  for (const std::int64_t id : std::set<std::int64_t>{take.composableVersionId, sceneVersion}) {
    const cv_state::Synced* now = e.c->read(composableVersionStateControllerProvider(id)).syncedOrNull();
    ASSERT_TRUE(now) << id;
    cv_state::Synced next = *now;
    next.loadTime = later;
    e.c->notifier(composableVersionStateControllerProvider(id)).setStateOf(ComposableVersionState(std::move(next)));
  }
  pump();
  EXPECT_EQ(published, 1);
  EXPECT_EQ(rowSignals.count(), 0);
  EXPECT_EQ(tabSignals.count(), 0);
  EXPECT_EQ(still->name(), "Fountain");
  EXPECT_TRUE(inside(card(kStill), "takeRenderButton"));
}

// A take whose files and version are all served, in small slow chunks so its bar is seen: the bar,
// then the downloaded mark.
TEST_F(TakeViewScreens, ADownloadRunsToTheDownloadedMark) {
  e.f.cloud->control(
      "downloads/faults",
      {{"key", "takes/still_7004"}, {"count", 10}, {"slow", {{"chunk_bytes", 32}, {"interval_ms", 40}}}});
  openScene(test::kWorkshop, test::kWorkshopUid);
  ASSERT_TRUE(until([&] { return synced("tk_workshop_1"); }, 4000));
  ASSERT_TRUE(until([&] { return cellKind("tk_workshop_1") == TakeCardModel::CellKind::Progress; }, 4000))
      << fakes::enumKey(cellKind("tk_workshop_1"));
  EXPECT_TRUE(inside(card("tk_workshop_1"), "takeDownloadProgress"));
  ASSERT_TRUE(until([&] { return cellKind("tk_workshop_1") == TakeCardModel::CellKind::Downloaded; }, 8000))
      << fakes::enumKey(cellKind("tk_workshop_1")) << " " << cardModel("tk_workshop_1")->cellMessage().toStdString();
  EXPECT_TRUE(inside(card("tk_workshop_1"), "downloadedIcon"));
}

// The service goes away while a take's files come and is back with new signed addresses, which
// refuse the old ones: the row shows the failure, its "Retry" downloads again, fetches the take
// (and its version) once for fresh addresses, and the files arrive. The scene's header keeps its
// version throughout.
TEST_F(TakeViewScreens, RetryAfterTheServiceWasAwayFetchesFreshAddressesAndDownloads) {
  const QString take = QStringLiteral("tk_workshop_1");
  e.f.cloud->control("downloads/faults",
                     {{"key", "takes/"}, {"count", 2}, {"slow", {{"chunk_bytes", 32}, {"interval_ms", 40}}}});
  openScene(test::kWorkshop, test::kWorkshopUid);
  ASSERT_TRUE(until([&] { return cellKind(take) == TakeCardModel::CellKind::Progress; }, 4000))
      << fakes::enumKey(cellKind(take));
  const auto headerVersion = [&] { return find("versionUpdatedInfo")->property("contentVersion").toInt(); };
  const int version = headerVersion();
  EXPECT_GT(version, 0);

  e.f.cloud->stop();
  ASSERT_TRUE(until([&] { return cellKind(take) == TakeCardModel::CellKind::Error; }, 4000))
      << fakes::enumKey(cellKind(take));
  ASSERT_TRUE(e.f.cloud->start());
  EXPECT_EQ(headerVersion(), version);
  shot("scenepage_takes_download_failed");

  // The fresh take is held, so the row is seen downloading again.
  const QString takeFetch = QStringLiteral("/render-api/v2/takes/detail/7004");
  const int fetchedBefore = e.f.cloud->requestCount(takeFetch);
  e.f.cloud->holdNext(takeFetch, 1);
  click(inside(card(take), "takeErrorIcon"));
  ASSERT_TRUE(until([&] { return errorDialog() != nullptr; }));
  EXPECT_EQ(find("takeErrorTitle")->property("text").toString(), "Failed to download the take.");
  click(find("retryTakeError"));
  ASSERT_TRUE(until([&] { return errorDialog() == nullptr && e.f.cloud->heldCount() == 1; }, 4000));
  EXPECT_EQ(cellKind(take), TakeCardModel::CellKind::Progress) << fakes::enumKey(cellKind(take));
  shot("scenepage_takes_download_retrying");

  e.f.cloud->releaseHeld();
  ASSERT_TRUE(until([&] { return cellKind(take) == TakeCardModel::CellKind::Downloaded; }, 8000))
      << fakes::enumKey(cellKind(take)) << " " << cardModel(take)->cellMessage().toStdString();
  EXPECT_EQ(e.f.cloud->requestCount(takeFetch), fetchedBefore + 1);
  EXPECT_EQ(headerVersion(), version);
  shot("scenepage_takes_download_retried");
}

TEST_F(TakeViewScreens, NoTakes) {
  openScene(303);
  ASSERT_TRUE(until([&] { return find("emptyTakes") != nullptr; }, 3000));
  EXPECT_EQ(find("emptyTakesTitle")->property("text").toString(), "No Takes");
  EXPECT_EQ(find("emptyTakesLine")->property("text").toString(), "Your takes will appear here.");
  EXPECT_TRUE(find("emptyTakesImage"));
  shot("scenepage_takes_empty");
}

}  // namespace
