// A rounded fill's image matches the box drawn whole with a painter, one image serves every box of
// one look and size, and a texture counts as drawn pixel for pixel only when nothing scales it.
#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickItem>

#include <algorithm>
#include <cstdlib>

#include "app/ui/common/images/rounded_cut.h"
#include "app/ui/common/images/rounded_fill.h"

using namespace vorlane;

namespace {

QImage fillDrawnWhole(const RoundedFill::Look& look, QSize pixels) {
  QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF all(QPointF(0, 0), QSizeF(pixels));
  QPainterPath outline;
  outline.addRoundedRect(all, look.radius, look.radius);
  QLinearGradient shade(QPointF(0, 0), QPointF(0, pixels.height()));
  shade.setColorAt(0, look.topColor.isValid() ? look.topColor : look.color);
  shade.setColorAt(look.shadeEnd, look.color);
  shade.setColorAt(1, look.color);
  p.fillPath(outline, shade);
  if (look.borderWidth > 0) {
    const qreal inner = std::max<qreal>(0, look.radius - look.borderWidth);
    QPainterPath ring = outline;
    const qreal w = look.borderWidth;
    ring.addRoundedRect(all.adjusted(w, w, -w, -w), inner, inner);
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, look.borderColor);
  }
  return out;
}

int mostChannelDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  }
  return most;
}

RoundedFill::Look lookOf(QColor color, QColor top, qreal radius, qreal width, QColor frame) {
  RoundedFill::Look look;
  look.color = color;
  look.topColor = top;
  look.shadeEnd = 0.8;
  look.radius = radius;
  look.borderWidth = width;
  look.borderColor = frame;
  return look;
}

TEST(RoundedFill, ImageMatchesTheBoxDrawnWhole) {
  const QColor surface(0x1c, 0x1d, 0x21), brown(0x3a, 0x2e, 0x1c);
  const QColor faint = QColor::fromRgbF(1, 1, 1, 0.1f), stronger = QColor::fromRgbF(1, 1, 1, 0.3f);
  struct Case {
    const char* name;
    RoundedFill::Look look;
    QSize pixels;
  };
  const Case cases[] = {
      {"an empty square", lookOf(surface, surface, 8, 1, faint), {192, 192}},
      {"a square shaded while its picture loads", lookOf(brown, brown.darker(111), 8, 1, stronger), {192, 192}},
      {"the shade without its frame", lookOf(brown, brown.darker(111), 8, 0, stronger), {208, 208}},
      {"a see-through colour", lookOf(QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f), QColor(), 8, 1, faint), {100, 60}},
      {"square corners", lookOf(surface, QColor(), 0, 2, stronger), {50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = RoundedFill::imageOf(c.look, c.pixels);
    ASSERT_EQ(image.size(), c.pixels);
    EXPECT_LE(mostChannelDifference(image, fillDrawnWhole(c.look, c.pixels)), 2);
  }
}

TEST(RoundedFill, BoxesOfOneLookAndSizeShareOneImage) {
  const RoundedFill::Look look = lookOf(QColor(0x1c, 0x1d, 0x21), QColor(), 8, 1, QColor::fromRgbF(1, 1, 1, 0.1f));
  const QImage first = RoundedFill::imageOf(look, {192, 192});
  EXPECT_EQ(RoundedFill::imageOf(look, {192, 192}).cacheKey(), first.cacheKey());
  // Any difference of look or size is an image of its own, never the one kept for another box.
  RoundedFill::Look framed = look;
  framed.borderColor = QColor::fromRgbF(1, 1, 1, 0.3f);
  RoundedFill::Look shaded = look;
  shaded.topColor = Qt::black;
  for (const auto& [other, pixels] :
       {std::pair{framed, QSize(192, 192)}, std::pair{shaded, QSize(192, 192)}, std::pair{look, QSize(208, 208)}}) {
    const QImage image = RoundedFill::imageOf(other, pixels);
    EXPECT_NE(image.cacheKey(), first.cacheKey());
    EXPECT_EQ(image.size(), pixels);
    EXPECT_LE(mostChannelDifference(image, fillDrawnWhole(other, pixels)), 2);
  }
}

TEST(RoundedFill, PixelForPixelOnlyWhenNothingScalesTheTexture) {
  QQuickItem root;
  QQuickItem box(&root);
  box.setSize({192, 192});
  box.setPosition({22.4, 10});
  EXPECT_TRUE(drawnPixelForPixel(box, {192, 192}, 1));
  EXPECT_TRUE(drawnPixelForPixel(box, {384, 384}, 2));
  EXPECT_FALSE(drawnPixelForPixel(box, {191, 192}, 1));
  box.setScale(1.5);
  EXPECT_FALSE(drawnPixelForPixel(box, {192, 192}, 1));
  box.setScale(1);
  root.setScale(0.5);
  EXPECT_FALSE(drawnPixelForPixel(box, {192, 192}, 1));
}

}  // namespace
