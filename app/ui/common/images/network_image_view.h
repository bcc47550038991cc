#pragma once

// An image from the content-delivery network, drawn to cover its box and centred, through the
// application's image cache. It says how its load stands; a failed image is evicted, so that
// reload() downloads it again. A local file address is read straight from the disk.

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickItem>
#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include "app/state/work_guard.h"

namespace vorlane {

class NetworkImageCache;
namespace state {
class Container;
}

class NetworkImageView : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(QString cacheKeySuffix READ cacheKeySuffix WRITE setCacheKeySuffix NOTIFY sourceChanged)
  Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY sourceChanged)
  Q_PROPERTY(int decodeHeight READ decodeHeight WRITE setDecodeHeight NOTIFY sourceChanged)
  // Rounds the image's corners (a radius of half the side or more makes a circle).
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
  // A frame over the image, inside its edge and along its corners: drawn once into the texture
  // with the image, not at every frame (0 for none).
  Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderChanged)
  Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY borderChanged)
  Q_PROPERTY(QString cacheKey READ cacheKey NOTIFY sourceChanged)
  Q_PROPERTY(Status status READ status NOTIFY statusChanged)
  // The image was in memory when asked for: it was shown without a loading state.
  Q_PROPERTY(bool fromMemory READ fromMemory NOTIFY statusChanged)
  Q_PROPERTY(QSize imageSize READ imageSize NOTIFY statusChanged)
  // The image is ready and has no transparency of its own: nothing under it shows through,
  // outside its rounded corners.
  Q_PROPERTY(bool opaque READ opaque NOTIFY statusChanged)
  // When set, the image player state under this key follows the load: loading while the image
  // is fetched, viewing once it is ready.
  Q_PROPERTY(QString playerStateKey MEMBER playerStateKey_ NOTIFY sourceChanged)

 public:
  enum class Status { Null, Loading, Ready, Failed };
  Q_ENUM(Status)

  explicit NetworkImageView(QQuickItem* parent = nullptr);
  ~NetworkImageView() override;

  QString source() const { return source_; }
  void setSource(const QString& source);
  QString cacheKeySuffix() const { return suffix_; }
  void setCacheKeySuffix(const QString& suffix);
  int decodeWidth() const { return decodeWidth_; }
  void setDecodeWidth(int width);
  int decodeHeight() const { return decodeHeight_; }
  void setDecodeHeight(int height);
  QString cacheKey() const;
  qreal radius() const { return radius_; }
  void setRadius(qreal radius);
  qreal borderWidth() const { return borderWidth_; }
  void setBorderWidth(qreal width);
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color);
  bool opaque() const { return status_ == Status::Ready && !image_.hasAlphaChannel(); }
  Status status() const { return status_; }
  bool fromMemory() const { return fromMemory_; }
  QSize imageSize() const { return image_.size(); }

  // Loads the image again (after a failure: from the network).
  Q_INVOKABLE void reload();

 signals:
  void sourceChanged();
  void radiusChanged();
  void borderChanged();
  void statusChanged();
  // The image has been on screen for a frame; never sent once the view is gone.
  void shown();

 protected:
  void componentComplete() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& next, const QRectF& previous) override;

 private:
  void start();
  void finish(const QImage& image, bool fromMemory);
  void tellPlayerState(bool viewing);
  bool framed() const { return borderWidth_ > 0 && borderColor_.alpha() > 0; }
  // The image at the box's pixel size, cut to the rounded corners, with the frame drawn over it.
  QImage cut(QSize pixels, const QRectF& crop, qreal dpr) const;
  static QCoro::Task<> fetch(NetworkImageView* view, state::WorkGuard alive, std::shared_ptr<NetworkImageCache> cache,
                             QString url, QString key, QSize size, quint64 generation);

  QString source_;
  QString suffix_;
  int decodeWidth_ = 0;
  int decodeHeight_ = 0;
  qreal radius_ = 0;
  qreal borderWidth_ = 0;
  QColor borderColor_ = Qt::transparent;
  QSize textureBox_;  // the box the rounded texture was cut for
  Status status_ = Status::Null;
  bool fromMemory_ = false;
  QImage image_;
  bool imageChanged_ = false;
  quint64 generation_ = 0;
  std::shared_ptr<NetworkImageCache> cache_;
  QString playerStateKey_;
  bool playerTurn_ = false;  // this start has told the key its first word
  state::Container* container_ = nullptr;
  std::shared_ptr<void> alive_ = std::make_shared<char>(0);  // what its fetches' guards watch
};

}  // namespace vorlane
