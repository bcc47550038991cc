/*
 * Runs the video controller manager with real libmpv players that fetch signed HLS renders over
 * HTTP from a fake cloud started by each test. The container gets the service configuration of
 * that cloud and a factory limited to its allowed addresses, and a subscription stores each
 * published scene-detail state. Since playback runs in real time, tests process events until a
 * state flag appears and then check the state, the recorded history or the cloud's request counts.
 * The tests are skipped when the cloud has no render videos.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/platform/mpv_media_player.h"
#include "app/state/platform/media_player_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/video_controller/video_controller_manager.h"
#include "app/utils/logging.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/service_config_fixture.h"
#include "tools/fake_cloud/fake_cloud.h"
#include "tools/fake_cloud/render_media.h"

using namespace vorlane;
using fake_cloud::Json;
namespace media = vorlane::fake_cloud::render_media;

namespace {

// Seeding is needed for the test that reads render 9101 and its artifacts.
std::unique_ptr<fake_cloud::FakeCloud> quietCloud() {
  fake_cloud::FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  options.seedRenders = true;
  return std::make_unique<fake_cloud::FakeCloud>(options);
}

// The manager with the run's own libmpv players, against the fake cloud's render videos.
struct VideoMpvFixture : ::testing::Test {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::unique_ptr<fake_cloud::FakeCloud> cloud = quietCloud();
  std::unique_ptr<state::Container> c;
  std::vector<VideoPlaybackState> seen;  // every published scene-detail state, in order
  test::LogCapture logs{{.form = test::LogCapture::Form::message, .levels = {{"", LogLevel::Finest}}}};
  state::Subscription sub;

  // The cloud has to be running before its base address goes into the service configuration. The
  // check is an `EXPECT` because googletest's fatal assertions return from the function and cannot
  // be used in a constructor.
  VideoMpvFixture() {
    QString error;
    EXPECT_TRUE(cloud->start(&error)) << error.toStdString();
    initializeMpvLibrary();
    // The address check below captures this by value, because the factory goes on using it after
    // the constructor has returned.
    const ServiceConfig services = fakes::servicesAt(cloud->baseUrl());
    // The run's players as the handle makes them, but silent: the seeded renders have sound.
    auto players = std::make_shared<MpvMediaPlayerFactory>(MpvPlayerOptions{
        .allowUrl = [services](const QUrl& url) { return services.isAllowedServerUrl(url); }, .audioOutput = "null"});
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(serviceConfigProvider, services),
        state::overrideWithValue(mediaPlayerFactoryProvider, std::shared_ptr<MediaPlayerFactory>(players))});
    // A state without the entry is passed over, so `seen` keeps only playback states and a removal
    // adds nothing to it.
    sub = c->listen(videoControllerManagerProvider,
                    [this](const VideoControllerState&, const VideoControllerState& next) {
                      if (const auto it = next.controllers.find("scene-detail"); it != next.controllers.end())
                        seen.push_back(it->second.state);
                    });
  }
  // The container, and with it the players it holds, goes while the cloud is still serving:
  // `cloud` is a member and is destroyed only after this body.
  ~VideoMpvFixture() override {
    sub = {};
    c.reset();
    ReportSink::install(nullptr);
  }

  void SetUp() override {
    if (!cloud->storedFile(media::kVideoKey))
      GTEST_SKIP() << "the fake cloud has no render videos (no ffmpeg at build time)";
  }

  VideoControllerManager& manager() { return c->notifier(videoControllerManagerProvider); }
  VideoPlaybackState playback() { return c->read(videoControllerManagerProvider).controllers.at("scene-detail").state; }
};

TEST_F(VideoMpvFixture, MpvHlsRenderBecomesInitializedAndCompletes) {
  const QString url = cloud->signedFolderUrl(media::kHlsFolder, media::kHlsMasterKey);
  const VideoPlayerPair pair = fakes::runTask(manager().createPlayer("render-hls", url.toStdString()));
  ASSERT_TRUE(pair.first && pair.second);
  ASSERT_TRUE(pair.first->item());
  ASSERT_TRUE(fakes::processEventsUntil([&] { return playback().completed; }));
  // One copy is taken so that the checks below all look at the same moment.
  const VideoPlaybackState last = playback();
  EXPECT_TRUE(last.initialized);
  EXPECT_FALSE(last.error);
  EXPECT_EQ(last.commonKey, "render-hls");
  // It played, became initialized while playing, and ends paused on its last frame.
  bool playedInitialized = false;
  // Both flags must stand in one and the same state. The final state cannot show this, since
  // `playing` is false again by then.
  for (const auto& s : seen) playedInitialized = playedInitialized || (s.playing && s.initialized);
  EXPECT_TRUE(playedInitialized);
  EXPECT_FALSE(last.playing);

  // The views play a finished video again from its start.
  pair.second->seek(Duration(0));
  pair.second->play();
  ASSERT_TRUE(fakes::processEventsUntil([&] { return playback().playing; }));
  manager().removeController();
  EXPECT_TRUE(c->read(videoControllerManagerProvider).controllers.empty());
  // The capture names no logger, so the search covers what other parts logged as well. The signed
  // address carries `Signature` in its query and must not appear in a line.
  for (const std::string& line : logs) EXPECT_EQ(line.find("Signature"), std::string::npos) << line;
}

// The seeded finished render's own HLS artifact, with its sound, as the service record gives it.
TEST_F(VideoMpvFixture, MpvSeededRenderHlsArtifactBecomesInitialized) {
  const Json render = cloud->seededRender(9101);
  ASSERT_TRUE(render.is_object());
  std::string url;
  // The artifacts are searched by type key, not by position; with no match `url` stays empty and
  // the assertion below stops the test.
  for (const Json& artifact : render["artifacts"]) {
    if (artifact["artifact_type"]["type_key"] == "HlsHqRenderArtifactType")
      url = artifact["download_url"].get<std::string>();
  }
  ASSERT_FALSE(url.empty());
  fakes::runTask(manager().createPlayer("render-9101", url));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return playback().initialized; }));
  EXPECT_FALSE(playback().error);
  // A count above zero shows that the player fetched the first segment of this very artifact, not
  // only its playlist.
  EXPECT_GT(cloud->requestCount(QStringLiteral("/_storage/files/renders/9101/hls_hq/hls_hq0.ts")), 0);
  manager().removeController();
}

// A view that lets the video go as soon as it plays drops the player inside its own report.
TEST_F(VideoMpvFixture, MpvPlayerRemovedFromItsOwnEventGoesQuietly) {
  const QString url = cloud->signedFolderUrl(media::kHlsFolder, media::kHlsMasterKey);
  bool removed = false;
  state::Subscription remover =
      c->listen(videoControllerManagerProvider, [&](const VideoControllerState&, const VideoControllerState& next) {
        const auto it = next.controllers.find("scene-detail");
        // Removing the entry publishes again and so calls this listener again. The `removed` flag,
        // set before the removal, stops that second round.
        if (removed || it == next.controllers.end() || !it->second.state.playing) return;
        removed = true;
        manager().removeController();
      });
  // Only a weak pointer is kept. Holding the returned pair would keep the player alive, and the
  // wait for `expired` below could not end.
  std::weak_ptr<MediaPlayer> player = fakes::runTask(manager().createPlayer("render-hls", url.toStdString())).second;
  ASSERT_TRUE(fakes::processEventsUntil([&] { return removed && player.expired(); }));
  EXPECT_TRUE(c->read(videoControllerManagerProvider).controllers.empty());
  EXPECT_TRUE(crashes->captured.empty());
}

TEST_F(VideoMpvFixture, MpvHlsRenderWithoutItsSignatureIsRefused) {
  const QString signedUrl = cloud->signedFolderUrl(media::kHlsFolder, media::kHlsMasterKey);
  // Cuts the address at the question mark, which leaves the playlist's path without the signature
  // in its query.
  const std::string bare = signedUrl.left(signedUrl.indexOf('?')).toStdString();
  EXPECT_THROW(fakes::runTask(manager().createPlayer("render-hls", bare)), MediaPlayerError);
  // The entry stays, marked by the player's error, until it is removed.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return playback().error; }));
  EXPECT_FALSE(playback().initialized);
  // The refusal comes at the playlist, so no segment is ever asked for.
  EXPECT_EQ(cloud->requestCount(QStringLiteral("/_storage/files/renders/media/hls/segment")), 0);
  manager().removeController();
}

}  // namespace
