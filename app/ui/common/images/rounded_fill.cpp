/*
 * Shows a rounded, optionally shaded and framed box as one textured scene graph node. The setters
 * each change a copy of the look and hand it to change(), which stores it and asks for a repaint
 * when it differs. updatePaintNode() then scales the lengths to pixels, gets the image from
 * imageOf() and lets placeBoxTexture() lay the texture over the item. textureLook_ and textureBox_
 * record what the present texture shows, so a repaint with the same look and size keeps it.
 */
#include "app/ui/common/images/rounded_fill.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>

#include "app/ui/common/images/kept_images.h"
#include "app/ui/common/images/rounded_cut.h"

namespace vorlane {

namespace rounded_fill {
namespace {

QImage drawFill(const RoundedFill::Look& look, QSize pixels) {
  QImage fill(pixels, QImage::Format_ARGB32_Premultiplied);
  const QColor top = look.topColor.isValid() ? look.topColor : look.color;
  if (top == look.color) {
    fill.fill(look.color);
  } else {
    fill.fill(Qt::transparent);
    QPainter p(&fill);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    QLinearGradient shade(QPointF(0, 0), QPointF(0, pixels.height()));
    shade.setColorAt(0, top);
    shade.setColorAt(std::clamp<qreal>(look.shadeEnd, 0, 1), look.color);
    shade.setColorAt(1, look.color);
    // The gradient spans the whole height, so the strips join without a seam: 150 lines are filled
    // as 64, 64 and 22.
    for (int y = 0; y < pixels.height(); y += kPaintStripLines)
      p.fillRect(QRect(0, y, pixels.width(), std::min(kPaintStripLines, pixels.height() - y)), shade);
  }
  return roundedCut(fill, pixels, QRectF(QPointF(0, 0), QSizeF(pixels)), look.radius, look.borderWidth,
                    look.borderColor);
}

}  // namespace
}  // namespace rounded_fill

RoundedFill::RoundedFill(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  // Scaled, the texture is filtered again.
  connect(this, &QQuickItem::scaleChanged, this, &QQuickItem::update);
}

void RoundedFill::change(Look next) {
  if (next == look_) return;
  look_ = next;
  update();
  emit lookChanged();
}

template <typename T>
void RoundedFill::set(T Look::*member, const T& value) {
  Look next = look_;
  next.*member = value;
  change(next);
}

void RoundedFill::setColor(const QColor& color) { set(&Look::color, color); }
void RoundedFill::setTopColor(const QColor& color) { set(&Look::topColor, color); }
void RoundedFill::setShadeEnd(qreal end) { set(&Look::shadeEnd, end); }
void RoundedFill::setRadius(qreal radius) { set(&Look::radius, radius); }
void RoundedFill::setBorderWidth(qreal width) { set(&Look::borderWidth, width); }
void RoundedFill::setBorderColor(const QColor& color) { set(&Look::borderColor, color); }

void RoundedFill::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  if (next.size() != previous.size()) update();
}

QImage RoundedFill::imageOf(const Look& look, QSize pixels) {
  // A grid shows a few looks over and over: its empty squares share one colour, its loading ones a
  // shade per background.
  struct Key {
    Look look;
    QSize pixels;
    bool operator==(const Key&) const = default;
  };
  // One store per thread, so callers on different threads need no lock.
  thread_local KeptImages<Key, 12> kept;
  return kept.imageFor({look, pixels}, [&] { return rounded_fill::drawFill(look, pixels); });
}

QSGNode* RoundedFill::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGImageNode*>(old);
  const bool clear = look_.color.alpha() == 0 && (!look_.topColor.isValid() || look_.topColor.alpha() == 0) &&
                     (look_.borderWidth <= 0 || look_.borderColor.alpha() == 0);
  if (clear || width() <= 0 || height() <= 0) {
    delete node;
    return nullptr;
  }
  const qreal dpr = window()->effectiveDevicePixelRatio();
  const QSizeF box(width(), height());
  // A side of 10.4 at a ratio of 1.5 gives 15.6, rounded to 16; the lower bound keeps a tiny box
  // from giving an empty image.
  const QSize pixels = (box * dpr).toSize().expandedTo(QSize(1, 1));
  if (!node) {
    node = window()->createImageNode();
    node->setOwnsTexture(true);
    // The empty size cannot equal `pixels`, so a new node is sure to get a texture below.
    textureBox_ = QSize();
  }
  if (textureBox_ != pixels || !(textureLook_ == look_)) {
    Look inPixels = look_;
    inPixels.radius *= dpr;
    inPixels.borderWidth *= dpr;
    node->setTexture(window()->createTextureFromImage(imageOf(inPixels, pixels)));
    textureBox_ = pixels;
    textureLook_ = look_;
  }
  placeBoxTexture(*node, *this, pixels, dpr);
  return node;
}

}  // namespace vorlane

#include "moc_rounded_fill.cpp"
