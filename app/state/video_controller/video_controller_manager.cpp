/*
 * Keeps one player entry under a fixed key and mirrors the player's signals into the entry's
 * playback state. createPlayer() connects the signals, replaces the entry and then opens the
 * media; from there each signal goes through updateEntry() or checkInitialized(), which ignore a
 * player the entry no longer holds. State is changed by copying it, editing the copy and passing
 * that to setState(). Players are disposed when replaced, when removed and when the holder ends.
 */
#include "app/state/video_controller/video_controller_manager.h"

#include <exception>

#include "app/state/platform/clock_providers.h"
#include "app/state/platform/media_player_provider.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "app/utils/url_helpers.h"

namespace vorlane {

namespace video_controller_manager {
namespace {

Logger& log() { return Logger::get("video_controller_manager"); }

}  // namespace
}  // namespace video_controller_manager

VideoControllerManager::~VideoControllerManager() = default;

VideoControllerState VideoControllerManager::build() {
  ref().keepAlive();
  ref().onDispose([this] { dispose(); });
  return {};
}

// Signals are connected and the entry is set before the media opens, so events raised while
// opening already reach the entry. If opening throws, the entry with its player remains until it
// is replaced or removed.
QCoro::Task<VideoPlayerPair> VideoControllerManager::createPlayer(std::string commonKey, std::string url) {
  const std::shared_ptr<MediaPlayerFactory> factory = ref().read(mediaPlayerFactoryProvider);
  std::shared_ptr<MediaPlayer> player = factory->createPlayer();
  std::shared_ptr<MediaVideoOutput> output = factory->createVideoOutput(player);
  subscribe(player);

  VideoControllerState next = state();
  // The old player is disconnected and disposed while the copied entry still holds it; the
  // assignment below then drops that reference.
  if (const auto it = next.controllers.find(kSceneDetail); it != next.controllers.end())
    disposePlayer(it->second.player);
  VideoPlaybackState playback;
  playback.commonKey = std::move(commonKey);
  next.controllers[kSceneDetail] = VideoController{std::move(playback), output, player};
  setState(std::move(next));
  video_controller_manager::log().finer(std::string("Created new player for key: ") + kSceneDetail);

  MediaHeaders headers;
  for (auto& [name, value] : UrlHelpers::getHeadersFromUrl(url)) headers.emplace_back(name, value);
  QUrl address = QUrl(QString::fromStdString(url));
  QCoro::Task<> opening = player->open(std::move(address), std::move(headers));
  co_await std::move(opening);
  // Built from the locals, not from the state: if another call replaced the entry during the wait,
  // this one still returns its own pair.
  VideoPlayerPair pair{output, player};
  co_return pair;
}

// Gives a pair of null pointers when there is no entry, so callers must test before use.
VideoPlayerPair VideoControllerManager::getExistingPlayer() const {
  const auto it = state().controllers.find(kSceneDetail);
  if (it == state().controllers.end()) return {nullptr, nullptr};
  return {it->second.output, it->second.player};
}

void VideoControllerManager::removeController() {
  video_controller_manager::log().finer(std::string("Removing controller for key: ") + kSceneDetail);
  const auto it = state().controllers.find(kSceneDetail);
  if (it == state().controllers.end()) return;
  // Disposed before setState(), because the iterator points into the current state, which that
  // call replaces.
  disposePlayer(it->second.player);
  VideoControllerState next = state();
  next.controllers.erase(kSceneDetail);
  setState(std::move(next));
}

// Leaves the entries in the state, as it runs when the holder ends.
void VideoControllerManager::dispose() {
  for (const auto& [name, controller] : state().controllers) disposePlayer(controller.player);
}

// Disconnecting comes first, so signals sent during disposal can't change the state. Only
// connections to this manager's events_ are cut; other listeners keep theirs. Exceptions are
// logged and swallowed so that the replacement or removal that called this can finish.
void VideoControllerManager::disposePlayer(const std::shared_ptr<MediaPlayer>& player) {
  if (!player) return;
  QObject::disconnect(player.get(), nullptr, &events_, nullptr);
  try {
    player->dispose();
  } catch (const std::exception& e) {
    video_controller_manager::log().finer(std::string("Error disposing controller: ") + e.what());
  } catch (...) {
    video_controller_manager::log().finer("Error disposing controller: unknown error");
  }
}

// The pointer serves as identity: after player A is replaced by B, a late signal from A finds B in
// the entry and changes nothing. Every accepted change also sets allowGroupPlayback back to true.
template <typename Change>
void VideoControllerManager::updateEntry(const MediaPlayer* player, Change&& change) {
  const auto it = state().controllers.find(kSceneDetail);
  if (it == state().controllers.end() || it->second.player.get() != player) return;
  VideoControllerState next = state();
  VideoPlaybackState& playback = next.controllers[kSceneDetail].state;
  change(playback);
  playback.allowGroupPlayback = true;
  setState(std::move(next));
}

void VideoControllerManager::subscribe(const std::shared_ptr<MediaPlayer>& player) {
  // A raw pointer is captured because a shared one, stored in the player's own connection, would
  // keep the player alive. It is dereferenced only once the entry is known to hold that player.
  const MediaPlayer* sender = player.get();
  QObject::connect(player.get(), &MediaPlayer::playingChanged, &events_,
                   [this, sender](bool v) { updateEntry(sender, [v](VideoPlaybackState& s) { s.playing = v; }); });
  QObject::connect(player.get(), &MediaPlayer::completedChanged, &events_,
                   [this, sender](bool v) { updateEntry(sender, [v](VideoPlaybackState& s) { s.completed = v; }); });
  QObject::connect(player.get(), &MediaPlayer::bufferingChanged, &events_,
                   [this, sender](bool v) { updateEntry(sender, [v](VideoPlaybackState& s) { s.buffering = v; }); });
  QObject::connect(player.get(), &MediaPlayer::errorOccurred, &events_, [this, sender](const QString&) {
    // The flag is never lowered for this entry; a new entry starts with it false.
    updateEntry(sender, [](VideoPlaybackState& s) { s.error = true; });
  });
  QObject::connect(player.get(), &MediaPlayer::bufferedDurationChanged, &events_,
                   [this, sender](Duration) { checkInitialized(sender); });
  QObject::connect(player.get(), &MediaPlayer::widthChanged, &events_,
                   [this, sender](std::optional<int>) { checkInitialized(sender); });
}

// Both the buffer and the width events test the same condition on the player's current values.
void VideoControllerManager::checkInitialized(const MediaPlayer* player) {
  const auto it = state().controllers.find(kSceneDetail);
  if (it == state().controllers.end() || it->second.player.get() != player) return;
  if (it->second.state.initialized) return;
  // The buffer must exceed the limit: exactly 1 s is not enough, 1.1 s is. The width only has to
  // be known. Whichever signal comes second completes the condition.
  if (!(player->bufferedDuration() > kInitializeBuffer) || !player->width()) return;
  // Weak, so the wait doesn't keep a removed player alive. Further signals may start more waits
  // before the flag is set; each sets the same flag, so the repeats do no harm.
  std::weak_ptr<MediaPlayer> weak = it->second.player;
  launch(initializeAfterWait(this, guard(), ref().read(delayProvider), std::move(weak)), "video player initialized");
}

// Static, with the manager passed as a plain pointer, because the manager may end during the wait.
// `self` must not be touched until the guard has been tested.
QCoro::Task<> VideoControllerManager::initializeAfterWait(VideoControllerManager* self, state::WorkGuard guard,
                                                          std::shared_ptr<Delay> delay,
                                                          std::weak_ptr<MediaPlayer> player) {
  co_await delay->wait(kInitializeDelay);
  if (guard.stale()) co_return;
  // A player gone meanwhile matches no entry, even one whose new player took its address.
  const std::shared_ptr<MediaPlayer> alive = player.lock();
  if (!alive) co_return;
  // updateEntry() tests the entry again, so a player that is still alive elsewhere but was
  // replaced during the 250 ms doesn't mark its successor as initialized.
  self->updateEntry(alive.get(), [](VideoPlaybackState& s) { s.initialized = true; });
}

const state::NotifierProvider<VideoControllerManager> videoControllerManagerProvider("videoControllerManagerProvider",
                                                                                     state::Lifetime::KeepAlive);

}  // namespace vorlane
