/*
 * Loads an image by address and paints it cropped to cover the item. A change of source, suffix or
 * decode size goes through start(), which settles a local file or a memory hit at once and
 * otherwise launches fetch(); a result still wanted ends in finish(), which stores it and
 * announces the new status. Radius, border and size changes leave the loaded image alone and only
 * ask for a repaint. imageChanged_ carries the news to updatePaintNode(), which builds a new
 * texture and clears it.
 */
#include "app/ui/common/images/network_image_view.h"

#include <QImageReader>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>

#include "app/platform/network_image_cache.h"
#include "app/state/directories/network_image_cache_provider.h"
#include "app/state/engine_container.h"
#include "app/state/scene_detail/image_player_state.h"
#include "app/ui/common/images/rounded_cut.h"
#include "app/ui/common/view_models/after_frame.h"
#include "app/utils/async.h"

namespace vorlane {

NetworkImageView::NetworkImageView(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  // A zoom leaves the one-to-one draw: the texture is filtered again.
  connect(this, &QQuickItem::scaleChanged, this, &QQuickItem::update);
}

// alive_ goes with the other members, which is what makes the guard of a fetch still running
// expire.
NetworkImageView::~NetworkImageView() = default;

void NetworkImageView::setSource(const QString& source) {
  if (source == source_) return;
  source_ = source;
  emit sourceChanged();
  start();
}

void NetworkImageView::setCacheKeySuffix(const QString& suffix) {
  if (suffix == suffix_) return;
  suffix_ = suffix;
  emit sourceChanged();
  start();
}

void NetworkImageView::setDecodeWidth(int width) {
  if (width == decodeWidth_) return;
  decodeWidth_ = width;
  emit sourceChanged();
  start();
}

void NetworkImageView::setDecodeHeight(int height) {
  if (height == decodeHeight_) return;
  decodeHeight_ = height;
  emit sourceChanged();
  start();
}

void NetworkImageView::setRadius(qreal radius) {
  if (radius == radius_) return;
  radius_ = radius;
  imageChanged_ = true;
  update();
  emit radiusChanged();
}

void NetworkImageView::setBorderWidth(qreal width) {
  if (width == borderWidth_) return;
  borderWidth_ = width;
  imageChanged_ = true;
  update();
  emit borderChanged();
}

void NetworkImageView::setBorderColor(const QColor& color) {
  if (color == borderColor_) return;
  borderColor_ = color;
  imageChanged_ = true;
  update();
  emit borderChanged();
}

QString NetworkImageView::cacheKey() const {
  if (source_.isEmpty() || !cache_) return {};
  return cache_->cacheKeyOf(source_, suffix_);
}

void NetworkImageView::componentComplete() {
  QQuickItem::componentComplete();
  container_ = EngineContainer::of(this);
  if (container_) cache_ = container_->read(networkImageCacheProvider);
  emit sourceChanged();  // the cache key is known now
  start();
}

void NetworkImageView::reload() { start(); }

void NetworkImageView::start() {
  // Properties set while QML builds the item only store their values; componentComplete() then
  // starts one load with all of them.
  if (!isComponentComplete()) return;
  // A fetch launched as 4 that resumes after another start made this 5 finds the numbers unequal
  // and drops its image.
  const quint64 generation = ++generation_;
  fromMemory_ = false;
  playerTurn_ = false;
  if (source_.isEmpty()) {
    image_ = {};
    imageChanged_ = true;
    status_ = Status::Null;
    update();
    emit statusChanged();
    return;
  }
  // A file on this machine (a picked preview) is read as it is: it has no place in the cache.
  if (const QUrl url(source_); url.isLocalFile()) {
    QImageReader reader(url.toLocalFile());
    reader.setAutoTransform(true);
    // Read within this call, so the status goes straight to Ready, or to Failed when the reader
    // returns a null image.
    finish(reader.read(), true);
    return;
  }
  const QString key = cacheKey();
  const QSize size(std::max(0, decodeWidth_), std::max(0, decodeHeight_));
  if (cache_) {
    if (auto hit = cache_->inMemory(key, size)) {
      finish(*hit, true);
      return;
    }
  }
  // image_ is not cleared here: the previous picture stays painted until finish() replaces it.
  status_ = Status::Loading;
  tellPlayerState(false);
  emit statusChanged();
  if (!cache_) {
    finish({}, false);
    return;
  }
  launch(fetch(this, state::WorkGuard(alive_), cache_, source_, key, size, generation), "network image");
}

// Static, with its arguments held by value: the view may be destroyed during the wait, so nothing
// of it is needed until the guard has been asked.
QCoro::Task<> NetworkImageView::fetch(NetworkImageView* view, state::WorkGuard alive,
                                      std::shared_ptr<NetworkImageCache> cache, QString url, QString key, QSize size,
                                      quint64 generation) {
  QImage image = co_await cache->load(QUrl(url), key, size);
  // The guard comes first, since reading generation_ through a destroyed view would be invalid.
  if (alive.expired() || view->generation_ != generation) co_return;
  // A failed image leaves nothing behind: the next try downloads it again.
  if (image.isNull()) cache->evict(key);
  view->finish(image, false);
}

// The fields are all set before statusChanged, because fromMemory, imageSize and opaque are read
// anew on that one signal.
void NetworkImageView::finish(const QImage& image, bool fromMemory) {
  image_ = image;
  imageChanged_ = true;
  fromMemory_ = fromMemory;
  status_ = image.isNull() ? Status::Failed : Status::Ready;
  update();
  if (status_ == Status::Ready) tellPlayerState(true);
  emit statusChanged();
  if (status_ != Status::Ready) return;
  // Sent after the frame that shows it; the connection ends with this view.
  const quint64 generation = generation_;
  auto tell = [this, generation] {
    // Another start before that frame raises generation_, so a replaced image does not report
    // itself shown.
    if (generation == generation_ && status_ == Status::Ready) emit shown();
  };
  afterNextFrame(window(), this, tell);
}

void NetworkImageView::tellPlayerState(bool viewing) {
  if (!container_ || playerStateKey_.isEmpty()) return;
  ImagePlayerStateHolder& holder = container_->notifier(imagePlayerStateProvider(playerStateKey_.toStdString()));
  const ImagePlayerState next = viewing ? ImagePlayerState::viewing() : ImagePlayerState::loading();
  // The first word of each start takes the key over from any earlier image.
  if (!playerTurn_) {
    playerTurn_ = true;
    holder.begin(this, next);
  } else {
    holder.set(this, next);
  }
}

void NetworkImageView::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  if (next.size() != previous.size()) update();
}

QSGNode* NetworkImageView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGImageNode*>(old);
  // The old node is this function's to delete when nothing is drawn; its texture goes with it.
  if (image_.isNull() || width() <= 0 || height() <= 0) {
    delete node;
    return nullptr;
  }
  if (!node) {
    node = window()->createImageNode();
    // Owning the texture lets each setTexture() below free the one before. A new node has none,
    // hence the forced upload.
    node->setOwnsTexture(true);
    imageChanged_ = true;
  }
  const QSizeF box(width(), height());
  const QSizeF full = image_.size();
  // Cover: the part of the image with the box's shape, centred.
  const double scale = std::max(box.width() / full.width(), box.height() / full.height());
  // For a 400 by 200 image in a 100 by 100 box the scale is max(0.25, 0.5) = 0.5, so 200 by 200
  // image pixels show, starting at x = 100, y = 0.
  const QSizeF shown(box.width() / scale, box.height() / scale);
  const QRectF crop(QPointF((full.width() - shown.width()) / 2, (full.height() - shown.height()) / 2), shown);
  if (radius_ > 0 || framed()) {
    // Cut on the CPU at the box's pixel size, once per image and box: a frame drawn at every
    // frame costs the software renderer a fill per scanline of each side.
    const qreal dpr = window()->effectiveDevicePixelRatio();
    const QSize pixels = (box * dpr).toSize().expandedTo(QSize(1, 1));
    if (imageChanged_ || textureBox_ != pixels) {
      node->setTexture(window()->createTextureFromImage(cut(pixels, crop, dpr)));
      textureBox_ = pixels;
      imageChanged_ = false;
    }
    placeBoxTexture(*node, *this, textureBox_, dpr);
    return node;
  }
  // A valid textureBox_ means the texture holds a cut copy, which the full image must replace.
  // After that a resize only moves the rectangles, with no new upload.
  if (imageChanged_ || textureBox_.isValid()) {
    node->setTexture(window()->createTextureFromImage(image_));
    imageChanged_ = false;
    textureBox_ = QSize();
  }
  node->setFiltering(QSGTexture::Linear);
  node->setSourceRect(crop);
  node->setRect(QRectF(QPointF(0, 0), box));
  return node;
}

QImage NetworkImageView::cut(QSize pixels, const QRectF& crop, qreal dpr) const {
  // Radius and border are in item units and the cut is in pixels: a radius of 8 at ratio 2 is cut
  // as 16.
  return roundedCut(image_, pixels, crop, radius_ * dpr, framed() ? borderWidth_ * dpr : 0, borderColor_);
}

}  // namespace vorlane

#include "moc_network_image_view.cpp"
