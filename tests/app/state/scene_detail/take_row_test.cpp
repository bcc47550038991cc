// A row of the scene page's take list as its holder keeps it, against the fake cloud over real
// HTTP, the take files fetched into a temporary dependency folder.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/scene_detail/take_row_controller.h"
#include "app/state/scene_detail/take_view_feed.h"
#include "tests/app/state/takes/take_download_fixture.h"
#include "tests/support/run_task.h"

namespace vorlane::test::take_row_test {
namespace {

struct TakeRows : TakeDownloadFixture, ::testing::Test {
  std::optional<state::Subscription> row;

  TakeRows() { f.signIn(fakes::kAdaFirebaseUid); }
  ~TakeRows() override { row.reset(); }

  gql::TakeFeedRequest request() { return sceneDetailTakeFeedRequest(*c, "c_courtyard_dusk"); }
  void showRow(std::int64_t id) {
    row = c->listen(takeRowProvider({request(), id}), [](const auto&, const auto&) {});
  }
  const TakeRow& rowOf(std::int64_t id) { return c->read(takeRowProvider({request(), id})); }
};

// A row shown again clears the failure its take's download was left with, once; a failure after
// that stays for the row to show.
TEST_F(TakeRows, AShownRowClearsAnEarlierDownloadFailure) {
  // Served with another checksum than its bytes have: the download fails.
  FileDownloadRequest mismatched =
      serve("takes/row/matte.png", takeBytes("\x89PNG", 4'000, 1), FileDownloadType::png());
  mismatched.checksum = fakes::md5Base64(takeBytes("\x89PNG", 4'000, 2));
  ASSERT_TRUE(download({mismatched}, [&] { return error().has_value(); }));

  showRow(takeId);
  ASSERT_TRUE(f.pumpUntil([&] { return rowOf(takeId).download == TakeDownloadState::notDownloading(); }));
  EXPECT_EQ(state(), TakeDownloadState::notDownloading());

  ASSERT_TRUE(download({mismatched}, [&] { return error().has_value(); }));
  f.pump();
  EXPECT_TRUE(error()) << "cleared only when the row is laid out";
  EXPECT_EQ(rowOf(takeId).download, state());
}

}  // namespace
}  // namespace vorlane::test::take_row_test
