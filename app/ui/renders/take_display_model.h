#pragma once

// The media display's links to the run's shared state: the loading state of its
// full image, and the one "scene-detail" video player, which a display borrows,
// starts or restarts, and hands back.

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "app/state/container.h"
#include "app/state/video_controller/video_controller_manager.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

// How long a display waits after it is first shown before it starts a player,
// and after it goes away before it disposes one: a display that follows at once
// finds the player still there.
inline constexpr Duration kScenePlayerWait = std::chrono::milliseconds(300);

// What a display shows of its image's loading.
struct ImagePlayerView {
  Q_GADGET
  QML_VALUE_TYPE(imagePlayerView)
  Q_PROPERTY(bool loading MEMBER loading)

 public:
  bool loading = true;
  bool operator==(const ImagePlayerView&) const = default;
};

// Whether the image under `key` is still loading.
class ImagePlayerStateModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString key READ key WRITE setKey NOTIFY inputChanged)
  Q_PROPERTY(vorlane::ImagePlayerView state READ state NOTIFY stateChanged)

 public:
  using ContainerViewModel::ContainerViewModel;

  QString key() const { return key_; }
  void setKey(const QString& key);
  const ImagePlayerView& state() const { return state_; }

 signals:
  void inputChanged();
  void stateChanged();

 private:
  void attach(state::Container& container) override;
  void bind();

  QString key_;
  ImagePlayerView state_;
  state::Subscription subscription_;
};

// What a display shows of the "scene-detail" player.
struct ScenePlayerView {
  Q_GADGET
  QML_VALUE_TYPE(scenePlayerView)
  // An entry under the key holds this render's player.
  Q_PROPERTY(bool hasPlayer MEMBER hasPlayer)
  Q_PROPERTY(bool initialized MEMBER initialized)
  Q_PROPERTY(bool playing MEMBER playing)

 public:
  bool hasPlayer = false;
  bool initialized = false;
  bool playing = false;
  bool operator==(const ScenePlayerView&) const = default;
};

// The "scene-detail" player as far as the render `videoKey` goes: a player of
// another render counts as none, so its frames never show here.
class ScenePlayerWatch : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString videoKey READ videoKey WRITE setVideoKey NOTIFY inputChanged)
  Q_PROPERTY(vorlane::ScenePlayerView state READ state NOTIFY stateChanged)

 public:
  using ContainerViewModel::ContainerViewModel;

  QString videoKey() const { return QString::fromStdString(videoKey_); }
  void setVideoKey(const QString& key);
  const ScenePlayerView& state() const { return state_; }

 signals:
  void inputChanged();
  void stateChanged();

 protected:
  void attach(state::Container& container) override;
  // The entry changed (or was first read).
  virtual void entryChanged() {}

  std::string videoKey_;
  VideoController entry_;  // this render's entry, or empty

 private:
  void take(const VideoControllerState& state);

  ScenePlayerView state_;
  state::Subscription subscription_;
};

// The video layer of a display: once shown it waits, then restarts this
// render's player when one is there or creates it; as it goes it asks for the
// player's disposal when told to. The player's frames are drawn in `host` while
// this render's player exists.
class VideoPlayerModel : public ScenePlayerWatch {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY inputChanged)
  Q_PROPERTY(bool removePlayerOnExit MEMBER removePlayerOnExit_ NOTIFY inputChanged)
  Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY inputChanged)
  // The watch's own, named again for the QML tooling, which does not follow the base.
  Q_PROPERTY(QString videoKey READ videoKey WRITE setVideoKey NOTIFY inputChanged)
  Q_PROPERTY(vorlane::ScenePlayerView state READ state NOTIFY stateChanged)

 public:
  explicit VideoPlayerModel(QObject* parent = nullptr);
  ~VideoPlayerModel() override;

  QString url() const { return QString::fromStdString(url_); }
  void setUrl(const QString& url);
  QQuickItem* host() const { return host_; }
  void setHost(QQuickItem* host);

  void componentComplete() override;

  // The controls' play button: pauses a playing video, plays a paused one (from
  // the start once it has ended).
  Q_INVOKABLE void togglePlay();

 protected:
  void entryChanged() override;

 private:
  void place();
  void release();
  void fit();

  std::string url_;
  bool removePlayerOnExit_ = false;
  bool started_ = false;
  std::uint64_t claim_ = 0;
  QPointer<QQuickItem> host_;
  QPointer<QQuickItem> placed_;
};

}  // namespace vorlane
