// An image cut to a rounded, framed box matches the same cut drawn whole with a painter (clipped to
// the outline, the ring filled over it), for boxes whose masks are kept and reused and for those
// drawn afresh.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>

#include "app/ui/common/images/rounded_cut.h"

using namespace vorlane;

namespace {

// Every pixel different from its neighbours, so that a mask laid at the wrong place shows.
QImage patterned(QSize size, bool withAlpha) {
  QImage image(size, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const int alpha = withAlpha ? (x * 255 / std::max(1, size.width() - 1)) : 255;
      image.setPixel(x, y, qRgba((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y) % 256, alpha));
    }
  }
  return image;
}

QImage drawnWhole(const QImage& image, QSize pixels, const QRectF& crop, qreal radius, qreal width, QColor color) {
  QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF all(QPointF(0, 0), QSizeF(pixels));
  const qreal r = std::min<qreal>(radius, std::min(pixels.width(), pixels.height()) / 2.0);
  QPainterPath outline;
  outline.addRoundedRect(all, r, r);
  if (r > 0) p.setClipPath(outline);
  p.drawImage(all, image, crop);
  if (width > 0 && color.alpha() > 0) {
    p.setClipping(false);
    const qreal w = std::min<qreal>(width, std::min(all.width(), all.height()) / 2.0);
    const qreal inner = std::max<qreal>(0, r - w);
    QPainterPath ring = outline;
    ring.addRoundedRect(all.adjusted(w, w, -w, -w), inner, inner);
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, color);
  }
  return out;
}

// The largest difference of any channel of any pixel, and where it is.
struct Difference {
  int most = 0;
  QPoint at;
};
Difference differenceOf(const QImage& a, const QImage& b) {
  Difference d;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      if (most > d.most) d = {most, QPoint(x, y)};
    }
  }
  return d;
}

struct CutCase {
  const char* name;
  QSize imageSize;
  bool withAlpha;
  QSize pixels;
  QRectF crop;
  qreal radius;
  qreal width;
  QColor color;
};

TEST(RoundedCut, MatchesTheCutDrawnWhole) {
  const QColor faint = QColor::fromRgbF(1, 1, 1, 0.1f);
  const QColor stronger = QColor::fromRgbF(1, 1, 1, 0.3f);
  const CutCase cases[] = {
      {"scaled down into a grid card", {216, 216}, false, {192, 192}, {0, 0, 216, 216}, 8, 1, faint},
      {"the same box again", {216, 216}, false, {192, 192}, {0, 0, 216, 216}, 8, 1, faint},
      {"its own size", {208, 208}, false, {208, 208}, {0, 0, 208, 208}, 8, 1, faint},
      {"its own size in another frame colour", {208, 208}, false, {208, 208}, {0, 0, 208, 208}, 8, 1, stronger},
      {"another radius on the same box", {208, 208}, false, {208, 208}, {0, 0, 208, 208}, 3, 1, stronger},
      {"a wide picture covering a square", {200, 100}, false, {60, 60}, {50, 0, 100, 100}, 12, 2.5, stronger},
      {"a box taller than wide", {90, 300}, false, {90, 240}, {0, 30, 90, 240}, 10, 1, faint},
      {"no frame", {216, 216}, false, {192, 192}, {0, 0, 216, 216}, 8, 0, faint},
      {"a clear frame", {216, 216}, false, {192, 192}, {0, 0, 216, 216}, 8, 1, Qt::transparent},
      {"square corners with a frame", {216, 216}, false, {216, 216}, {0, 0, 216, 216}, 0, 2, stronger},
      {"a picture with transparency", {128, 128}, true, {128, 128}, {0, 0, 128, 128}, 8, 1, stronger},
      {"a circle", {40, 40}, false, {40, 40}, {0, 0, 40, 40}, 20, 0, faint},
      {"a large circle", {600, 600}, false, {600, 600}, {0, 0, 600, 600}, 300, 1, faint},
      {"a box smaller than its corners", {3, 3}, false, {3, 3}, {0, 0, 3, 3}, 8, 1, stronger},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = patterned(c.imageSize, c.withAlpha);
    const QImage cut = roundedCut(image, c.pixels, c.crop, c.radius, c.width, c.color);
    ASSERT_EQ(cut.size(), c.pixels);
    const Difference d = differenceOf(cut, drawnWhole(image, c.pixels, c.crop, c.radius, c.width, c.color));
    // A channel step or two is the smoothing's rounding; a mask out of place differs by far more.
    EXPECT_LE(d.most, 2) << "at " << d.at.x() << "," << d.at.y();
  }
}

}  // namespace
