#pragma once

// A media player that does only what a test tells it: opens when told, reports the events the
// test sends, and records what it was asked to do.

#include <QQuickItem>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/media_player.h"

namespace vorlane::fakes {

class FakeMediaPlayer final : public MediaPlayer {
 public:
  QCoro::Task<> open(QUrl url, MediaHeaders headers) override {
    openedUrl = url;
    openedHeaders = std::move(headers);
    ++opens;
    if (openFailure) throw MediaPlayerError(*openFailure);
    co_return;
  }
  void play() override { ++plays; }
  void pause() override { ++pauses; }
  void seek(Duration position) override { seeks.push_back(position); }
  void dispose() override {
    ++disposals;
    if (disposeFailure) throw MediaPlayerError(*disposeFailure);
  }
  Duration bufferedDuration() const override { return buffered; }
  std::optional<int> width() const override { return currentWidth; }

  // The events, as the real player sends them: the current values first, then the signal.
  void sendBuffered(Duration d) {
    buffered = d;
    emit bufferedDurationChanged(d);
  }
  void sendWidth(std::optional<int> w) {
    currentWidth = w;
    emit widthChanged(w);
  }
  void sendPlaying(bool v) { emit playingChanged(v); }
  void sendCompleted(bool v) { emit completedChanged(v); }
  void sendBuffering(bool v) { emit bufferingChanged(v); }
  void sendError(const QString& e) { emit errorOccurred(e); }

  QUrl openedUrl;
  MediaHeaders openedHeaders;
  int opens = 0;
  int plays = 0;
  int pauses = 0;
  int disposals = 0;
  std::vector<Duration> seeks;
  std::optional<std::string> openFailure;
  std::optional<std::string> disposeFailure;
  Duration buffered{0};
  std::optional<int> currentWidth;
};

class FakeVideoOutput final : public MediaVideoOutput {
 public:
  explicit FakeVideoOutput(std::shared_ptr<MediaPlayer> player) : player(std::move(player)) {}
  QQuickItem* item() const override { return item_.get(); }
  std::shared_ptr<MediaPlayer> player;

 private:
  std::unique_ptr<QQuickItem> item_ = std::make_unique<QQuickItem>();
};

// Hands out fake players; each new one is set up by `prepare` before it is returned.
class FakeMediaPlayerFactory final : public MediaPlayerFactory {
 public:
  std::shared_ptr<MediaPlayer> createPlayer() override {
    auto player = std::make_shared<FakeMediaPlayer>();
    if (!nextOpenFailures.empty()) {
      player->openFailure = nextOpenFailures.front();
      nextOpenFailures.erase(nextOpenFailures.begin());
    }
    players.push_back(player);
    return player;
  }
  std::shared_ptr<MediaVideoOutput> createVideoOutput(const std::shared_ptr<MediaPlayer>& player) override {
    return std::make_shared<FakeVideoOutput>(player);
  }

  std::vector<std::shared_ptr<FakeMediaPlayer>> players;
  std::vector<std::optional<std::string>> nextOpenFailures;
};

}  // namespace vorlane::fakes
