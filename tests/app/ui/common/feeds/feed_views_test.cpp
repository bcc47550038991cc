// Paged feed views over a scripted feed holder: the panel of every status, the delayed first-page
// spinner, paging as rows are built, and the scroll position across a replaced first page.
#include <gtest/gtest.h>

#include <cmath>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "app/ui/common/feeds/feed_list_model.h"
#include "tests/app/ui/common/kit_view.h"
#include "tests/support/feed_fixture.h"
#include "tests/support/screen_view.h"

using namespace vorlane;
using namespace vorlane::fakes;
using namespace std::chrono_literals;
using gql::FetchPolicy;

namespace {

using ViewFeedModel = FeedListModel<state::FamilyMember<TestFeed, std::string>>;

constexpr int kFeedIdRole = Qt::UserRole + 1;
constexpr int kFeedVersionRole = Qt::UserRole + 2;

// A feed holder on a scripted repository, its list model, and a view of it.
struct FeedScene {
  FeedFixture f;
  std::unique_ptr<ViewFeedModel> model;
  kit_test::KitView v;
  // A page on its way shows the feed's spinner, which turns until the page comes.
  const fakes::Rest loading{.accepting = {"feedSpinner"}};

  bool show(const char* layout = "list", bool ownEmptyView = false, int pageSize = 16) {
    model =
        std::make_unique<ViewFeedModel>(f.container, testFeedFamily("feed"), pageSize,
                                        QHash<int, QByteArray>{{kFeedIdRole, "rowId"}, {kFeedVersionRole, "version"}},
                                        [](const TestFeedNotifier::Row& row, int, int role) -> QVariant {
                                          if (role == kFeedIdRole) return QString::fromStdString(row.result.id);
                                          if (role == kFeedVersionRole) return row.result.version;
                                          return {};
                                        });
    return v.load("feed_view.qml", {{"feed", QVariant::fromValue(static_cast<QObject*>(model.get()))},
                                    {"layoutKind", QString::fromLatin1(layout)},
                                    {"ownEmptyView", ownEmptyView}});
  }
  // Lets queued page requests go out and the answers due within `by` arrive, then lays out.
  void answer(std::chrono::milliseconds by = 1s) {
    v.settle(loading);
    f.advance(by);
    v.settle(loading);
  }
  QQuickItem* list() { return v.find("feedList"); }
  QString rowText(int row) {
    QQuickItem* r = v.find(("row" + std::to_string(row)).c_str());
    if (!r) return {};
    return r->findChild<QQuickItem*>("rowText")->property("text").toString();
  }
  void clickButton(const char* name) {
    QQuickItem* b = v.find(name);
    ASSERT_NE(b, nullptr) << name;
    fakes::clickCentre(v.view.get(), b);
    v.settle(loading);
  }
};

// The animation clock comes before the view, so the view's timers run on it from the start.
struct ViewClock {
  std::shared_ptr<FakeCrashReporter> crashes = FakeCrashReporter::install();
  kit_test::ManualAnimationClock animations;
};
struct FeedView : ::testing::Test, ViewClock, FeedScene {};

// Which panel shows, for each way a feed can stand, and what its button does.
TEST_F(FeedView, EachStatusShowsItsPanel) {
  struct Case {
    const char* name;
    std::function<void(FeedFixture&)> script;
    bool ownEmptyView;
    const char* panel;  // the only panel showing
    int rows;
  };
  const std::vector<Case> cases = {
      {"first_page_error",
       [](FeedFixture& f) { f.repo->script(0, FetchPolicy::CacheAndNetwork, {FeedAnswer::linkError()}); }, false,
       "firstPageError", 0},
      {"later_page_error",
       [](FeedFixture& f) {
         f.repo->server = feedItems(0, 40);
         f.repo->script(16, FetchPolicy::NetworkOnly,
                        {FeedAnswer::graphqlError(R"({"message": "busy", "code": 503})")});
       },
       false, "laterPageError", 16},
      {"empty", [](FeedFixture&) {}, false, "feedEmpty", 0},
      {"own_empty", [](FeedFixture&) {}, true, "ownEmpty", 0},
      {"completed", [](FeedFixture& f) { f.repo->server = feedItems(0, 5); }, false, nullptr, 5},
  };
  const char* panels[] = {"feedSpinner", "firstPageError", "laterPageError", "feedEmpty", "ownEmpty"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedScene s;
    c.script(s.f);
    ASSERT_TRUE(s.show("list", c.ownEmptyView));
    s.answer();
    // The later page is asked once the last rows are built, and fails.
    if (c.rows > 0) {
      QMetaObject::invokeMethod(s.list(), "positionViewAtEnd");
      s.answer();
    }
    EXPECT_EQ(s.model->rowCount(), c.rows);
    for (const char* p : panels) EXPECT_EQ(s.v.shows(p), c.panel && std::string(p) == c.panel) << p;
    const std::string name = c.name;
    if (name == "first_page_error") {
      EXPECT_EQ(s.v.find("feedErrorText")->property("text").toString(), "Failed to connect to Vorlane.");
    }
    if (name == "later_page_error") {
      EXPECT_EQ(s.v.find("feedErrorText")->property("text").toString(), "An error occured while fetching: 503");
    }
    if (name == "empty") {
      EXPECT_EQ(s.v.find("feedEmpty")->property("text").toString(), "0 Things found");
    }
    if (name != "completed" && name != "own_empty") {
      s.v.shot(QString("feed_") + c.name);
    }
  }
}

TEST_F(FeedView, SpinnerWaitsAQuarterSecondForTheFirstPage) {
  f.repo->server = feedItems(0, 10);
  f.repo->networkDelay = 2s;
  ASSERT_TRUE(show());
  animations.advanceBy(240);
  EXPECT_FALSE(v.shows("feedSpinner"));
  animations.advanceBy(20);
  EXPECT_TRUE(v.shows("feedSpinner"));
  v.shot("feed_loading", loading);
  answer(2s);
  EXPECT_FALSE(v.shows("feedSpinner"));
  EXPECT_EQ(rowText(0), "r0 v0");

  // A first page that comes within the quarter second never shows it.
  model->reload();
  f.repo->networkDelay = 100ms;
  v.settle(loading);
  animations.advanceBy(100);
  answer(100ms);
  animations.advanceBy(400);
  EXPECT_FALSE(v.shows("feedSpinner"));
  EXPECT_EQ(model->rowCount(), 10);
}

TEST_F(FeedView, FirstPageRetryReloadsFromScratch) {
  f.repo->server = feedItems(0, 3);
  f.repo->script(0, FetchPolicy::CacheAndNetwork, {FeedAnswer::timeout()});
  ASSERT_TRUE(show());
  answer(11s);
  ASSERT_TRUE(v.shows("firstPageError"));
  EXPECT_EQ(v.find("feedErrorText")->property("text").toString(), "A timeout occured while fetching data");
  clickButton("feedRetry");
  answer();
  ASSERT_EQ(f.repo->calls.size(), 2u);
  EXPECT_EQ(f.repo->calls[1].skip, 0);
  EXPECT_EQ(f.repo->calls[1].policy, FetchPolicy::NetworkOnly);
  EXPECT_EQ(model->rowCount(), 3);
  EXPECT_FALSE(v.shows("firstPageError"));
}

TEST_F(FeedView, LaterPageRetryThatFailsAgainScrollsToThePanel) {
  f.repo->server = feedItems(0, 60);
  f.repo->script(32, FetchPolicy::NetworkOnly, {FeedAnswer::linkError()});
  ASSERT_TRUE(show());
  answer();
  for (int page = 1; page <= 2; ++page) {
    QMetaObject::invokeMethod(list(), "positionViewAtEnd");
    answer();
  }
  ASSERT_EQ(model->rowCount(), 32);
  ASSERT_TRUE(v.shows("laterPageError"));
  // Back at the top, the panel is out of view; the retry fails again.
  list()->setProperty("contentY", list()->property("originY").toDouble() - list()->property("topMargin").toDouble());
  const double top = list()->property("contentY").toDouble();
  // The retry loads the last page that worked again, and that fails now.
  f.repo->script(16, FetchPolicy::NetworkOnly, {FeedAnswer::linkError()});
  QSignalSpy finished(model.get(), &PagedFeedModel::retryFinished);
  QMetaObject::invokeMethod(v.find("feedRetry"), "clicked");  // out of view: pressed through its signal
  v.settle(loading);
  answer();
  ASSERT_EQ(finished.count(), 1);
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  EXPECT_EQ(model->rowCount(), 16);
  animations.advanceBy(250);
  const double midway = list()->property("contentY").toDouble();
  EXPECT_GT(midway, top);
  animations.advanceBy(300);
  const double end = list()->property("originY").toDouble() + list()->property("contentHeight").toDouble() +
                     list()->property("bottomMargin").toDouble() - list()->height();
  EXPECT_GT(end, midway);
  EXPECT_DOUBLE_EQ(list()->property("contentY").toDouble(), end);

  // A retry that works brings the failed page and the one after it.
  clickButton("feedRetry");
  answer();
  answer();
  EXPECT_FALSE(v.shows("laterPageError"));
  EXPECT_EQ(model->rowCount(), 32);
}

TEST_F(FeedView, ScrollingAsksEachPageOnce) {
  f.repo->server = feedItems(0, 150);
  ASSERT_TRUE(show("list", false, 32));
  answer();
  EXPECT_EQ(f.repo->calls.size(), 1u);  // only the rows on screen are built: no second page yet
  for (int page = 1; page <= 4; ++page) {
    QMetaObject::invokeMethod(list(), "positionViewAtEnd");
    v.settle(loading);
    QMetaObject::invokeMethod(list(), "positionViewAtEnd");
    answer();
    EXPECT_EQ(f.repo->calls.size(), std::size_t(page + 1));
    EXPECT_EQ(f.repo->calls.back().skip, page * 32);
  }
  EXPECT_EQ(model->rowCount(), 150);
  QMetaObject::invokeMethod(list(), "positionViewAtEnd");
  answer();
  EXPECT_EQ(f.repo->calls.size(), 5u);  // the short page ended the feed
}

TEST_F(FeedView, StaticListBuildsEveryRowAndPagesToTheEnd) {
  f.repo->server = feedItems(0, 40);
  ASSERT_TRUE(show("staticList"));
  for (int i = 0; i < 4; ++i) answer();
  EXPECT_EQ(model->rowCount(), 40);
  EXPECT_EQ(f.repo->calls.size(), 3u);
  EXPECT_EQ(rowText(39), "r39 v0");
}

TEST_F(FeedView, GridTilesFollowTheDisplayType) {
  f.repo->server = feedItems(0, 10);
  ASSERT_TRUE(show("grid"));
  answer();
  QQuickItem* grid = v.find("feedGrid");
  ASSERT_NE(grid, nullptr);
  // A grid cell builds its tile asynchronously, in no set order.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return v.find("row0") && v.find("row1") && v.find("row4"); }));
  QQuickItem* first = v.find("row0");
  QQuickItem* second = v.find("row1");
  QQuickItem* fifth = v.find("row4");
  // 300 wide, 4 columns, 10 apart: tiles of 67.5 x 60, cells 77.5 apart, rows 70 apart; each tile
  // starts on the whole pixel nearest its cell.
  EXPECT_DOUBLE_EQ(first->width(), 67.5);
  EXPECT_DOUBLE_EQ(first->height(), 60);
  EXPECT_DOUBLE_EQ(second->mapToItem(first, QPointF(0, 0)).x(), 78);
  const QPointF firstOnScene = first->mapToScene(QPointF(0, 0));
  EXPECT_DOUBLE_EQ(firstOnScene.x(), std::round(firstOnScene.x()));
  EXPECT_DOUBLE_EQ(fifth->mapToItem(first, QPointF(0, 0)).y(), 70);
}

TEST_F(FeedView, ScrollPositionSurvivesTheFirstPageReplaced) {
  f.repo->server = feedItems(0, 40, 1);
  f.repo->cache[0] = feedItems(0, 16, 0);
  f.repo->script(0, FetchPolicy::NetworkOnly, {FeedAnswer::data(DataSource::Link, feedItems(0, 16, 1), 500ms)});
  ASSERT_TRUE(show());
  answer(0ms);  // the cached rows
  ASSERT_EQ(model->rowCount(), 16);
  list()->setProperty("contentY", 200.0);
  v.settle(loading);
  EXPECT_EQ(rowText(6), "r6 v0");
  answer(1s);  // page 0 from the network, in place
  EXPECT_EQ(rowText(6), "r6 v1");
  EXPECT_DOUBLE_EQ(list()->property("contentY").toDouble(), 200.0);
}

}  // namespace
