/*
 * Plays media through libmpv and shows it in a Qt Quick item. Commands go from the loop into the
 * core; mpv's wakeups arrive on its own threads and only queue a drain on the loop, where events
 * become signals and settle the pending open. Frames take a second path: a dedicated thread
 * renders them into images, and the item picks up the newest one when the scene graph paints.
 * Player and renderer share ownership of the core, so it ends with the last holder, and each
 * removes its mpv callback before it goes.
 */
#include "app/platform/mpv_media_player.h"

#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <mpv/render.h>

#include "app/platform/mpv_core.h"
#include "app/platform/sse_client.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "app/utils/url_helpers.h"

namespace vorlane {

namespace {

Logger& mpvLog() { return Logger::get("media_player"); }

// What reaches a log of mpv's messages and failures: never an address's signed query.
std::string mpvLogText(std::string_view text) { return sseLogText(text); }

// The outcome of one open, shared by the player, which settles it, and the coroutine that waits
// for it. The first result counts. It has no lock, so it must be used on the loop only.
struct OpenWait {
  bool done = false;
  std::optional<std::string> error;
  std::coroutine_handle<> waiter;

  void succeed() { finish(); }
  void fail(const std::string& reason) {
    // The waiter reads the error on a later loop turn; without this check a failure arriving in
    // between would turn a successful open into a failed one.
    if (done) return;
    error = reason;
    finish();
  }

 private:
  void finish() {
    if (done) return;
    done = true;
    // From a later loop turn, away from mpv's event handling.
    if (waiter) resumeOnNextTurn(std::exchange(waiter, {}));
  }
};

// Holds no owner: g++ 12 may destroy a temporary awaiter twice, and the frame owns the wait.
struct OpenAwaiter {
  OpenWait* wait;
  bool await_ready() const noexcept { return wait->done; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { wait->waiter = handle; }
  void await_resume() const noexcept {}
};

// The parameter is a shared_ptr by value, so the wait survives in this frame even when the player
// is destroyed or opens something else.
QCoro::Task<> awaitOpen(std::shared_ptr<OpenWait> wait) {
  co_await OpenAwaiter{wait.get()};
  if (wait->error) throw MediaPlayerError(*wait->error);
}

QCoro::Task<> failedOpen(std::string reason) {
  throw MediaPlayerError(reason);
  // Not reached, but it makes the function a coroutine: the exception is kept in the task and
  // raised to whoever awaits it, not thrown from open itself.
  co_return;
}

// Passed along when a property is observed and handed back in each change event, which is how
// onProperty tells them apart.
enum PropertyId : std::uint64_t { kPause = 1, kCoreIdle, kEofReached, kPausedForCache, kCacheDuration, kWidth };

// Lives on the loop. Only wakeup runs on mpv's threads, and it touches nothing but the atomic
// drainQueued_ before posting, so the other fields need no lock.
class MpvMediaPlayer final : public MediaPlayer, public std::enable_shared_from_this<MpvMediaPlayer> {
 public:
  explicit MpvMediaPlayer(const MpvPlayerOptions& options)
      : core_(std::make_shared<MpvCore>(options.audioOutput)), allowUrl_(options.allowUrl) {
    mpv_handle* h = core_->handle();
    // mpv also reports each observed property once at the start, so the fields take real values
    // from the first drain on.
    mpv().observe_property(h, kPause, "pause", MPV_FORMAT_FLAG);
    mpv().observe_property(h, kCoreIdle, "core-idle", MPV_FORMAT_FLAG);
    mpv().observe_property(h, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv().observe_property(h, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv().observe_property(h, kCacheDuration, "demuxer-cache-duration", MPV_FORMAT_DOUBLE);
    mpv().observe_property(h, kWidth, "width", MPV_FORMAT_INT64);
    // Called on mpv's threads; the events are read on the loop. Cleared before this object goes.
    mpv().set_wakeup_callback(h, &MpvMediaPlayer::wakeup, this);
  }

  ~MpvMediaPlayer() override { shutDown(); }

  const std::shared_ptr<MpvCore>& core() const { return core_; }

  // An ordinary function, not a coroutine: the checks and the load command are done when it
  // returns, and only the waiting is left to the task. Failures found here come back through the
  // task as well.
  QCoro::Task<> open(QUrl url, MediaHeaders headers) override {
    if (disposed_) return failedOpen("The media player was disposed");
    // Without an allowUrl check every address is refused.
    if (!url.isValid() || !allowUrl_ || !allowUrl_(url)) {
      return failedOpen("The media address is not allowed: " + UrlHelpers::redactQuery(url.toString().toStdString()));
    }
    // One list entry per header: a comma inside a value must not start another header.
    std::vector<std::string> lines;
    for (const auto& [name, value] : headers) {
      // A colon in the name or a line break in either part would change where one header ends and
      // the next begins.
      if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
          value.find_first_of("\r\n") != std::string::npos) {
        return failedOpen("A media request header is malformed: " + name);
      }
      lines.push_back(name + ": " + value);
    }
    std::vector<mpv_node> items(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      items[i].format = MPV_FORMAT_STRING;
      // Points into lines, which must not change until set_property returns; mpv makes its own
      // copy during that call.
      items[i].u.string = lines[i].data();
    }
    mpv_node_list list{};
    list.num = static_cast<int>(items.size());
    list.values = items.data();
    mpv_node node{};
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    mpv_handle* h = core_->handle();
    // Set for every open, even with no headers, so that those of the previous address are not sent
    // to this one.
    if (const int status = mpv().set_property(h, "http-header-fields", MPV_FORMAT_NODE, &node); status < 0) {
      return failedOpen(std::string("The media request headers were refused: ") + mpv().error_string(status));
    }
    int no = 0;
    // The core keeps its pause state from one file to the next, and keep-open pauses at the end;
    // without this the new media could open paused.
    mpv().set_property(h, "pause", MPV_FORMAT_FLAG, &no);

    // Releases whoever still waits for the previous open. It does nothing when that open has
    // already been settled.
    if (opening_) opening_->fail("Another media item was opened");
    opening_ = std::make_shared<OpenWait>();
    const QByteArray address = url.toEncoded();
    const char* command[] = {"loadfile", address.constData(), nullptr};
    // Success only means that mpv accepted the command; the result of loading comes later as an
    // event. A refusal settles the wait at once, so the returned task fails without suspending.
    if (const int status = mpv().command(h, command); status < 0) {
      opening_->fail(std::string("The media could not be opened: ") + mpv().error_string(status));
    }
    std::shared_ptr<OpenWait> wait = opening_;
    return awaitOpen(std::move(wait));
  }

  void play() override { setPause(false); }
  void pause() override { setPause(true); }

  void seek(Duration position) override {
    if (disposed_) return;
    // Duration counts microseconds, so 90500000 becomes "90.500000". The decimal point depends on
    // the C numeric locale, which mpv's parser expects as well.
    const std::string seconds = std::to_string(static_cast<double>(position.count()) / 1e6);
    const char* command[] = {"seek", seconds.c_str(), "absolute", nullptr};
    mpv().command_async(core_->handle(), 0, command);
  }

  void dispose() override {
    if (disposed_) return;
    shutDown();
  }

  Duration bufferedDuration() const override { return buffered_; }
  std::optional<int> width() const override { return width_; }

 private:
  static void wakeup(void* context) {
    auto* self = static_cast<MpvMediaPlayer*>(context);
    // Many wakeups can come before the loop gets to run; only the first one queues a drain.
    if (self->drainQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        self, [self] { self->drain(); }, Qt::QueuedConnection);
  }

  // Only asks for the change. playingChanged follows when mpv reports the new state, through
  // onProperty.
  void setPause(bool paused) {
    if (disposed_) return;
    int flag = paused ? 1 : 0;
    mpv().set_property_async(core_->handle(), 0, "pause", MPV_FORMAT_FLAG, &flag);
  }

  // Stops reporting and playing; the core itself goes with the last of its holders.
  void shutDown() {
    if (disposed_) return;
    // Set first, so that a drain in progress stops after its current event and later calls do
    // nothing.
    disposed_ = true;
    // Removed before the stop command, whose events would otherwise wake a player that may be on
    // its way out.
    mpv().set_wakeup_callback(core_->handle(), nullptr, nullptr);
    if (opening_) opening_->fail("The media player was disposed");
    const char* command[] = {"stop", nullptr};
    mpv().command(core_->handle(), command);
  }

  void drain() {
    // Cleared before reading the queue: an event that arrives during the loop then queues another
    // drain. Cleared afterwards, an event arriving just after the last read could stay unread.
    drainQueued_ = false;
    // A listener may drop the last owner of this player while it reports; it then goes on a
    // later loop turn, not inside its own event.
    std::shared_ptr<MpvMediaPlayer> keep = weak_from_this().lock();
    // Checked on each round because a listener may dispose the player from inside a signal.
    while (!disposed_) {
      // A timeout of 0 returns at once when the queue is empty. The event is valid only until the
      // next wait_event, so it is handled before the loop goes on.
      mpv_event* event = mpv().wait_event(core_->handle(), 0);
      if (event->event_id == MPV_EVENT_NONE) break;
      guardedCall("media player event", [&] { handle(*event); });
    }
    // A count of 1 means this pointer is the last owner. It moves into a queued call, and the
    // player is destroyed when that call is discarded, after drain has returned.
    if (keep && keep.use_count() == 1) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [last = std::move(keep)] {}, Qt::QueuedConnection);
    }
  }

  void handle(const mpv_event& event) {
    switch (event.event_id) {
      case MPV_EVENT_PROPERTY_CHANGE:
        onProperty(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
        break;
      case MPV_EVENT_FILE_LOADED:
        if (opening_) opening_->succeed();
        break;
      case MPV_EVENT_END_FILE: {
        const auto& end = *static_cast<const mpv_event_end_file*>(event.data);
        // A file also ends when it is played out, stopped or replaced; none of these is reported
        // as an error.
        if (end.reason != MPV_END_FILE_REASON_ERROR) break;
        const std::string reason = mpv().error_string(end.error);
        // A failure during opening goes both to the waiting task and to the signal; one during
        // playback only to the signal.
        if (opening_ && !opening_->done) {
          opening_->fail("The media could not be opened: " + reason);
        }
        emit errorOccurred(QString::fromStdString(reason));
        break;
      }
      case MPV_EVENT_LOG_MESSAGE: {
        const auto& message = *static_cast<const mpv_event_log_message*>(event.data);
        std::string text = std::string(message.prefix) + ": " + message.text;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        mpvLog().fine(mpvLogText(text));
        break;
      }
      default:
        break;
    }
  }

  void onProperty(std::uint64_t id, const mpv_event_property& property) {
    // mpv sends no value when a property is unavailable, for example without a loaded file. Flags
    // then read as false, the buffered duration as zero and the width as unknown.
    const bool present = property.format != MPV_FORMAT_NONE && property.data;
    const auto flag = [&] {
      return present && property.format == MPV_FORMAT_FLAG && *static_cast<const int*>(property.data) != 0;
    };
    switch (id) {
      case kPause:
        paused_ = flag();
        updatePlaying();
        break;
      case kCoreIdle:
        coreIdle_ = flag();
        updatePlaying();
        break;
      case kEofReached:
        if (const bool value = flag(); value != completed_) {
          completed_ = value;
          emit completedChanged(value);
        }
        break;
      case kPausedForCache:
        if (const bool value = flag(); value != buffering_) {
          buffering_ = value;
          emit bufferingChanged(value);
        }
        break;
      case kCacheDuration: {
        const double seconds =
            present && property.format == MPV_FORMAT_DOUBLE ? *static_cast<const double*>(property.data) : 0.0;
        // Seconds to microseconds: 2.5 becomes 2500000. Unlike the other properties, this one is
        // signalled on every report, changed or not.
        buffered_ = Duration(static_cast<std::int64_t>(seconds * 1e6));
        emit bufferedDurationChanged(buffered_);
        break;
      }
      case kWidth: {
        std::optional<int> value;
        if (present && property.format == MPV_FORMAT_INT64)
          value = static_cast<int>(*static_cast<const std::int64_t*>(property.data));
        if (value != width_) {
          width_ = value;
          emit widthChanged(value);
        }
        break;
      }
      default:
        break;
    }
  }

  void updatePlaying() {
    // Not being paused is not enough: the core is also idle while it loads or waits for data, and
    // that does not count as playing.
    const bool value = !paused_ && !coreIdle_;
    if (value == playing_) return;
    playing_ = value;
    emit playingChanged(value);
  }

  std::shared_ptr<MpvCore> core_;
  std::function<bool(const QUrl&)> allowUrl_;
  std::shared_ptr<OpenWait> opening_;
  std::atomic<bool> drainQueued_ = false;
  bool disposed_ = false;
  bool paused_ = false;
  // Starts as true so that nothing counts as playing before mpv has reported.
  bool coreIdle_ = true;
  bool playing_ = false;
  bool completed_ = false;
  bool buffering_ = false;
  Duration buffered_{0};
  std::optional<int> width_;
};

// The software renderer of one player: frames drawn on a thread of its own at the item's size
// and handed to the loop as images. mpv's callbacks only wake that thread: no Qt call runs on
// mpv's threads, and every mpv_render_* call runs on the frame thread, never two at once.
class MpvSoftwareFrames {
 public:
  explicit MpvSoftwareFrames(std::shared_ptr<MpvCore> core) : core_(std::move(core)) {
    // Started in the body, not in the initialiser list: the mutex, the condition and the flags are
    // declared after thread_ and would not exist yet.
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    // The context is created on the frame thread, but its failure has to be raised here, so the
    // constructor waits for the status.
    wake_.wait(lock, [this] { return createStatus_.has_value(); });
    if (*createStatus_ < 0) {
      const int status = *createStatus_;
      lock.unlock();
      // The thread has to be joined before the throw; destroying a std::thread that is still
      // joinable ends the process.
      thread_.join();
      throw MediaPlayerError(std::string("The video output could not be created: ") + mpv().error_string(status));
    }
  }

  ~MpvSoftwareFrames() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    // The thread frees the render context before it ends, so joining keeps the core and the
    // members it uses alive until then.
    thread_.join();
  }

  void setTarget(QPointer<QQuickItem> item, QSize pixels) {
    item_ = std::move(item);
    {
      std::lock_guard lock(mutex_);
      target_ = pixels;
      // A paused video delivers no new frame, so a new size has to ask for the current one to be
      // drawn again.
      redraw_ = true;
      pending_ = true;
    }
    wake_.notify_all();
  }

  // The newest frame, once after each one drawn.
  std::optional<QImage> takeFrame() {
    std::lock_guard lock(mutex_);
    if (!fresh_) return std::nullopt;
    fresh_ = false;
    // The returned image shares its pixels with latest_. That works because render makes a new
    // image for every frame and does not write to an old one.
    return latest_;
  }

 private:
  static void updated(void* context) {
    auto* self = static_cast<MpvSoftwareFrames*>(context);
    {
      std::lock_guard lock(self->mutex_);
      // Set under the lock so that the thread cannot miss it between testing its condition and
      // going to sleep. Several updates before it wakes become one round.
      self->pending_ = true;
    }
    self->wake_.notify_all();
  }

  void run() {
    mpv_render_context* context = nullptr;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    const int status = mpv().render_context_create(&context, core_->handle(), params);
    {
      std::lock_guard lock(mutex_);
      createStatus_ = status;
    }
    wake_.notify_all();
    if (status < 0) return;
    mpv().render_context_set_update_callback(context, &MpvSoftwareFrames::updated, this);
    while (true) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || pending_; });
      if (stop_) break;
      // Cleared before drawing, so an update that arrives during the drawing causes another round.
      pending_ = false;
      const bool redraw = std::exchange(redraw_, false);
      const QSize size = target_;
      // Drawing runs without the lock; otherwise updated would block mpv's thread, and takeFrame
      // the painting, for as long as a frame takes.
      lock.unlock();
      render(context, redraw, size);
    }
    // The lock was released on leaving the loop, so a callback still waiting for it can finish
    // before the callback is removed and the context freed.
    mpv().render_context_set_update_callback(context, nullptr, nullptr);
    mpv().render_context_free(context);
  }

  void render(mpv_render_context* context, bool redraw, QSize size) {
    // Has to follow each update callback, even when nothing is drawn; its flags tell whether a new
    // frame is due.
    const std::uint64_t flags = mpv().render_context_update(context);
    if ((!(flags & MPV_RENDER_UPDATE_FRAME) && !redraw) || size.isEmpty()) return;
    QImage image(size, QImage::Format_RGBX8888);
    int dimensions[2] = {size.width(), size.height()};
    std::size_t stride = static_cast<std::size_t>(image.bytesPerLine());
    // Four bytes a pixel with the last one unused, the same byte order as the image's
    // Format_RGBX8888.
    char format[] = "rgb0";
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, dimensions},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    // On a failure the previous frame stays the newest.
    if (mpv().render_context_render(context, params) < 0) return;
    {
      std::lock_guard lock(mutex_);
      latest_ = std::move(image);
      fresh_ = true;
    }
    // The item belongs to the loop, so the repaint request is posted there. The QPointer is empty
    // if the item has been destroyed in the meantime.
    QMetaObject::invokeMethod(
        &loop_,
        [this] {
          if (item_) item_->update();
        },
        Qt::QueuedConnection);
  }

  std::shared_ptr<MpvCore> core_;
  QObject loop_;               // on the loop; calls posted to it die with it, after the thread has ended
  QPointer<QQuickItem> item_;  // loop only
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<int> createStatus_;
  bool stop_ = false;
  // Wakes the thread for any reason, while redraw_ makes it draw even though mpv has no new frame.
  bool pending_ = false;
  bool redraw_ = false;
  QSize target_;
  QImage latest_;
  bool fresh_ = false;
};

class MpvVideoItem final : public QQuickItem {
 public:
  explicit MpvVideoItem(std::shared_ptr<MpvSoftwareFrames> frames) : frames_(std::move(frames)) {
    // Without this flag the scene graph does not call updatePaintNode.
    setFlag(ItemHasContents, true);
  }

 protected:
  void geometryChange(const QRectF& next, const QRectF& previous) override {
    QQuickItem::geometryChange(next, previous);
    retarget();
  }

  void itemChange(ItemChange change, const ItemChangeData& data) override {
    QQuickItem::itemChange(change, data);
    // A new window or pixel ratio changes the number of pixels needed although the item's geometry
    // stays the same.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) retarget();
  }

  // With threaded rendering this runs on the scene graph's render thread, hence the lock in
  // takeFrame. Without a new frame the old node keeps its texture and only follows the item's
  // size; before the first frame there is no node and nothing is drawn.
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
    auto* node = static_cast<QSGImageNode*>(old);
    if (std::optional<QImage> frame = frames_->takeFrame()) {
      if (!node) node = window()->createImageNode();
      node->setTexture(window()->createTextureFromImage(*frame));
      // The node then deletes its texture when a new one replaces it or when the node itself goes.
      node->setOwnsTexture(true);
    }
    if (node) {
      node->setRect(boundingRect());
      node->setFiltering(QSGTexture::Linear);
    }
    return node;
  }

 private:
  void retarget() {
    // Frames are drawn in device pixels: an item of 640 x 360 at ratio 1.5 asks for 960 x 540.
    // Outside a window 1.0 is used until the scene change calls this again.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    frames_->setTarget(QPointer<QQuickItem>(this), pixels);
  }

  std::shared_ptr<MpvSoftwareFrames> frames_;
};

class MpvVideoOutput final : public MediaVideoOutput {
 public:
  explicit MpvVideoOutput(const std::shared_ptr<MpvCore>& core)
      : frames_(std::make_shared<MpvSoftwareFrames>(core)), item_(std::make_unique<MpvVideoItem>(frames_)) {
    // Keeps the QML engine from deleting an item that item_ already owns.
    QQmlEngine::setObjectOwnership(item_.get(), QQmlEngine::CppOwnership);
  }
  ~MpvVideoOutput() override {
    // The item goes first and gives up its share of the frames, so the reset that follows can end
    // the frame thread.
    item_.reset();
    frames_.reset();
  }

  QQuickItem* item() const override { return item_.get(); }

 private:
  std::shared_ptr<MpvSoftwareFrames> frames_;
  std::unique_ptr<MpvVideoItem> item_;
};

}  // namespace

void prepareMpvLibrary() { useCNumericLocale(); }

MpvMediaPlayerFactory::MpvMediaPlayerFactory(MpvPlayerOptions options) : options_(std::move(options)) {
  useCNumericLocale();
  // Loading the library takes up to a second: it starts off the loop when the factory is made,
  // and the first player waits only for what is left of it. A failure is raised by that player.
  QThreadPool::globalInstance()->start([] {
    try {
      // The exception is dropped here because mpv() keeps the reason and raises it again on the
      // next call.
      mpv();
    } catch (const MediaPlayerError&) {
    }
  });
}

std::shared_ptr<MediaPlayer> MpvMediaPlayerFactory::createPlayer() {
  // drain relies on shared ownership through weak_from_this, so a player has to be made with
  // make_shared.
  return std::make_shared<MpvMediaPlayer>(options_);
}

std::shared_ptr<MediaVideoOutput> MpvMediaPlayerFactory::createVideoOutput(const std::shared_ptr<MediaPlayer>& player) {
  auto* own = dynamic_cast<MpvMediaPlayer*>(player.get());
  // Catches a null player as well as one of another type. The output takes a share of the core,
  // not of the player, so it may outlive the player.
  if (!own) throw MediaPlayerError("The video output needs a player of this factory");
  return std::make_shared<MpvVideoOutput>(own->core());
}

}  // namespace vorlane
