#include "app/ui/common/images/path_icon.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

#include "app/ui/common/images/kept_images.h"
#include "app/ui/common/images/rounded_cut.h"
#include "app/ui/common/images/svg_drawing.h"

namespace vorlane {

namespace path_icon {
namespace {

constexpr qreal kGrid = 24;

QSize pixelsOf(qreal size, qreal dpr) {
  // A hair under a whole pixel is that pixel, not one more.
  const int side = static_cast<int>(std::ceil(size * dpr - 1e-6));
  return QSize(side, side).expandedTo(QSize(1, 1));
}

QImage drawIcon(const PathIcon::Look& look, qreal dpr) {
  QImage image(pixelsOf(look.size, dpr), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const SvgDraw draw = svgDraw();
  if (!draw) return image;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = look.size * dpr;
  const QByteArray document =
      QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="%1"/></svg>)")
          .arg(look.path.toHtmlEscaped())  // the path stays inside its attribute
          .toUtf8();
  if (!draw(document, p, QRectF(0, 0, side, side))) return image;
  // The path's coverage, in the icon's colour.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(image.rect(), look.color);
  return image;
}

}  // namespace
}  // namespace path_icon

PathIcon::PathIcon(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  setImplicitSize(look_.size, look_.size);
  // Scaled, the texture is filtered again.
  connect(this, &QQuickItem::scaleChanged, this, &QQuickItem::update);
}

void PathIcon::setPath(const QString& path) {
  if (path == look_.path) return;
  look_.path = path;
  update();
  emit pathChanged();
}

void PathIcon::setColor(const QColor& color) {
  if (color == look_.color) return;
  look_.color = color;
  update();
  emit colorChanged();
}

void PathIcon::setSize(qreal size) {
  if (size == look_.size) return;
  look_.size = size;
  setImplicitSize(size, size);
  update();
  emit sizeChanged();
}

void PathIcon::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemDevicePixelRatioHasChanged) update();
}

QImage PathIcon::imageOf(const Look& look, qreal dpr) {
  // A screen shows a few icons over and over: a grid's cards each show the same hammer or cube.
  struct Key {
    Look look;
    qreal dpr;
    bool operator==(const Key&) const = default;
  };
  thread_local KeptImages<Key, 32> kept;
  return kept.imageFor({look, dpr}, [&] { return path_icon::drawIcon(look, dpr); });
}

QSGNode* PathIcon::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGImageNode*>(old);
  if (look_.path.isEmpty() || look_.color.alpha() == 0 || look_.size <= 0) {
    delete node;
    return nullptr;
  }
  const qreal dpr = window()->effectiveDevicePixelRatio();
  if (!node) {
    node = window()->createImageNode();
    node->setOwnsTexture(true);
    textureDpr_ = 0;
  }
  if (textureDpr_ != dpr || !(textureLook_ == look_)) {
    node->setTexture(window()->createTextureFromImage(imageOf(look_, dpr)));
    textureLook_ = look_;
    textureDpr_ = dpr;
  }
  // The texture's pixels map one to one onto the screen's: its box is a whole number of pixels,
  // the path inside it at the icon's size.
  const QSizeF pixels = path_icon::pixelsOf(look_.size, dpr);
  const QSizeF box = pixels / dpr;
  node->setFiltering(drawnUnscaled(*this, box) ? QSGTexture::Nearest : QSGTexture::Linear);
  node->setSourceRect(QRectF(QPointF(0, 0), pixels));
  node->setRect(QRectF(QPointF(0, 0), box));
  return node;
}

}  // namespace vorlane

#include "moc_path_icon.cpp"
