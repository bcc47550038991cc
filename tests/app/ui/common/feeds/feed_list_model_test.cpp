/*
 * Runs a paged list model against a scripted repository whose answers arrive only when the test
 * moves the clock. A page request is first queued, leaves when events are processed, and is
 * answered once enough time has been advanced; step() does this in order. Pages hold 64 rows, and
 * the tests judge the model by its repository calls and by the row signals a view would receive.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

#include "app/ui/common/feeds/feed_list_model.h"
#include "tests/support/feed_fixture.h"

using namespace vorlane;
using namespace vorlane::fakes;
using namespace std::chrono_literals;
using gql::FetchPolicy;

namespace {

using TestFeedModel = FeedListModel<state::FamilyMember<TestFeed, std::string>>;

constexpr int kIdRole = Qt::UserRole + 1;

// The model works on the fixture's container, so each test declares the fixture first and it is
// destroyed last. Roles other than kIdRole get an empty QVariant.
std::unique_ptr<TestFeedModel> modelOf(FeedFixture& f) {
  return std::make_unique<TestFeedModel>(
      f.container, testFeedFamily("feed"), 64, QHash<int, QByteArray>{{kIdRole, "rowId"}},
      [](const TestFeedNotifier::Row& row, int, int role) -> QVariant {
        return role == kIdRole ? QVariant(QString::fromStdString(row.result.id)) : QVariant();
      });
}

// Lets queued page requests go out, then the answers due within `by` arrive.
void step(FeedFixture& f, std::chrono::milliseconds by = 1s) {
  // Without this first pass no request would be out for the clock to answer; the second pass
  // delivers what the answers queued.
  QCoreApplication::processEvents();
  f.advance(by);
  QCoreApplication::processEvents();
}

TEST(FeedListModel, AsksEachPageOnceWhileScrollingToTheEnd) {
  FeedFixture f;
  f.repo->server = feedItems(0, 200);
  auto model = modelOf(f);
  QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
  EXPECT_TRUE(model->loading());
  step(f);
  ASSERT_EQ(model->rowCount(), 64);
  EXPECT_EQ(f.repo->calls.size(), 1u);
  model->rowBuilt(10);  // far from the end: nothing asked
  EXPECT_FALSE(model->pendingPage());
  // Rows grow from 64 to 128, 192 and 200. The last page brings only 8, fewer than 64, which ends
  // the feed after four calls, counting the first page.
  for (int page = 1; model->canFetchMore(QModelIndex()); ++page) {
    // Every delegate near the end asks, and the list's own fetchMore too: one request.
    for (int row = model->rowCount() - 3; row < model->rowCount(); ++row) model->rowBuilt(row);
    model->fetchMore(QModelIndex());
    EXPECT_EQ(model->pendingPage(), page);
    EXPECT_TRUE(model->loading());
    step(f);
    EXPECT_EQ(f.repo->calls.size(), static_cast<std::size_t>(page + 1));
  }
  EXPECT_EQ(model->rowCount(), 200);
  EXPECT_TRUE(model->atEnd());
  EXPECT_FALSE(model->loading());
  EXPECT_EQ(model->data(model->index(199), kIdRole).toString(), "r199");
  // At the end, building the last row must not ask again, so the count stays at four.
  model->rowBuilt(199);
  step(f);
  EXPECT_EQ(f.repo->calls.size(), 4u);
}

TEST(FeedListModel, FirstPageReplacedInPlaceWithoutReset) {
  FeedFixture f;
  f.repo->server = feedItems(0, 200, 1);
  f.repo->cache[0] = feedItems(0, 64, 0);
  // Cache and network hold the same ids in versions 0 and 1. The 500 ms delay lets page 1 arrive
  // while page 0 is still being refreshed.
  f.repo->script(0, FetchPolicy::NetworkOnly, {FeedAnswer::data(DataSource::Link, feedItems(0, 64, 1), 500ms)});
  auto model = modelOf(f);
  QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
  QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
  QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
  step(f, 0ms);  // the cached rows
  ASSERT_EQ(model->rowCount(), 64);
  ASSERT_EQ(inserted.count(), 1);
  model->fetchMore(QModelIndex());
  step(f, 200ms);  // page 1 lands before page 0's network rows
  ASSERT_EQ(model->rowCount(), 128);
  step(f, 1s);
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(removed.count(), 0);
  // One insertion for the cached page and one for page 1; the refresh may add none, or a view
  // would lose its place.
  EXPECT_EQ(inserted.count(), 2);
  // A single change covering rows 0 to 63 leaves page 1 alone.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
  EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 63);
  EXPECT_EQ(model->rows().front().result.version, 1);
  EXPECT_EQ(model->data(model->index(64), kIdRole).toString(), "r64");
}

TEST(FeedListModel, DeleteRemovesOneRowAndReloadAsksTheFirstPageAgain) {
  FeedFixture f;
  f.repo->server = feedItems(0, 100);
  auto model = modelOf(f);
  QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
  step(f);
  QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
  // The row is deleted in the feed holder, not through the model, which has to follow.
  f.feed().deleteRow(f.state().records->at(5));
  ASSERT_EQ(removed.count(), 1);
  // The arguments of rowsRemoved are parent, first and last, so this is the first removed row.
  EXPECT_EQ(removed.at(0).at(1).toInt(), 5);
  EXPECT_EQ(model->rowCount(), 63);
  model->reload();
  QCoreApplication::processEvents();
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_TRUE(model->loading());
  step(f);
  // The item tester asks for more as it looks around, so page 1 may be in too.
  EXPECT_EQ(f.repo->calls.at(1).policy, FetchPolicy::NetworkOnly);
  const auto ids = f.ids();
  // Compared with the holder's own ids, since the number of loaded pages is not fixed here.
  EXPECT_EQ(static_cast<std::size_t>(model->rowCount()), ids.size());
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "r5"), 0);  // the deleted row stays out
  // The server still has r5, so row 5 showing r6 means the deletion outlasted the reload.
  EXPECT_EQ(model->data(model->index(5), kIdRole).toString(), "r6");
  // Even emptying the list for the reload must not go through a model reset.
  EXPECT_EQ(resets.count(), 0);
}

TEST(FeedListModel, FailedPageShowsErrorAndRetryRecovers) {
  FeedFixture f;
  f.repo->server = feedItems(0, 100);
  auto model = modelOf(f);
  step(f);
  // Scripts go by the number of rows skipped, so 64 is the second page.
  f.repo->script(64, FetchPolicy::NetworkOnly, {FeedAnswer::linkError()});
  model->fetchMore(QModelIndex());
  step(f);
  EXPECT_EQ(model->error(), "Failed to connect to Vorlane.");
  // After an error the model offers no more rows, so scrolling does not repeat the failing
  // request; retry() is the way on.
  EXPECT_FALSE(model->canFetchMore(QModelIndex()));
  EXPECT_EQ(model->rowCount(), 64);
  QSignalSpy finished(model.get(), &PagedFeedModel::retryFinished);
  model->retry();
  // The retry loads the last good page again before the failed one, hence two rounds.
  step(f);
  step(f);
  ASSERT_EQ(finished.count(), 1);
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  // The second page brings 36 rows, short of 64, so the feed is also at its end.
  EXPECT_EQ(model->rowCount(), 100);
  EXPECT_TRUE(model->atEnd());
}

}  // namespace
