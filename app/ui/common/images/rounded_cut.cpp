#include "app/ui/common/images/rounded_cut.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickItem>
#include <QSGImageNode>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace vorlane {

namespace {

// x * a / 255 for each of a premultiplied pixel's four channels, rounded as Qt's blending does.
inline QRgb byteMul(QRgb x, uint a) {
  uint t = (x & 0xff00ff) * a;
  t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
  t &= 0xff00ff;
  x = ((x >> 8) & 0xff00ff) * a;
  x = x + ((x >> 8) & 0xff00ff) + 0x800080;
  x &= 0xff00ff00;
  return x | t;
}

// One strip along the box's edge: the outline's coverage (in alpha) and the frame's premultiplied
// colour there. Outside the strips the outline covers all and the frame is absent.
struct EdgeStrip {
  QRect rect;
  QImage cover;
  QImage frame;
};

struct EdgeMasks {
  QSize size;
  qreal radius = 0;
  qreal width = 0;
  QRgb color = 0;
  std::vector<EdgeStrip> strips;
};

EdgeMasks drawEdgeMasks(QSize size, qreal radius, qreal width, QRgb color) {
  EdgeMasks masks{size, radius, width, color, {}};
  const QRectF all(QPointF(0, 0), QSizeF(size));
  QPainterPath outline;
  outline.addRoundedRect(all, radius, radius);
  QImage cover(size, QImage::Format_ARGB32_Premultiplied);
  QImage frame(size, QImage::Format_ARGB32_Premultiplied);
  cover.fill(Qt::transparent);
  frame.fill(Qt::transparent);
  {
    QPainter p(&cover);
    p.setRenderHint(QPainter::Antialiasing);
    if (radius > 0) p.fillPath(outline, Qt::white);
    else p.fillRect(all, Qt::white);
  }
  if (width > 0 && qAlpha(color) > 0) {
    // The ring between the outline and the same outline moved in by the width, as a bordered
    // rounded rectangle draws it: straight sides on whole pixels, smooth corners.
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inner = std::max<qreal>(0, radius - width);
    QPainterPath ring = outline;
    ring.addRoundedRect(all.adjusted(width, width, -width, -width), inner, inner);
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, QColor::fromRgba(color));
  }
  // Past the corners and the frame's width, and a pixel more for the smoothing, nothing changes.
  const int band = static_cast<int>(std::ceil(std::max(radius, width))) + 1;
  std::vector<QRect> rects;
  if (2 * band >= size.width() || 2 * band >= size.height()) {
    rects.push_back(QRect(QPoint(0, 0), size));
  } else {
    rects = {QRect(0, 0, size.width(), band), QRect(0, size.height() - band, size.width(), band),
             QRect(0, band, band, size.height() - 2 * band),
             QRect(size.width() - band, band, band, size.height() - 2 * band)};
  }
  for (const QRect& r : rects) masks.strips.push_back({r, cover.copy(r), frame.copy(r)});
  return masks;
}

std::size_t bytesOf(const EdgeMasks& masks) {
  std::size_t n = 0;
  for (const EdgeStrip& s : masks.strips) n += static_cast<std::size_t>(s.cover.sizeInBytes() + s.frame.sizeInBytes());
  return n;
}

// The masks of the boxes cut last, per thread: a scene graph may render on a thread of its own.
const EdgeMasks& edgeMasksFor(QSize size, qreal radius, qreal width, QRgb color, EdgeMasks& scratch) {
  constexpr std::size_t kBoxesKept = 8;
  constexpr std::size_t kMostBytesKept = 256 * 1024;
  thread_local std::deque<EdgeMasks> kept;
  for (const EdgeMasks& m : kept) {
    if (m.size == size && m.radius == radius && m.width == width && m.color == color) return m;
  }
  scratch = drawEdgeMasks(size, radius, width, color);
  // A large box cut round all over (a big circle) costs as much to keep as to draw again.
  if (bytesOf(scratch) > kMostBytesKept) return scratch;
  if (kept.size() >= kBoxesKept) kept.pop_back();
  kept.push_front(std::move(scratch));
  return kept.front();
}

}  // namespace

QImage roundedCut(const QImage& image, QSize pixels, const QRectF& crop, qreal radius, qreal frameWidth,
                  const QColor& frameColor) {
  pixels = pixels.expandedTo(QSize(1, 1));
  QImage out;
  const QRect whole = crop.toRect();
  if (QRectF(whole) == crop && whole.size() == pixels) {
    out = image.copy(whole).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  } else {
    out = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int y = 0; y < pixels.height(); y += kPaintStripLines) {
      p.setClipRect(QRect(0, y, pixels.width(), std::min(kPaintStripLines, pixels.height() - y)));
      p.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image, crop);
    }
  }
  if (out.isNull()) return out;
  const qreal shortest = std::min(pixels.width(), pixels.height()) / 2.0;
  const qreal r = std::clamp<qreal>(radius, 0, shortest);
  const qreal w = frameColor.alpha() > 0 ? std::clamp<qreal>(frameWidth, 0, shortest) : 0;
  EdgeMasks scratch;
  const EdgeMasks& masks = edgeMasksFor(pixels, r, w, w > 0 ? frameColor.rgba() : 0, scratch);
  for (const EdgeStrip& strip : masks.strips) {
    for (int y = 0; y < strip.rect.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(out.scanLine(strip.rect.y() + y)) + strip.rect.x();
      const auto* cover = reinterpret_cast<const QRgb*>(strip.cover.constScanLine(y));
      const auto* frame = reinterpret_cast<const QRgb*>(strip.frame.constScanLine(y));
      for (int x = 0; x < strip.rect.width(); ++x) {
        QRgb d = line[x];
        if (const uint a = qAlpha(cover[x]); a != 255) d = byteMul(d, a);
        if (const QRgb f = frame[x]) d = f + byteMul(d, 255 - qAlpha(f));
        line[x] = d;
      }
    }
  }
  return out;
}

bool drawnPixelForPixel(const QQuickItem& item, QSize pixels, qreal dpr) {
  const QSizeF box(item.width(), item.height());
  if (QSizeF(pixels) != box * dpr) return false;
  return drawnUnscaled(item, box);
}

bool drawnUnscaled(const QQuickItem& item, QSizeF box) {
  if (item.scale() != 1) return false;
  return item.mapRectToScene(QRectF(QPointF(0, 0), box)).size() == box;
}

void placeBoxTexture(QSGImageNode& node, const QQuickItem& item, QSize pixels, qreal dpr) {
  node.setFiltering(drawnPixelForPixel(item, pixels, dpr) ? QSGTexture::Nearest : QSGTexture::Linear);
  node.setSourceRect(QRectF(QPointF(0, 0), QSizeF(pixels)));
  node.setRect(QRectF(QPointF(0, 0), QSizeF(item.width(), item.height())));
}

}  // namespace vorlane
