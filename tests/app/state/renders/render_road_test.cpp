// A render's road against the fake cloud over real HTTP and the real event stream: the render
// dialog asks for a video and a still render of seeded takes, each answer is cached; a card
// shows the new video render from the cache, and the service's progress arrives as live updates.

#include "app/data_models/common/backend_error_message.h"
#include "app/state/rest/rest_client_providers.h"
#include "tests/app/state/renders/render_fixture.h"
#include "tests/app/state/sse/event_stream_fixture.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// Every helper goes through the fixture's one container, so the create calls and the later cache
// checks work on the same database.
struct RenderRoad : test::EventStreamFixture {
  const RenderState& render(std::int64_t id) { return c->read(renderStateControllerProvider(id)); }
  std::shared_ptr<LocalCacheDatabase> db() { return fakes::runTask(state::awaitData(*c, cacheDatabaseProvider)); }
  bool until(const std::function<bool()>& done) { return f.pumpUntil(done, 600); }
  // Takes the newest request sent to the path. With none sent it gives an empty Json, so the
  // comparison fails with a readable difference instead of reading past an empty list.
  Json sentBody(const QString& path) {
    const auto sent = f.cloud->requests(path);
    return sent.isEmpty() ? Json() : Json::parse(sent.back().body.toStdString());
  }
};

TEST_F(RenderRoad, CreatedRendersAreCachedAndTheCardFollowsTheServicesProgress) {
  // Set before anything starts, since both create calls take their time from this clock.
  f.time->set(Instant::parseIso("2026-03-02T12:00:00.000Z"));
  ASSERT_TRUE(f.cloud
                  ->control("render-api/records", Json{{"renders",
                                                        {test::renderJson(test::kVideoRender, true),
                                                         test::renderJson(test::kStillRender, false)}}})
                  .value("ok", false));
  start();
  signIn();
  ASSERT_TRUE(connected());
  std::shared_ptr<RenderApiClient> api = c->read(renderApiClientProvider);

  // The dialog gives the video take's frame count minus one.
  const Render video = fakes::runTask(
      RenderStateController::createVideoRender(7002, 3101, 239, RendererResolutionKey::renderResolution4k(),
                                               RendererFrameFileFormat::openExr(), db(), api, f.time->now()));
  // The text is compared whole, so key order counts too. The 239 passed in goes out unchanged as
  // frame_end, while frame_start is 0 without being an argument.
  EXPECT_EQ(
      sentBody("/render-api/v2/renders/create-video").dump(),
      R"({"take_id":7002,"composable_version_id":3101,"frame_start":0,"frame_end":239,"render_resolution":"RenderResolution4k","render_frame_file_format":"OpenExrRenderBatchFrameFormatType"})");
  const Render still = fakes::runTask(
      RenderStateController::createStillRender(7001, 3101, RendererResolutionKey::renderResolution1080(),
                                               RendererFrameFileFormat::png(), db(), api, f.time->now()));
  // A still render sends frame_start alone: there is no frame_end key at all, not even a null one.
  EXPECT_EQ(
      sentBody("/render-api/v2/renders/create-still").dump(),
      R"({"take_id":7001,"composable_version_id":3101,"frame_start":0,"render_resolution":"RenderResolution1080","render_frame_file_format":"PngRenderBatchFrameFormatType"})");
  // The cached text must read back as an equal Render, and the row's fullUpdatedAt must be the
  // render's own updatedAt, not the time of the write.
  for (const Render* created : {&video, &still}) {
    const std::optional<RenderWrapper> cached = db()->renderWrappers().get(created->id);
    ASSERT_TRUE(cached);
    EXPECT_EQ(Render::fromJson(Json::parse(cached->data)), *created);
    EXPECT_EQ(cached->fullUpdatedAt, std::optional(created->updatedAt));
  }
  EXPECT_TRUE(logged("render_state_controller: done creating render for t-7002"));
  // A failure carries the service's user text.
  try {
    fakes::runTask(RenderStateController::createStillRender(999, 3101, RendererResolutionKey::renderResolution1080(),
                                                            RendererFrameFileFormat::png(), db(), api, f.time->now()));
    ADD_FAILURE() << "created a render of an unknown take";
  } catch (const std::exception& e) {
    // The expected text is built by running the service's error body through getErrorMessage2, so
    // the check follows that function's wording instead of repeating it.
    EXPECT_EQ(std::string(e.what()), getErrorMessage2(Json{{"message", "Take not found"}, {"code", 40406}}));
  }

  // The card of the new render shows the cached copy, then the service's progress.
  auto watch = c->listen(renderStateControllerProvider(video.id), [](const auto&, const auto&) {});
  // peekUpdatedAt equals the time the cached row was stored with, so the cached copy counts as
  // current and the load can end with "cache" as its source.
  c->notifier(renderStateControllerProvider(video.id))
      .load(LoadBehaviour::websockets(
          {.alwaysRefresh = false, .feedDataSource = DataSource::Link, .peekUpdatedAt = video.updatedAt}));
  ASSERT_TRUE(until([&] { return render(video.id).is<render_state::Synced>(); }));
  EXPECT_EQ(test::renderSource(render(video.id)), "cache");
  // The diff holds only the changed fields. Its updated_at lies 30 seconds after the cached one,
  // which makes it the newer state, and 240 total frames match the range 0 to 239 sent above.
  const Json progress = {{"status",
                          {{"status_type", "RenderingRenderStatus"},
                           {"rendered_frames", 60},
                           {"total_frames", 240},
                           {"message", nullptr}}},
                         {"updated_at", (video.updatedAt + 30s).toIso()}};
  // The update has to reach exactly one event stream. With 0 the wait below could only run out, so
  // the test stops here and prints the answer.
  const Json answer =
      f.cloud->control("render-api/update", Json{{"render_id", video.id}, {"diff", progress}, {"push", "delta"}});
  ASSERT_EQ(answer.value("reached", 0), 1) << answer.dump();
  // dataOrNull() may give null, so the pointer is tested before the status is looked at.
  ASSERT_TRUE(until([&] {
    const Render* r = render(video.id).dataOrNull();
    return r && r->status.is<RenderingRenderStatus>();
  }));
  EXPECT_EQ(test::renderSource(render(video.id)), "delta");
  EXPECT_EQ(render(video.id).dataOrNull()->status.as<RenderingRenderStatus>()->renderedFrames, 60);
  // The delta has to reach the cached row as well as the state in memory, or the next load from
  // the cache would show the old status.
  EXPECT_TRUE(db()->renderWrappers().get(video.id)->data.find("RenderingRenderStatus") != std::string::npos);
}

}  // namespace
