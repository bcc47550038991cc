#pragma once

// A media player with video output: opens an address with extra request headers and reports what
// it does as signals on the UI loop. The video output is a Qt Quick item that a view borrows.

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/platform/media_player_error.h"
#include "app/utils/instant.h"

class QQuickItem;

namespace vorlane {

// Extra HTTP request headers, in order; each value is sent as given, never split.
using MediaHeaders = std::vector<std::pair<std::string, std::string>>;

class MediaPlayer : public QObject {
  Q_OBJECT
 public:
  // Opens the media and starts playing it; completes once it is open. Raises MediaPlayerError
  // when it cannot be opened (a refused address, an answer the player cannot play, a disposal).
  virtual QCoro::Task<> open(QUrl url, MediaHeaders headers) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void seek(Duration position) = 0;
  // Ends playback and frees the player; it reports nothing after this. May raise.
  virtual void dispose() = 0;

  // What is buffered ahead of the playback position, and the video's width once it is known.
  virtual Duration bufferedDuration() const = 0;
  virtual std::optional<int> width() const = 0;

 signals:
  void playingChanged(bool playing);
  void completedChanged(bool completed);
  void bufferingChanged(bool buffering);
  void bufferedDurationChanged(vorlane::Duration buffered);
  void widthChanged(std::optional<int> width);
  void errorOccurred(const QString& error);
};

class MediaVideoOutput {
 public:
  virtual ~MediaVideoOutput() = default;
  // The item that draws the player's frames; the output owns it, views place it in their scene.
  virtual QQuickItem* item() const = 0;
};

class MediaPlayerFactory {
 public:
  virtual ~MediaPlayerFactory() = default;
  virtual std::shared_ptr<MediaPlayer> createPlayer() = 0;
  // The output of a player made by this factory; created before the player opens anything.
  virtual std::shared_ptr<MediaVideoOutput> createVideoOutput(const std::shared_ptr<MediaPlayer>& player) = 0;
};

}  // namespace vorlane
