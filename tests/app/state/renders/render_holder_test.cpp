// What a render holder does differently from a take holder: the preview images and the stream
// address decide a refresh, a partial update waits 10 ms and always shows as one, a full update
// older than the cache is dropped, a service failure of a fetch ends quietly.

#include "app/data_models/common/backend_error_message.h"
#include "tests/app/state/renders/render_fixture.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace render_holder_test {
namespace {

using RenderHolder = test::RenderHolders;

// The peek is the update time a feed reports for the render; with nullopt the feed has told
// nothing.
LoadBehaviour eagerLoad(std::optional<Instant> peek) {
  return LoadBehaviour::networkFirstWebsocketEager(
      {.feedDataSource = DataSource::Link, .peekUpdatedAt = peek, .minTimeSinceLoad = 60s});
}

// One cached copy and what loading it must do: refresh true means one REST request and no push
// request, false means the reverse.
struct RefreshRow {
  const char* name;
  bool video;
  bool thumbnailCached, squareCached;
  bool expired;
  bool refresh;
  std::string logLine;
};

// For a still, expired addresses matter only if an image is missing, and a missing image only if
// its address has expired. For a video the images play no part: with none cached it still needs no
// refresh while the stream address is good.
const RefreshRow kRefreshRows[] = {
    {"still, both images cached, addresses expired", false, true, true, true, false,
     "r-8102 eager websocket load [cache]"},
    {"still, the square missing, addresses expired", false, true, false, true, true, " does not exist"},
    {"still, nothing cached, addresses still good", false, false, false, false, false,
     "r-8102 eager websocket load [cache]"},
    {"video, stream expired", true, true, true, true, true, "r-8101 RenderArtifactType.hlsHq() needs refreshing"},
    {"video, stream still good", true, false, false, false, false, "r-8101 eager websocket load [cache]"},
};

TEST_F(RenderHolder, PreviewImagesOnDiskAndTheStreamAddressDecideARefresh) {
  for (const RefreshRow& row : kRefreshRows) {
    SCOPED_TRACE(row.name);
    const std::int64_t id = row.video ? test::kVideoRender : test::kStillRender;
    // The clock stands at 01:00 on 3 March for expired addresses and at 23:00 on 2 March for good
    // ones.
    restartAt(row.expired ? test::kUrlsExpire + 1h : test::kUrlsExpire - 1h);
    db().clearAll();
    const Json data = test::renderJson(id, row.video);
    // One second old and with the same update time as the peek, so neither age nor a newer record
    // can be what causes a refresh.
    putCache(data, f.time->now() - 1s);
    // The still's images are its 1K preview and its full image, each in two sizes.
    for (const Json& artifact : data["artifacts"]) {
      for (const auto& [kind, cachedNow] :
           {std::pair{"render_thumbnail", row.thumbnailCached}, std::pair{"render_square", row.squareCached}}) {
        const QString file = imageFile(artifact, kind);
        // Rows for the same render share their file paths, so an image left by an earlier row has
        // to go first.
        QFile::remove(file);
        if (cachedNow) putImage(file);
      }
    }
    logs.clear();
    // The request counts run on through all rows, so each row compares differences.
    const int rest = f.requests(test::kRenderDetail), push = f.requests(test::kRenderDetailWs);
    holder(id).load(eagerLoad(test::kRenderUpdatedAt));
    ASSERT_TRUE(settle());
    EXPECT_EQ(f.requests(test::kRenderDetail) - rest, row.refresh ? 1 : 0);
    EXPECT_EQ(f.requests(test::kRenderDetailWs) - push, row.refresh ? 0 : 1);
    EXPECT_TRUE(logged(row.logLine)) << row.logLine;
    // The address of a file is no log matter.
    EXPECT_FALSE(logged("Signature=sig"));
  }
}

// The wait is measured on the manual clock: real time passing in settleFor does not end it, 9 ms
// do not either, and the tenth does.
TEST_F(RenderHolder, PartialUpdatesWaitTenMillisecondsAndFullUpdatesYieldToANewerCache) {
  const std::int64_t id = test::kVideoRender;
  restartAt(test::kRenderUpdatedAt + 1h);
  putCache(test::renderJson(id, true), f.time->now());
  fakes::runTask(holder(id).fetchLatestData());
  ASSERT_EQ(test::renderSource(state(id)), "network");

  // The status is a field the record knows and progress_note is one it does not, so the update
  // shows what happens to both.
  Json diff = {{"status",
                {{"status_type", "RenderingRenderStatus"},
                 {"rendered_frames", 12},
                 {"total_frames", 120},
                 {"message", nullptr}}},
               {"progress_note", "kept in the cache"}};
  holder(id).deltaUpdate(RenderDeltaUpdate{"run", id, diff});
  fakes::settleFor(50);
  EXPECT_EQ(test::renderSource(state(id)), "network");
  f.time->advance(9ms);
  fakes::settleFor(50);
  EXPECT_EQ(test::renderSource(state(id)), "network");
  f.time->advance(1ms);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return test::renderSource(state(id)) == "delta"; }));
  // Shown as a partial copy whatever was shown before; keys the record does not know stay cached.
  EXPECT_TRUE(state(id).dataOrNull()->status.is<RenderingRenderStatus>());
  EXPECT_EQ(Json::parse(cached(id)->data).value("progress_note", ""), "kept in the cache");
  // The copy was stored as complete at the start; merging a partial update takes that mark away.
  EXPECT_FALSE(cached(id)->fullCacheStoredAt.has_value());
  EXPECT_TRUE(logged("FINER render_state_controller: deltaUpdate r-8101 [status, progress_note]"));

  // The shift is added to the cached copy's update time. Only a strictly older update is dropped:
  // at -1 ms nothing changes, while 0 ms, an equal time, is applied.
  struct FullRow {
    Duration shift;
    bool applied;
  };
  for (const FullRow& row : {FullRow{-1ms, false}, FullRow{0ms, true}, FullRow{1s, true}}) {
    SCOPED_TRACE(durationText(row.shift));
    // Read afresh for each row, because an applied update moves the cached time on.
    const Instant cachedAt = cached(id)->updatedAt;
    // Emptied so that what is seen afterwards comes from this row's update, or stays empty if it
    // was dropped.
    seen[id].clear();
    Json update = test::renderJson(id, true, cachedAt + row.shift);
    update["scene_name"] = "Courtyard, full " + std::to_string(row.shift.count());
    holder(id).fullUpdate(Render::fromJson(update));
    ASSERT_TRUE(settle());
    EXPECT_EQ(cached(id)->updatedAt, row.applied ? cachedAt + row.shift : cachedAt);
    EXPECT_EQ(seen[id].empty(), !row.applied);
    if (row.applied) {
      EXPECT_EQ(test::renderSource(state(id)), "full");
      EXPECT_EQ(state(id).dataOrNull()->sceneName, update["scene_name"].get<std::string>());
    } else {
      EXPECT_TRUE(logged("WARNING render_state_controller: r-8101 full update is older than cache"));
    }
  }
}

// A direct fetch that gets an error from the service returns normally and leaves the message in
// the state. An answer that cannot be read also sets an error, but is raised to the caller as
// well.
TEST_F(RenderHolder, AServiceFailureOfAFetchBecomesTheStateAndOnlyOtherFailuresAreRaised) {
  const std::int64_t id = test::kStillRender;
  const QString detail = test::kRenderDetail + QString::number(id);
  restartAt(test::kRenderUpdatedAt + 1h);
  const Json backendError = {{"message", "Render not found"}, {"code", 40407}};
  f.cloud->failNext(detail, 1, 404, QByteArray::fromStdString(backendError.dump()));
  fakes::runTask(holder(id).fetchLatestData());
  ASSERT_TRUE(state(id).as<render_state::NotSynced>()->error);
  EXPECT_EQ(state(id).as<render_state::NotSynced>()->error->message, getErrorMessage2(backendError));

  // Status 200 with a body that has only an id, so reading it as a render fails.
  f.cloud->failNext(detail, 1, 200, "{\"id\": 8102}");
  EXPECT_ANY_THROW(fakes::runTask(holder(id).fetchLatestData()));
  EXPECT_EQ(state(id).as<render_state::NotSynced>()->error->message, "An unknown error occurred");

  // Queued: a second request while one runs is refused with its own line, and a service failure
  // reaches no crash report.
  f.cloud->holdNext(detail, 1);
  holder(id).load(eagerLoad(std::nullopt));
  holder(id).load(eagerLoad(std::nullopt));
  // The held answer keeps the first load in the queue while the second arrives; otherwise the
  // first could finish and the second would be accepted.
  ASSERT_TRUE(f.pumpUntil([&] {
    return f.cloud->heldCount() == 1 && logged("WARNING render_state_controller: render already in fetch queue");
  }));
  // Exactly one answer was held, so the refused load sent no request of its own.
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(test::renderSource(state(id)), "network");
  // Taken just before the failing load, so the check below is for no further report and does not
  // depend on earlier ones.
  const std::size_t reports = f.crashes->captured.size();
  f.cloud->failNext(detail, 1, 404, QByteArray::fromStdString(backendError.dump()));
  holder(id).load(eagerLoad(std::nullopt));
  ASSERT_TRUE(settle());
  // The error replaces the synced state shown a moment before.
  EXPECT_EQ(test::renderSource(state(id)), "failed");
  EXPECT_EQ(f.crashes->captured.size(), reports);
  // A failed fetch must leave the queue too, or later loads of this render would be refused as
  // already queued.
  EXPECT_TRUE(work().fetching.empty());
}

}  // namespace

}  // namespace render_holder_test
