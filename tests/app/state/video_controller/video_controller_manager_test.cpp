/*
 * Drives the video controller manager through a state container in which the player factory is a
 * fake and the delay is a manual clock, so no media is opened and a wait ends only when a test
 * advances time. A test creates a player, sends events into the fake, and compares the whole
 * playback state published for the scene-detail entry. The fixture also records published states
 * and log messages, which lets a test show that a late event or a removed entry caused nothing at
 * all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/state/platform/clock_providers.h"
#include "app/state/platform/media_player_provider.h"
#include "app/state/video_controller/video_controller_manager.h"
#include "app/utils/logging.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// The expected state is the defaults plus the key plus what `set` changes. Tests compare it as a
// whole, so a field that is not named here must still hold its default.
VideoPlaybackState playbackWith(std::string key, const std::function<void(VideoPlaybackState&)>& set = {}) {
  VideoPlaybackState s;
  s.commonKey = std::move(key);
  if (set) set(s);
  return s;
}

// Members are built in declaration order: the fakes must exist before the container that is given
// them, and `published` before the subscription whose callback appends to it.
struct VideoManagerFixture : ::testing::Test {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<fakes::FakeMediaPlayerFactory> players = std::make_shared<fakes::FakeMediaPlayerFactory>();
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  std::unique_ptr<state::Container> c = std::make_unique<state::Container>(std::vector<state::Override>{
      state::overrideWithValue(mediaPlayerFactoryProvider, std::shared_ptr<MediaPlayerFactory>(players)),
      state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(time)),
  });
  std::vector<VideoControllerState> published;
  test::LogCapture logs{{.logger = "video_controller_manager",
                         .form = test::LogCapture::Form::message,
                         .levels = {{"", LogLevel::Finest}}}};
  state::Subscription sub =
      c->listen(videoControllerManagerProvider,
                [this](const VideoControllerState&, const VideoControllerState& next) { published.push_back(next); });

  // The subscription goes first so that tearing down the container cannot append to `published`.
  // The report sink is cleared last, after the manager has disposed what it held.
  ~VideoManagerFixture() override {
    sub = {};
    c.reset();
    ReportSink::install(nullptr);
  }

  VideoControllerManager& manager() { return c->notifier(videoControllerManagerProvider); }
  const VideoControllerState& current() { return c->read(videoControllerManagerProvider); }
  // Returns a copy, so a test may keep it across later events. With no entry `at` throws, which is
  // why tests check the map's size first or expect an entry to exist.
  VideoPlaybackState playback() { return current().controllers.at(VideoControllerManager::kSceneDetail).state; }
  // Runs the creation to its end, then hands back the newest fake the factory made, through which
  // the test sends its events.
  std::shared_ptr<fakes::FakeMediaPlayer> create(const std::string& key = "render-1",
                                                 const std::string& url = "https://cdn.example/r/master.m3u8") {
    fakes::runTask(manager().createPlayer(key, url));
    return players->players.back();
  }
};

TEST_F(VideoManagerFixture, CreatesOneSceneDetailEntryOpenedWithTheAddressCookies) {
  const auto pair = fakes::runTask(manager().createPlayer(
      "render-7", "https://cdn.example/renders/7/hls/master.m3u8?Policy=cG9s&Signature=c2ln&Key-Pair-Id=K1"));
  ASSERT_EQ(players->players.size(), 1u);
  const auto& player = players->players[0];
  EXPECT_EQ(pair.second, player);
  EXPECT_TRUE(pair.first);
  EXPECT_EQ(manager().getExistingPlayer(), pair);
  EXPECT_EQ(player->openedUrl.toString().toStdString(),
            "https://cdn.example/renders/7/hls/master.m3u8?Policy=cG9s&Signature=c2ln&Key-Pair-Id=K1");
  // Each query parameter turns into one cookie: `Policy=cG9s` becomes `CloudFront-Policy=cG9s;`,
  // and the last one keeps its semicolon too. The address itself is opened unchanged, query
  // included.
  const MediaHeaders cookie{{"Cookie", "CloudFront-Policy=cG9s;CloudFront-Signature=c2ln;CloudFront-Key-Pair-Id=K1;"}};
  EXPECT_EQ(player->openedHeaders, cookie);

  ASSERT_EQ(current().controllers.size(), 1u);
  VideoPlaybackState expected;
  expected.commonKey = "render-7";
  EXPECT_EQ(playback(), expected);
  // The comparison above only shows that the entry equals a default state; these two lines pin
  // what those defaults are.
  EXPECT_TRUE(expected.allowGroupPlayback);
  EXPECT_FALSE(expected.lastPaused);
  // The log names the entry, never the address or its signature.
  EXPECT_EQ(logs, std::vector<std::string>{"Created new player for key: scene-detail"});
}

TEST_F(VideoManagerFixture, AnAddressWithoutQueryOpensWithoutHeaders) {
  const auto player = create("k", "https://cdn.example/renders/7/video.mp4");
  EXPECT_TRUE(player->openedHeaders.empty());
}

TEST_F(VideoManagerFixture, ASecondPlayerReplacesTheFirstWhichIsDisposedAndIgnored) {
  const auto first = create("a");
  // Sets a flag on the first player so that the check for `playing` below shows the second entry
  // starts afresh instead of inheriting it.
  first->sendPlaying(true);
  const auto second = create("b");
  EXPECT_EQ(first->disposals, 1);
  EXPECT_EQ(second->disposals, 0);
  ASSERT_EQ(current().controllers.size(), 1u);
  EXPECT_EQ(current().controllers.at("scene-detail").player, second);
  EXPECT_EQ(playback().commonKey, "b");
  EXPECT_FALSE(playback().playing);

  // Late events of the replaced player, and its wait for initialized, change nothing.
  const std::size_t before = published.size();
  first->sendPlaying(true);
  first->sendError("gone");
  first->sendWidth(320);
  // With the width above, 3 s of buffer would start the wait for `initialized` on a live player.
  first->sendBuffered(3s);
  time->advance(1s);
  // Comparing the count, and not just the state, also catches a publication that repeats the same
  // values.
  EXPECT_EQ(published.size(), before);
  EXPECT_EQ(playback(), playbackWith("b"));
}

TEST_F(VideoManagerFixture, EachEventChangesOnlyItsField) {
  struct Case {
    const char* name;
    std::function<void(fakes::FakeMediaPlayer&)> send;
    std::function<void(VideoPlaybackState&)> expect;
  };
  const std::vector<Case> cases = {
      {"playing", [](auto& p) { p.sendPlaying(true); }, [](auto& s) { s.playing = true; }},
      {"completed", [](auto& p) { p.sendCompleted(true); }, [](auto& s) { s.completed = true; }},
      {"buffering", [](auto& p) { p.sendBuffering(true); }, [](auto& s) { s.buffering = true; }},
      {"error", [](auto& p) { p.sendError("decoder failed"); }, [](auto& s) { s.error = true; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each pass creates a new player under the same key, which replaces the previous one and
    // resets the state.
    const auto player = create("key");
    // Every other field set first, so that an event clearing one would show.
    player->sendPlaying(true);
    player->sendBuffering(true);
    player->sendCompleted(true);
    player->sendWidth(640);
    player->sendBuffered(2s);
    // Width and 2 s of buffer have started the wait, so these 250 ms set `initialized`. Once the
    // three flags are sent back to false, only the key and `initialized` differ from the defaults.
    time->advance(250ms);
    player->sendPlaying(false);
    player->sendBuffering(false);
    player->sendCompleted(false);
    VideoPlaybackState expected = playbackWith("key", [](auto& s) { s.initialized = true; });
    ASSERT_EQ(playback(), expected);
    k.send(*player);
    // The same single change is made to the expected state, so a side effect on any other field
    // fails the comparison.
    k.expect(expected);
    EXPECT_EQ(playback(), expected);
  }
  // An error leaves the rest as it was, and the player keeps reporting.
  const auto player = create("key");
  player->sendPlaying(true);
  player->sendError("stalled");
  player->sendBuffering(true);
  // No width was sent to this player, so `initialized` stays false while the three flags add up.
  EXPECT_EQ(playback(), playbackWith("key", [](auto& s) { s.playing = s.buffering = s.error = true; }));
}

TEST_F(VideoManagerFixture, InitializedComes250msAfterAWidthAndMoreThanOneSecondBuffered) {
  struct Case {
    const char* name;
    std::function<void(fakes::FakeMediaPlayer&)> events;
    bool initialized;
  };
  const std::vector<Case> cases = {
      {"exactly 1 s buffered is not enough",
       [](auto& p) {
         p.sendWidth(320);
         // The limit is strict: exactly 1 s fails, and the next case passes with one microsecond
         // more.
         p.sendBuffered(1s);
       },
       false},
      {"1 s and 1 us after the width",
       [](auto& p) {
         p.sendWidth(320);
         p.sendBuffered(1s + 1us);
       },
       true},
      {"width after the buffer",
       [](auto& p) {
         p.sendBuffered(2s);
         p.sendWidth(320);
       },
       true},
      {"buffer without a width", [](auto& p) { p.sendBuffered(5s); }, false},
      {"width gone before the buffer",
       [](auto& p) {
         p.sendWidth(320);
         // An absent width takes back the earlier one, so the buffer that follows finds only half
         // of the condition met.
         p.sendWidth(std::nullopt);
         p.sendBuffered(5s);
       },
       false},
      {"a width before 1 s, completed by the buffer",
       [](auto& p) {
         p.sendWidth(320);
         // 500 ms is below the limit and starts nothing; the later 1500 ms meets the condition
         // with the width remembered from before.
         p.sendBuffered(500ms);
         p.sendBuffered(1500ms);
       },
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const auto player = create("key");
    k.events(*player);
    // The manual clock stands still between the events, so the wait is measured from here: nothing
    // at 249 ms, the result at 250 ms.
    time->advance(249ms);
    EXPECT_FALSE(playback().initialized);
    time->advance(1ms);
    EXPECT_EQ(playback().initialized, k.initialized);
  }
}

TEST_F(VideoManagerFixture, InitializedKeepsWhatChangedDuringTheWaitAndStays) {
  const auto player = create("key");
  player->sendWidth(320);
  player->sendBuffered(2s);
  // The end of the wait must build on the state of that moment. Writing back a copy taken when the
  // wait began would lose this flag.
  player->sendPlaying(true);  // during the wait
  player->sendBuffered(3s);   // a second rule meets the condition too
  time->advance(250ms);
  EXPECT_EQ(playback(), playbackWith("key", [](auto& s) { s.playing = s.initialized = true; }));
  // Once set it stays, whatever the buffer does next.
  player->sendBuffered(0s);
  player->sendWidth(std::nullopt);
  time->advance(1s);
  EXPECT_TRUE(playback().initialized);
}

TEST_F(VideoManagerFixture, RemovingTheEntryDisposesItsPlayerAndStopsItsWait) {
  // With no entry, only the log line.
  manager().removeController();
  // Removing a missing entry must not publish, even though the log line is written.
  EXPECT_TRUE(published.empty());
  EXPECT_EQ(logs, std::vector<std::string>{"Removing controller for key: scene-detail"});

  const auto player = create("key");
  player->sendWidth(320);
  player->sendBuffered(2s);
  manager().removeController();
  EXPECT_EQ(player->disposals, 1);
  EXPECT_TRUE(current().controllers.empty());
  EXPECT_EQ(manager().getExistingPlayer(), VideoPlayerPair(nullptr, nullptr));
  const std::size_t before = published.size();
  // One second is well past the 250 ms wait that was running at the removal. The test's own
  // pointer keeps the fake alive, so it can still send an event.
  time->advance(1s);
  player->sendPlaying(true);
  EXPECT_EQ(published.size(), before);
}

TEST_F(VideoManagerFixture, AFailedOpenReachesTheCallerAndTheEntryStays) {
  players->nextOpenFailures = {std::string("The media could not be opened: loading failed")};
  EXPECT_THROW(fakes::runTask(manager().createPlayer("key", "https://cdn.example/x.mp4")), MediaPlayerError);
  ASSERT_EQ(current().controllers.size(), 1u);
  const auto player = players->players[0];
  // The entry still listens after the failed open, so the player's own error event reaches its
  // state.
  player->sendError("loading failed");
  EXPECT_TRUE(playback().error);
  manager().removeController();
  EXPECT_EQ(player->disposals, 1);
}

TEST_F(VideoManagerFixture, DisposalFailuresAreLoggedAndTheManagerGoesOn) {
  const auto first = create("a");
  // Must be set before the second creation, because that call is what disposes the first player.
  first->disposeFailure = "already gone";
  const auto second = create("b");
  EXPECT_EQ(first->disposals, 1);
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Error disposing controller: already gone"), logs.end());
  EXPECT_EQ(current().controllers.at("scene-detail").player, second);
  // A failed disposal is only logged and does not count as a crash.
  EXPECT_TRUE(crashes->captured.empty());

  // The end of the holder disposes what it still holds.
  second->disposeFailure = "stuck";
  // Destroying the container early makes the disposal observable here. The fixture's destructor
  // resets it again, which does nothing on an empty pointer.
  c.reset();
  EXPECT_EQ(second->disposals, 1);
  EXPECT_EQ(logs.back(), "Error disposing controller: stuck");
}

}  // namespace
