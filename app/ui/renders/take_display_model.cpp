/*
 * Connects a display to its image's loading state and to the one scene-detail player in the
 * container. Manager changes pass through take(), which drops entries of other renders;
 * entryChanged() then places the video item in the host, and stateChanged tells QML last. Starting
 * and disposing a player both wait 300 ms and check afterwards whether the situation still holds,
 * so a display that follows in time can keep its predecessor's player.
 */
#include "app/ui/renders/take_display_model.h"

#include <exception>
#include <utility>

#include "app/state/platform/clock_providers.h"
#include "app/state/platform/media_player_provider.h"
#include "app/state/scene_detail/image_player_state.h"
#include "app/state/video_controller/pending_player_removal.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace take_display {
namespace {

Logger& log() { return Logger::get("take_display"); }

// The player noted before the wait is restarted if it is still the manager's current one; if it
// was destroyed or replaced meanwhile, a player is created. Key and url are taken by value, as the
// coroutine can outlast its caller's variables.
QCoro::Task<> firstShow(state::Container* container, std::string key, std::string url,
                        std::weak_ptr<MediaPlayer> adopted) {
  VideoControllerManager& manager = container->notifier(videoControllerManagerProvider);
  const std::shared_ptr<MediaPlayer> current = manager.getExistingPlayer().second;
  const std::shared_ptr<MediaPlayer> kept = adopted.lock();
  if (kept && kept == current) {
    current->seek(Duration::zero());
    current->play();
    co_return;
  }
  try {
    QCoro::Task<VideoPlayerPair> creating = manager.createPlayer(key, url);
    co_await std::move(creating);
  } catch (const std::exception& e) {
    // The entry carries the player's error; the display keeps its poster.
    log().warning(std::string("video player could not open the render: ") + e.what());
  }
}

QCoro::Task<> removeLater(state::Container* container, std::shared_ptr<Delay> delay,
                          std::weak_ptr<PendingPlayerRemoval> removals, PendingPlayerRemoval::Ticket ticket) {
  co_await delay->wait(kScenePlayerWait);
  // The removals live as long as the container.
  const std::shared_ptr<PendingPlayerRemoval> pending = removals.lock();
  // An expired reference means the container is gone as well, so the container pointer must not be
  // used before this check.
  if (!pending) co_return;
  VideoControllerManager& manager = container->notifier(videoControllerManagerProvider);
  if (!pending->due(ticket, manager.getExistingPlayer().second)) co_return;
  manager.removeController();
}

}  // namespace
}  // namespace take_display

void ImagePlayerStateModel::setKey(const QString& key) {
  if (key == key_) return;
  key_ = key;
  emit inputChanged();
  bind();
}

void ImagePlayerStateModel::attach(state::Container&) { bind(); }

void ImagePlayerStateModel::bind() {
  if (!container_ || key_.isEmpty()) return;
  const auto provider = imagePlayerStateProvider(key_.toStdString());
  subscription_ = followSnapshot(
      *container_, provider, state_, [](const ImagePlayerState& s) { return ImagePlayerView{s.isLoading()}; },
      [this] { emit stateChanged(); });
}

void ScenePlayerWatch::setVideoKey(const QString& key) {
  const std::string next = key.toStdString();
  if (next == videoKey_) return;
  videoKey_ = next;
  emit inputChanged();
  // The subscription reports changes of the manager, not of the key, so the present state is
  // filtered again here.
  if (container_) take(container_->read(videoControllerManagerProvider));
}

void ScenePlayerWatch::attach(state::Container& container) {
  subscription_ =
      container.listen(videoControllerManagerProvider,
                       [this](const VideoControllerState&, const VideoControllerState& next) { take(next); });
  take(container.read(videoControllerManagerProvider));
}

void ScenePlayerWatch::take(const VideoControllerState& state) {
  VideoController next;
  const auto it = state.controllers.find(VideoControllerManager::kSceneDetail);
  // With videoKey_ "b", an entry whose commonKey is "a" leaves next empty and the view all false.
  // An empty videoKey_ matches nothing, not even an entry without a key.
  if (it != state.controllers.end() && !videoKey_.empty() && it->second.state.commonKey == videoKey_) next = it->second;
  if (next == entry_) return;
  entry_ = std::move(next);
  // Runs before stateChanged, so the video item is placed by the time QML reacts. It also runs
  // when the entry changed but the view made from it did not.
  entryChanged();
  const bool player = entry_.player != nullptr;
  if (replaceSnapshot(state_,
                      ScenePlayerView{player, player && entry_.state.initialized, player && entry_.state.playing}))
    emit stateChanged();
}

VideoPlayerModel::VideoPlayerModel(QObject* parent) : ScenePlayerWatch(parent) {}

VideoPlayerModel::~VideoPlayerModel() {
  release();
  if (!container_ || !started_ || !removePlayerOnExit_) return;
  VideoControllerManager& manager = container_->notifier(videoControllerManagerProvider);
  const std::shared_ptr<MediaPlayer> player = manager.getExistingPlayer().second;
  if (!player) return;
  const std::shared_ptr<PendingPlayerRemoval> removals = container_->read(pendingPlayerRemovalProvider);
  if (!removals->newest(claim_)) return;  // a newer display has the player now
  // The coroutine gets what it needs as arguments and not this, because the model no longer exists
  // when the wait ends.
  launch(take_display::removeLater(container_, container_->read(delayProvider), removals, removals->schedule(player)),
         "take display: remove player");
}

void VideoPlayerModel::setUrl(const QString& url) {
  const std::string next = url.toStdString();
  if (next == url_) return;
  url_ = next;
  emit inputChanged();
}

void VideoPlayerModel::setHost(QQuickItem* host) {
  if (host == host_) return;
  // release() compares the item's parent with host_, so it has to run before host_ changes;
  // otherwise the item would not be detached from the old host.
  release();
  if (host_) disconnect(host_, nullptr, this, nullptr);
  host_ = host;
  if (host_) {
    connect(host_, &QQuickItem::widthChanged, this, &VideoPlayerModel::fit);
    connect(host_, &QQuickItem::heightChanged, this, &VideoPlayerModel::fit);
  }
  place();
  emit inputChanged();
}

void VideoPlayerModel::componentComplete() {
  if (!container_ || started_ || url_.empty()) return;
  started_ = true;
  take_display::log().fine("Building _VideoPlayer(videoKey: " + videoKey_ + ")");
  // Looked up once: a player of this render that is still there is restarted,
  // not replaced.
  VideoControllerManager& manager = container_->notifier(videoControllerManagerProvider);
  // Weak, so the wait does not keep alive a player that is disposed meanwhile.
  std::weak_ptr<MediaPlayer> adopted;
  claim_ = container_->read(pendingPlayerRemovalProvider)->claim();
  const auto& controllers = container_->read(videoControllerManagerProvider).controllers;
  if (const auto it = controllers.find(VideoControllerManager::kSceneDetail);
      it != controllers.end() && it->second.state.commonKey == videoKey_ && manager.getExistingPlayer().second) {
    adopted = it->second.player;
    // The display that left it asked for its disposal; this one keeps it.
    container_->read(pendingPlayerRemovalProvider)->cancel();
  }
  // Made before the wait: the factory loads its media library meanwhile.
  container_->read(mediaPlayerFactoryProvider);
  // url_ is read when the wait ends, so one set during the wait is still used if a player is
  // created.
  later(kScenePlayerWait, [this, adopted] {
    launch(take_display::firstShow(container_, videoKey_, url_, adopted), "take display: start player");
  });
}

void VideoPlayerModel::togglePlay() {
  const std::shared_ptr<MediaPlayer> player = entry_.player;
  if (!player) return;
  if (entry_.state.playing) {
    player->pause();
    return;
  }
  if (entry_.state.completed) player->seek(Duration::zero());
  player->play();
}

void VideoPlayerModel::entryChanged() { place(); }

// Called when the entry or the host changes, as either may come last. An item already placed is
// just fitted again; a different one takes its place after release().
void VideoPlayerModel::place() {
  QQuickItem* item = entry_.output ? entry_.output->item() : nullptr;
  if (!item || !host_) {
    release();
    return;
  }
  if (placed_ != item) {
    release();
    item->setParentItem(host_);
    placed_ = item;
  }
  fit();
}

void VideoPlayerModel::release() {
  // Another display may have moved the item into its own host; detaching it then would blank that
  // display.
  if (placed_ && host_ && placed_->parentItem() == host_) placed_->setParentItem(nullptr);
  placed_ = nullptr;
}

void VideoPlayerModel::fit() {
  // The parent is checked again because a resize of this host must not move an item now shown
  // elsewhere.
  if (!placed_ || !host_ || placed_->parentItem() != host_) return;
  placed_->setPosition(QPointF(0, 0));
  placed_->setSize(host_->size());
}

}  // namespace vorlane

#include "moc_take_display_model.cpp"
