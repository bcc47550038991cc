#pragma once

// The media players of the run, kept under a name with a small playback state that follows the
// player's events. Views borrow a player and its video output; the manager owns and disposes them.

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QCoro/QCoroTask>

#include "app/platform/media_player.h"
#include "app/state/container.h"
#include "app/utils/clock.h"
#include "app/utils/instant.h"

namespace vorlane {

struct VideoPlaybackState {
  bool playing = false;
  bool buffering = false;
  // A known width and more than 1 s buffered; once true it stays true for the entry.
  bool initialized = false;
  bool completed = false;
  std::string commonKey;
  std::optional<Instant> lastPaused;
  bool error = false;
  bool allowGroupPlayback = true;

  bool operator==(const VideoPlaybackState&) const = default;
};

struct VideoController {
  VideoPlaybackState state;
  std::shared_ptr<MediaVideoOutput> output;
  std::shared_ptr<MediaPlayer> player;

  bool operator==(const VideoController&) const = default;
};

struct VideoControllerState {
  std::map<std::string, VideoController> controllers;

  bool operator==(const VideoControllerState&) const = default;
};

using VideoPlayerPair = std::pair<std::shared_ptr<MediaVideoOutput>, std::shared_ptr<MediaPlayer>>;

class VideoControllerManager final : public state::StateHolder<VideoControllerState> {
 public:
  static constexpr const char* kSceneDetail = "scene-detail";
  // How long a player must show a known width and enough buffer before it counts as initialized.
  static constexpr Duration kInitializeDelay = std::chrono::milliseconds(250);
  static constexpr Duration kInitializeBuffer = std::chrono::seconds(1);

  ~VideoControllerManager() override;

  // A new player under "scene-detail" for the address, once its media is open. A failure to open
  // reaches the caller; the entry stays.
  QCoro::Task<VideoPlayerPair> createPlayer(std::string commonKey, std::string url);
  VideoPlayerPair getExistingPlayer() const;
  void removeController();
  // Disposes every player; runs when the holder ends.
  void dispose();

 protected:
  VideoControllerState build() override;

 private:
  void subscribe(const std::shared_ptr<MediaPlayer>& player);
  void disposePlayer(const std::shared_ptr<MediaPlayer>& player);
  // The entry's playback state changed by `change`, when the entry still holds `player`.
  template <typename Change>
  void updateEntry(const MediaPlayer* player, Change&& change);
  void checkInitialized(const MediaPlayer* player);
  static QCoro::Task<> initializeAfterWait(VideoControllerManager* self, state::WorkGuard guard,
                                           std::shared_ptr<Delay> delay, std::weak_ptr<MediaPlayer> player);

  // Connections to the players' events end with the manager.
  QObject events_;
};

extern const state::NotifierProvider<VideoControllerManager> videoControllerManagerProvider;

}  // namespace vorlane
