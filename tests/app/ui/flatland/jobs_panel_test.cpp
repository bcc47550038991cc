// The cloud jobs panel offscreen, signed in against the fake cloud: its cards from the jobs feed,
// a finished job leaving one second after its render turned default (from the list and from the
// cached page), a changed jobs snapshot reloading page 0, and the empty panel.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "app/main.h"
#include "app/state/engine_container.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/takes/take_state_controller.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/ui/flatland/job_card_model.h"
#include "app/ui/flatland/processing_jobs_column_model.h"
#include "gql/jobs/get_jobs_feed.h"
#include "tests/app/state/sse/event_stream_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/screen_view.h"
#include "tests/support/service_config_fixture.h"
#include "tests/support/window_items.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// The seeded placeholder take, still being created, as a job of the feed.
Json placeholderTakeJob() {
  // The uid tk_courtyard_3 comes back in the card key the tests look up,
  // "tk_courtyard_3-processing-take", and the id 7003 in the log lines they count as "t-7003".
  // Change one and its lookups must follow.
  return Json{{"__typename", "Job"},
              {"uid", "job_tk_courtyard_3"},
              {"job_type",
               {{"__typename", "TakeJobType"},
                {"take_uid", "tk_courtyard_3"},
                {"take_peek",
                 {{"__typename", "TakePeek"},
                  {"id", 7003},
                  {"uid", "tk_courtyard_3"},
                  {"content_version", 1},
                  {"sequence_number", 11},
                  {"created_at", "2024-06-01T09:00:00.000Z"},
                  {"updated_at", "2024-06-01T09:00:00.000Z"},
                  {"nested_updated_at", "2024-06-01T09:00:00.000Z"},
                  {"status", {{"__typename", "ProcessingTakeStatus"}, {"message", "Processing"}}},
                  {"thumbnail_download_url", nullptr},
                  {"aspect_ratio_as_fraction", 0.5625},
                  {"take_type_key", "PlaceholderTakeType"},
                  {"take_duration_seconds", nullptr}}}}}};
}

// Each test signs in first, then calls show(), then waits with runUntil() until the rows and cards
// it needs are there. Feed rows are read from the column's model, cards from the items in the
// window, so a check can tell the list's data from what is drawn.
struct JobsPanel : test::EventStreamFixture, fakes::ScreenView {
  void SetUp() override {
    start({state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(f.cloud->baseUrl()))});
  }
  // The view and its QML engine go here, while the container the engine was attached to still
  // exists.
  void TearDown() override { view.reset(); }

  void show() {
    view = std::make_unique<QQuickView>();
    // The container is attached before the root item is loaded, so that the models QML creates can
    // find it.
    EngineContainer::attach(*view->engine(), *c);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(QColor(0x1A, 0x1B, 0x1E));
    setViewRoot(*view, "Vorlane.Flatland", "ProcessingJobsColumn");
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->resize(420, 720);
    view->show();
  }
  // Moves the clock `ms` in the account fixture's 5 ms rounds, letting the loop run in each.
  void run(int ms) { f.pump(ms / 5); }
  // Stops early once `done` holds. The limit is counted in the same 5 ms rounds as run(): the
  // default 5000 allows 1000 rounds, 3000 allows 600.
  bool runUntil(const std::function<bool()>& done, int ms = 5000) { return f.pumpUntil(done, ms / 5); }
  ProcessingJobsColumnModel* column() {
    return qobject_cast<ProcessingJobsColumnModel*>(view->rootObject()->property("model").value<QObject*>());
  }
  // -1 stands for no column model or no feed yet, which keeps it apart from 0, a feed that has
  // loaded empty.
  int rows() { return column() && column()->feed() ? column()->feed()->rowCount() : -1; }
  // Take cards come before render cards here, whatever their order in the feed, so a card is
  // looked up by its key and not by its place.
  std::vector<QQuickItem*> cards() {
    std::vector<QQuickItem*> out;
    for (const char* name : {"jobTakeCard", "jobRenderCard"}) {
      for (QQuickItem* i : fakes::findAllInWindow(view.get(), name)) out.push_back(i);
    }
    return out;
  }
  JobCardModel* cardModel(QQuickItem* card) {
    return qobject_cast<JobCardModel*>(card->property("model").value<QObject*>());
  }
  // The key is the uid of the take or render with "-processing-take" or "-processing-render" after
  // it. Null means that no card in the window has the key, which is how the tests see that a card
  // has left.
  JobCardModel* cardFor(const QString& key) {
    for (QQuickItem* card : cards()) {
      if (card->property("cardKey").toString() == key) return cardModel(card);
    }
    return nullptr;
  }
  // std::all_of is true for an empty range, so without the first check a wait would end before any
  // card exists.
  bool allSynced() {
    const auto all = cards();
    return !all.empty() &&
           std::all_of(all.begin(), all.end(), [&](QQuickItem* i) { return cardModel(i)->state().synced; });
  }
  QStringList texts(const char* name) {
    QStringList out;
    for (QQuickItem* i : fakes::findAllInWindow(view.get(), name)) out << i->property("text").toString();
    return out;
  }
  // The variables of each feed request the fake cloud has recorded. The tests take the size as the
  // number of loads so far, so a reload shows as one more entry at the back.
  std::vector<Json> feedRequests() {
    std::vector<Json> out;
    for (const auto& r : f.cloud->graphqlRequests("GetJobsFeed"))
      out.push_back(Json::parse(r.body.toStdString()).value("variables", Json()));
    return out;
  }
  // Sets a job's status in the fake cloud. The body names the take or render by uid, and
  // "snapshot": false holds back the jobs snapshot that otherwise follows.
  Json control(const Json& body) { return f.cloud->control(QStringLiteral("jobs/status"), body); }
  QQuickItem* item(const char* name) { return fakes::findInWindow(view.get(), name); }
  // Lays the window out first: a card the feed just moved, or a menu just opened, takes its place
  // on the next polish, and the press must go where the item stands then.
  void click(QQuickItem* i, Qt::MouseButton button = Qt::LeftButton) { fakes::clickDrawn(view.get(), i, button); }
  QQuickItem* cardItem(const QString& key) {
    for (QQuickItem* card : cards()) {
      if (card->property("cardKey").toString() == key) return card;
    }
    return nullptr;
  }
  // Searches inside the one card, since the object name is shared between cards and a search of
  // the whole window could return another card's area. Null if the card has none.
  QQuickItem* menuAreaOf(QQuickItem* card) {
    QQuickItem* area = nullptr;
    fakes::eachWindowItem(card, [&](QQuickItem* i) {
      if (i->objectName() == "jobCardMenuArea") area = i;
    });
    return area;
  }
};

}  // namespace

TEST_F(JobsPanel, ShowsTheFeedAndAFinishedJobLeavesOneSecondLaterAlsoFromTheCachedPage) {
  // The placeholder joins the four seeded jobs before the sign-in, so the first page already holds
  // all five.
  Json jobs = f.cloud->processingJobs();
  jobs.insert(jobs.begin(), placeholderTakeJob());
  f.cloud->setProcessingJobs(jobs);
  signIn();
  // The status changes further down reach the panel as pushed updates, so the stream must be up
  // first.
  ASSERT_TRUE(connected());
  show();

  // Five jobs: the placeholder take, the video take, two renders in flight and the failed one.
  ASSERT_TRUE(runUntil([&] { return rows() == 5 && allSynced(); })) << rows();
  const std::vector<Json> asked = feedRequests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["skip"], 0);
  EXPECT_EQ(asked[0]["limit"], 64);
  EXPECT_EQ(asked[0]["feed_filter_in"], (Json{{"include_processing", true},
                                              {"include_completed", false},
                                              {"include_failed", true},
                                              {"include_cancelled", true}}));

  EXPECT_EQ(cardFor("tk_courtyard_3-processing-take")->state().subtitle, "Creating...");
  JobCardModel* rendering = cardFor("rn_courtyard_1-processing-render");
  ASSERT_TRUE(rendering);
  // The three progress values agree: 12 of 48 frames is 0.25, shown as 25%.
  EXPECT_EQ(rendering->state().progressLeft, "12/48 Frames");
  EXPECT_EQ(rendering->state().progressRight, "25%");
  EXPECT_DOUBLE_EQ(rendering->state().progressValue, 0.25);
  EXPECT_EQ(rendering->state().creditsText, "13");
  EXPECT_TRUE(rendering->state().multiPass);
  JobCardModel* failed = cardFor("rn_courtyard_0-processing-render");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->state().statusText, "Error");
  EXPECT_EQ(failed->state().message, "A timeout error occurred.");
  // The model's values were checked above; these two look at the text items, so a broken binding
  // in the card would show here.
  EXPECT_TRUE(texts("renderMessage").contains("A timeout error occurred."));
  EXPECT_TRUE(texts("progressLeft").contains("12/48 Frames"));
  // A running render's bar runs its light across for as long as the job runs.
  shot("jobs_panel_populated", {.accepting = {"jobProgressRunner"}});

  // The network-first load only above one half on screen; reports are gathered per 500 ms.
  auto eagerLoads = [&] {
    // Counts the loads instead of looking for one, because the card may have loaded this way
    // already when it was first shown. The checks compare with the count taken before the reports.
    return std::count_if(logs.begin(), logs.end(), [](const std::string& l) {
      return l.find("synced t-7003 loadBehaviour=networkFirstWebsocketEager") != std::string::npos;
    });
  };
  JobCardModel* placeholder = cardFor("tk_courtyard_3-processing-take");
  const auto before = eagerLoads();
  for (const double fraction : {0.5, 0.2, 0.5}) placeholder->reportVisibleFraction(fraction);
  // 600 ms is longer than one gathering interval, so the reports made just before have been
  // handled when the count is read.
  run(600);
  EXPECT_EQ(eagerLoads(), before) << "exactly half is not enough";
  for (const double fraction : {0.9, 0.7, 0.51}) placeholder->reportVisibleFraction(fraction);
  run(600);
  EXPECT_EQ(eagerLoads(), before + 1) << "three reports in one interval, one load";

  // The detector measures the card inside the list: scrolled half out, half of it is seen.
  view->resize(420, 300);
  run(50);
  QQuickItem* list = fakes::findInWindow(view.get(), "feedList");
  QQuickItem* detector = nullptr;
  for (QQuickItem* card : cards()) {
    if (card->property("cardKey").toString() != "tk_courtyard_2-processing-take") continue;
    fakes::eachWindowItem(card, [&](QQuickItem* i) {
      if (i->objectName() == "visibilityDetector") detector = i;
    });
  }
  ASSERT_TRUE(list && detector);
  EXPECT_DOUBLE_EQ(detector->property("visibleFraction").toDouble(), 1.0);
  const double top = detector->mapToItem(list, QPointF(0, 0)).y();
  // Puts the list's upper edge at the middle of the card. With the detector at y 100 and 80 high,
  // contentY grows by 140 and the detector's top comes to -40, leaving its lower 40 in view.
  list->setProperty("contentY", list->property("contentY").toDouble() + top + detector->height() / 2);
  run(50);
  EXPECT_NEAR(detector->property("visibleFraction").toDouble(), 0.5, 0.01);
  // One more full height: in the same example the top goes to -120 and the bottom to -40, so
  // nothing of the card is left in view.
  list->setProperty("contentY", list->property("contentY").toDouble() + detector->height());
  run(50);
  EXPECT_DOUBLE_EQ(detector->property("visibleFraction").toDouble(), 0.0);
  // Back to the top and the full size, so that the cards looked up below are in the window again.
  list->setProperty("contentY", 0.0);
  view->resize(420, 720);
  run(50);

  // The page as the cache holds it, to read again after the removal.
  std::optional<JobsFeedRow> row = column()->rowFor("rn_courtyard_1-processing-render");
  // The row is held by value, because its request is needed to read the page after the feed has
  // dropped the row.
  ASSERT_TRUE(row && row->operationRequest.request);
  std::shared_ptr<api::NormalizedCache> cache = *c->read(cacheProvider).valueOrNull();
  auto cachedUids = [&] {
    std::vector<std::string> out;
    // Reads the cache only and sends no request, so the request count checked below stays
    // meaningful. A page that is not cached gives an empty list, which the expected sizes would
    // catch.
    gql::RecordPtr page = cache->readQuery(*row->operationRequest.request);
    if (!page) return out;
    const Json json = page->toJson();
    for (const Json& job : json["getJobsFeed"]) out.push_back(job["uid"]);
    return out;
  };
  ASSERT_EQ(cachedUids().size(), 5u);

  // The render completes; only its own update is pushed, so no snapshot reloads the feed.
  const Json moved =
      control({{"uid", "rn_courtyard_1"}, {"status", {{"status_type", "DefaultRenderStatus"}}}, {"snapshot", false}});
  ASSERT_TRUE(moved.value("ok", false)) << moved.dump();
  // The second starts when the render's own state turns default, so the wait ends on that state,
  // within one 5 ms round of the change.
  ASSERT_TRUE(runUntil([&] {
    const Render* r = c->read(renderStateControllerProvider(8001)).dataOrNull();
    return r && r->status.is<DefaultRenderStatus>();
  }));
  EXPECT_EQ(rendering->state().progressLeft, "48/48 Frames");
  // 985 ms and then 25 ms make 1010 ms, which puts the removal between 15 ms before and 10 ms
  // after the full second.
  run(985);
  EXPECT_EQ(rows(), 5) << "still listed just before the second is over";
  run(25);
  EXPECT_EQ(rows(), 4);
  EXPECT_FALSE(cardFor("rn_courtyard_1-processing-render"));
  std::vector<std::string> left = cachedUids();
  EXPECT_EQ(left.size(), 4u);
  // The cached page names a job by its own uid, "job_rn_courtyard_1", not by the card's key.
  EXPECT_EQ(std::count(left.begin(), left.end(), "job_rn_courtyard_1"), 0);
  EXPECT_EQ(feedRequests().size(), 1u) << "a removal sends nothing";

  // A take already finished when its card first synced stays; a failed render stays.
  EXPECT_TRUE(cardFor("tk_courtyard_2-processing-take"));
  EXPECT_TRUE(cardFor("rn_courtyard_0-processing-render"));

  // A take deleted meanwhile leaves too; this time the snapshot follows and reloads page 0.
  ASSERT_TRUE(control({{"uid", "tk_courtyard_3"}, {"status", {{"status_type", "PendingDeleteTakeStatus"}}}})
                  .value("ok", false));
  // The removal above sent nothing, so the second request can only come from this snapshot.
  ASSERT_TRUE(runUntil([&] { return feedRequests().size() == 2; }));
  EXPECT_EQ(feedRequests().back()["skip"], 0);
  EXPECT_EQ(feedRequests().back()["limit"], 64);
  ASSERT_TRUE(runUntil([&] { return !cardFor("tk_courtyard_3-processing-take"); }, 3000));
  // Longer than the one-second delay, so another card about to leave would be gone by now. Of five
  // rows the render and the placeholder have left, which makes three.
  run(1100);
  EXPECT_EQ(rows(), 3);
}

// A card gone before its first scheduled load loads nothing; a take card says so.
TEST_F(JobsPanel, ACardGoneBeforeItsFirstLoadLoadsNothing) {
  signIn();
  ASSERT_TRUE(connected());
  show();
  ASSERT_TRUE(runUntil([&] { return rows() > 0 && allSynced(); })) << rows();
  for (const bool render : {false, true}) {
    SCOPED_TRACE(render ? "render card" : "take card");
    QString key;
    for (QQuickItem* card : cards()) {
      // Takes the key of a card that is really listed, so the new model below names a job the
      // column knows.
      if (cardModel(card)->state().render == render) key = card->property("cardKey").toString();
    }
    ASSERT_FALSE(key.isEmpty());
    const test::LogCapture warnings({.from = LogLevel::Warning});
    QQmlComponent component(view->engine());
    component.setData("import Vorlane.Flatland\nJobCardModel {}", QUrl());
    // beginCreate() leaves the object uncompleted, so `column` and `cardKey` are set before
    // completeCreate() finishes it. The reset follows with no turn of the event loop in between,
    // so a load scheduled on completion finds its card gone.
    std::unique_ptr<QObject> card(component.beginCreate(view->engine()->rootContext()));
    ASSERT_TRUE(card) << component.errorString().toStdString();
    card->setProperty("column", QVariant::fromValue(column()));
    card->setProperty("cardKey", key);
    component.completeCreate();
    card.reset();
    run(50);
    // The take card must warn and the render card must not, hence the comparison with !render. The
    // capture is made anew for each kind, so one kind's warning cannot count for the other.
    EXPECT_EQ(warnings.holds("job_take_card: take card not mounted"), !render);
    EXPECT_FALSE(warnings.holds("job_render_card"));
  }
}

TEST_F(JobsPanel, AnEmptyFeedShowsTheCloudAndItsTwoLines) {
  // Another user of the fake cloud, one with no jobs to list.
  signIn(fakes::kBoFirebaseUid);
  show();
  ASSERT_TRUE(runUntil([&] { return fakes::findInWindow(view.get(), "emptyProcessingJobs") != nullptr; }));
  // Comparing the whole list also checks that the title appears just once.
  EXPECT_EQ(texts("emptyJobsTitle"), QStringList{"No Cloud Jobs"});
  EXPECT_EQ(texts("emptyJobsLine"), QStringList{"Your cloud jobs will appear here."});
  EXPECT_TRUE(cards().empty());
  shot("jobs_panel_empty");
}

TEST_F(JobsPanel, ACardsMenuDeletesItsRecordAloneAndTheCardLeaves) {
  signIn();
  ASSERT_TRUE(connected());
  show();
  // Four rows here, the seeded jobs without the placeholder.
  ASSERT_TRUE(runUntil([&] { return rows() == 4 && allSynced(); })) << rows();

  const QString key = QStringLiteral("tk_courtyard_2-processing-take");
  QQuickItem* card = cardItem(key);
  ASSERT_TRUE(card);
  click(menuAreaOf(card), Qt::RightButton);
  // The menu and then the confirm dialog open only after the click is handled, so each is awaited
  // before its button is pressed.
  ASSERT_TRUE(runUntil([&] { return item("menuItem_delete") != nullptr; }, 1000));
  click(item("menuItem_delete"));
  ASSERT_TRUE(runUntil([&] { return item("confirmButton") != nullptr; }, 1000));
  click(item("confirmButton"));
  ASSERT_TRUE(runUntil([&] { return !cardFor(key); }, 3000));
  const auto sent = f.cloud->graphqlRequests("BatchDeleteTake");
  ASSERT_EQ(sent.size(), 1);
  const Json vars = Json::parse(sent.front().body.toStdString())["variables"]["batch_delete_in"];
  // The request takes a list of uids, so this checks that the clicked card's take is the only one
  // in it.
  EXPECT_EQ(vars["uids"], Json({"tk_courtyard_2"}));
  EXPECT_EQ(rows(), 3);
}
