/*
 * Checks the container that holds a paged feed's rows. Callers see one flat sequence indexed
 * across pages, while inside the rows stay grouped by page, ordered by page key. Adding a page or
 * removing rows answers a new container and leaves the one it came from unchanged, and pages the
 * change did not touch keep the same row objects. The spans tell, for each page that has rows, its
 * key, its first index in the flat sequence and its row count.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/scripted_feed_repository.h"

using namespace vorlane;
using namespace vorlane::fakes;

namespace {

using Row = TestFeedNotifier::Row;
using Rows = TestFeedNotifier::Records;

// Rows "<page>.<n>" of page `key`, pages of 4.
std::vector<Row> pageRows(int key, int count) {
  // The page travels in each row's request: key 3 gives skip 12 with limit 4.
  std::vector<Row> out;
  for (int i = 0; i < count; ++i) {
    FeedOperationRequest<FeedVars> request;
    request.skip = key * 4;
    request.limit = 4;
    out.push_back(Row{FeedItem{std::to_string(key) + "." + std::to_string(i)}, DataSource::Link, request});
  }
  return out;
}

std::string text(const Rows& rows) {
  std::string out;
  for (const Row& r : rows) out += (out.empty() ? "" : " ") + r.result.id;
  return out;
}

TEST(FeedRows, PagesGoInKeyOrder) {
  struct Case {
    const char* name;
    int key;
    int count;
    const char* rows;
    std::vector<FeedPageSpan> spans;
  };
  // Over pages 1 (two rows) and 3 (one row).
  const std::vector<Case> cases = {
      {"before the first", 0, 1, "0.0 1.0 1.1 3.0", {{0, 0, 1}, {1, 1, 2}, {3, 3, 1}}},
      {"between two", 2, 2, "1.0 1.1 2.0 2.1 3.0", {{1, 0, 2}, {2, 2, 2}, {3, 4, 1}}},
      {"after the last", 5, 1, "1.0 1.1 3.0 5.0", {{1, 0, 2}, {3, 2, 1}, {5, 3, 1}}},
      {"over one", 1, 3, "1.0 1.1 1.2 3.0", {{1, 0, 3}, {3, 3, 1}}},
      {"empty over one", 1, 0, "3.0", {{3, 0, 1}}},
      {"empty where none was", 2, 0, "1.0 1.1 3.0", {{1, 0, 2}, {3, 2, 1}}},
  };
  // Page 2 is left out on purpose: keys may have gaps, and a page that arrives later has to land
  // between its neighbours.
  std::vector<Row> start = pageRows(1, 2);
  for (Row& r : pageRows(3, 1)) start.push_back(r);
  const Rows before(start);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows after = before.withPage(c.key, pageRows(c.key, c.count));
    EXPECT_EQ(text(after), c.rows);
    EXPECT_EQ(after.spans(), c.spans);
    // The last span ends where the rows end: {3, 4, 1} means 4 + 1 = 5 rows.
    EXPECT_EQ(after.size(),
              c.spans.empty() ? 0u : static_cast<std::size_t>(c.spans.back().start + c.spans.back().count));
    EXPECT_EQ(text(before), "1.0 1.1 3.0");  // the rows it came from stand as they were
  }
}

TEST(FeedRows, IndexAndEnds) {
  const Rows empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.begin(), empty.end());
  EXPECT_THROW(empty.at(0), std::out_of_range);
  // Page 1 is short though another page follows, so an index can't be worked out as key times 4:
  // page 2 starts at 5, not at 8.
  const Rows rows = Rows().withPage(0, pageRows(0, 4)).withPage(1, pageRows(1, 1)).withPage(2, pageRows(2, 3));
  ASSERT_EQ(rows.size(), 8u);
  const std::vector<std::string> ids = {"0.0", "0.1", "0.2", "0.3", "1.0", "2.0", "2.1", "2.2"};
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(rows[i].result.id, ids[i]) << i;
  EXPECT_EQ(rows.front().result.id, "0.0");
  EXPECT_EQ(rows.back().result.id, "2.2");
  EXPECT_THROW(rows.at(8), std::out_of_range);
  EXPECT_EQ(rows.toVector().size(), 8u);
  EXPECT_EQ(Rows(rows.toVector()), rows);
  // The flat rows alone are enough to rebuild the same page borders, the short page 1 included.
  EXPECT_EQ(Rows(rows.toVector()).spans(), rows.spans());
}

// What a new state changes is copied; every other row is the very object of the state before.
TEST(FeedRows, UnchangedPagesAreShared) {
  const Rows two = Rows().withPage(0, pageRows(0, 4)).withPage(1, pageRows(1, 4));
  const Rows three = two.withPage(2, pageRows(2, 4));
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(&three[i], &two[i]) << i;

  const Rows deleted = three.without([](const Row& r) { return r.result.id == "1.2"; });
  EXPECT_EQ(text(deleted), "0.0 0.1 0.2 0.3 1.0 1.1 1.3 2.0 2.1 2.2 2.3");
  EXPECT_EQ(&deleted[0], &three[0]);
  EXPECT_NE(&deleted[4], &three[4]);  // page 1 lost a row: its block is new
  // Row 2.0 moved from index 8 to 7 but is still the same object.
  EXPECT_EQ(&deleted[7], &three[8]);

  // Index 5 counts across pages and is 1.1, the second row of page 1, so 1.2 moves up into its
  // place.
  const Rows withoutOne = three.withoutAt(5);
  EXPECT_EQ(withoutOne.size(), 11u);
  EXPECT_EQ(withoutOne[5].result.id, "1.2");
  EXPECT_EQ(three.withoutPage(1).spans(), (std::vector<FeedPageSpan>{{0, 0, 4}, {2, 4, 4}}));
  // A page that loses its last row is gone from the spans.
  const Rows single = Rows().withPage(0, pageRows(0, 1)).withPage(1, pageRows(1, 2));
  // Page 1 keeps its key and now starts at 0 instead of 1.
  EXPECT_EQ(single.withoutAt(0).spans(), (std::vector<FeedPageSpan>{{1, 0, 2}}));
}

}  // namespace
