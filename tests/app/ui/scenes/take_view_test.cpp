// The Takes tab of a scene page in the main window, signed in against the fake
// cloud over real HTTP, with a real cache and the take files fetched into a
// temporary home.

#include <gtest/gtest.h>

#include <QTest>

#include "app/state/scene_detail/take_view_feed.h"
#include "app/state/take/take_download_controller.h"
#include "app/state/take/take_state_controller.h"
#include "app/ui/scenes/record_menu_models.h"
#include "app/ui/scenes/take_view_model.h"
#include "tests/app/ui/scenes/scene_page_fixture.h"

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
  QString cellKind(const QString& uid) { return cardModel(uid) ? cardModel(uid)->cellKind() : QString(); }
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
    QTest::mouseClick(view.get(), Qt::RightButton, {}, i->mapToScene(QPointF(40, i->height() / 2)).toPoint());
    settle(20);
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
    settle(20);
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
  void setTakeCount(int count) {
    e.f.cloud->control("composables/update",
                       {{"composable_id", kCourtyard}, {"changes", {{"take_count", count}}}, {"as", "delta"}});
  }
  int feedRequests() { return e.f.cloud->graphqlRequests("GetTakeFeedPeek").size(); }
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

  // A scene version's takes are fetched to disk as soon as they are listed.
  ASSERT_TRUE(until([&] { return cellKind(kStill) == "downloaded" && cellKind(kVideo) == "downloaded"; }, 6000))
      << cellKind(kStill).toStdString() << " " << cellKind(kVideo).toStdString();
  EXPECT_TRUE(inside(card(kStill), "downloadedIcon"));

  // A drop of the take count brings nothing; a rise asks for the first page
  // again, 48 rows.
  setTakeCount(3);
  settle(100);
  const int before = feedRequests();
  settle(100);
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
  settle(100);
  EXPECT_EQ(feedRequests(), afterRise);
  ASSERT_TRUE(until([&] { return synced("tk_courtyard_5"); }));
  EXPECT_EQ(cardModel("tk_courtyard_5")->name(), "Take 15");

  // A run of two selected rows, and its batch menu.
  e.c->notifier(selectedTakeCardsProvider).set({"tk_courtyard_5", kStill.toStdString()});
  settle();
  shoot("scenepage_takes");
  rightClick(card(kStill));
  EXPECT_EQ(menuLabels(kStill), (QStringList{"-", "Delete (2)"})) << menuLabels(kStill).join("|").toStdString();
  EXPECT_EQ(e.c->read(selectedTakeCardsProvider), (std::set<std::string>{"tk_courtyard_5", kStill.toStdString()}));
  shoot("scenepage_takes_menu");
  closeMenu(kStill);

  // A right click on a row outside the selection acts on that row alone.
  rightClick(card(kVideo));
  EXPECT_EQ(e.c->read(selectedTakeCardsProvider), (std::set<std::string>{kVideo.toStdString()}));
  const QStringList single = menuLabels(kVideo);
  EXPECT_TRUE(single.contains("Copy UID")) << single.join("|").toStdString();
  EXPECT_TRUE(single.contains("Rename"));
  EXPECT_EQ(single.back(), "Delete");
  closeMenu(kVideo);
}

// A take deleted elsewhere leaves about a second after its state turns deleted,
// with its cached page, so that reopening the tab does not bring it back from
// the cache.
TEST_F(TakeViewScreens, ATakeDeletedElsewhereLeavesAndStaysGone) {
  openCourtyard();
  e.f.cloud->control("render-api/update",
                     {{"take_id", 7002},
                      {"diff", {{"status", {{"status_type", "DeletedTakeStatus"}, {"message", nullptr}}}}},
                      {"push", "delta"}});
  ASSERT_TRUE(until([&] { return takeStateIsDeleted(e.c->read(takeStateControllerProvider(7002))); }));
  const Instant deletedAt = e.f.time->now();
  EXPECT_TRUE(rowIds().contains(kVideo)) << "the row waits a moment";
  ASSERT_TRUE(until([&] { return !rowIds().contains(kVideo); }));
  EXPECT_GE(e.f.time->now() - deletedAt, std::chrono::milliseconds(1000));
  EXPECT_EQ(rowIds(), QStringList{kStill});
  EXPECT_FALSE(card(kVideo));

  // Reopened with the service slow to answer: the cached first page comes
  // first, without it.
  back();
  e.f.cloud->delayNext("/graphql#GetTakeFeedPeek", 3, 3000);
  openScene(kCourtyard);
  ASSERT_TRUE(until([&] { return rowIds().contains(kStill); }));
  EXPECT_EQ(rowIds(), QStringList{kStill});
  settle(200);
  EXPECT_EQ(rowIds(), QStringList{kStill});
}

// The download cell through a slow download, a failed one and its retry, a take
// whose version is loading or unknown, and a take that went back to processing;
// the Render column without the scene's current version.
TEST_F(TakeViewScreens, DownloadCellsAndTheRenderColumn) {
  e.f.cloud->control(
      "downloads/faults",
      {{"key", "takes/video_7002"}, {"count", 20}, {"slow", {{"chunk_bytes", 4096}, {"interval_ms", 100}}}});
  e.f.cloud->control("downloads/faults", {{"key", "takes/still_7001/backplate"}, {"corrupt", true}});
  openCourtyard();
  ASSERT_TRUE(until([&] { return cellKind(kVideo) == "progress"; }, 3000)) << cellKind(kVideo).toStdString();
  EXPECT_TRUE(inside(card(kVideo), "takeDownloadProgress"));
  ASSERT_TRUE(until([&] { return cellKind(kStill) == "error"; }, 4000)) << cellKind(kStill).toStdString();
  EXPECT_EQ(cardModel(kStill)->cellTitle(), "Failed to download the take.");
  EXPECT_TRUE(cardModel(kStill)->cellRetry());

  // The mark opens the take's error; its retry clears the failure.
  click(inside(card(kStill), "takeErrorIcon"));
  ASSERT_TRUE(until([&] { return find("takeErrorDialog") != nullptr; }));
  EXPECT_EQ(find("takeErrorTitle")->property("text").toString(), "Failed to download the take.");
  EXPECT_TRUE(find("copyFullError"));
  click(find("retryTakeError"));
  ASSERT_TRUE(until([&] { return cellKind(kStill) == "notDownloaded"; })) << cellKind(kStill).toStdString();
  EXPECT_EQ(e.c->read(takeDownloadControllerProvider(7001)), TakeDownloadState::notDownloading());

  // A take of a version still loading, and one of a version the service does
  // not know.
  e.f.cloud->delayNext("/composable-api/v2/composable-versions/detail/3201", 2, 3000);
  addTake(7005, "tk_courtyard_5", {{"composable_version_id", 3201}});
  addTake(7006, "tk_courtyard_6", {{"composable_version_id", 3199}, {"created_at", "2025-11-06T08:00:00.000Z"}});
  setTakeCount(14);
  ASSERT_TRUE(until([&] { return synced("tk_courtyard_5") && synced("tk_courtyard_6"); }, 3000));
  ASSERT_TRUE(until([&] { return cellKind("tk_courtyard_5") == "indeterminate"; }))
      << cellKind("tk_courtyard_5").toStdString();
  EXPECT_TRUE(inside(card("tk_courtyard_5"), "indeterminateIcon"));
  ASSERT_TRUE(until([&] { return cellKind("tk_courtyard_6") == "error"; }, 3000));
  EXPECT_EQ(cardModel("tk_courtyard_6")->cellTitle(), "Failed to sync the take composable version.");
  EXPECT_FALSE(cardModel("tk_courtyard_6")->cellRetry());

  // Back in processing: the status stands in the cell.
  e.f.cloud->control("render-api/update",
                     {{"take_id", 7001},
                      {"diff", {{"status", {{"status_type", "ProcessingTakeStatus"}, {"message", nullptr}}}}},
                      {"push", "delta"}});
  ASSERT_TRUE(until([&] { return cellKind(kStill) == "text"; }));
  EXPECT_EQ(cardModel(kStill)->cellTitle(), "Processing");
  EXPECT_EQ(inside(card(kStill), "takeStatusText")->property("text").toString(), "Processing");

  // The scene's current version is one without a record: no Render button in
  // any row.
  ASSERT_TRUE(inside(card(kVideo), "takeRenderButton"));
  e.f.cloud->control("composables/update",
                     {{"composable_id", kCourtyard},
                      {"changes", {{"current_composable_version_id", 3199}, {"previous_composable_version_id", 3101}}},
                      {"as", "delta"}});
  ASSERT_TRUE(until([&] { return takeView() && !takeView()->hasVersionRecord(); }, 3000));
  settle();
  EXPECT_FALSE(inside(card(kVideo), "takeRenderButton"));
  EXPECT_FALSE(inside(card(kStill), "takeRenderButton"));
  e.f.cloud->control("downloads/faults/clear");
}

TEST_F(TakeViewScreens, NoTakes) {
  openScene(303);
  ASSERT_TRUE(until([&] { return find("emptyTakes") != nullptr; }, 3000));
  EXPECT_EQ(find("emptyTakesTitle")->property("text").toString(), "No Takes");
  EXPECT_EQ(find("emptyTakesLine")->property("text").toString(), "Your takes will appear here.");
  EXPECT_TRUE(find("emptyTakesImage"));
  shoot("scenepage_takes_empty");
}

}  // namespace
