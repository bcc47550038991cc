/*
 * Paints a bordered circular track and a short glowing arc whose start follows value_. paint()
 * works from the bottom up: two border circles, the track over them, a blurred half-strength copy
 * of the arc, then the sharp arc. The glow is drawn and blurred in an image of its own, made anew
 * in each paint.
 */
#include "app/ui/common/progress/spinner_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/ui/common/view_models/property_setter.h"

namespace vorlane {
namespace spinner_painter {
namespace {

constexpr double kBorderWidth = 2;
constexpr double kHeadWidth = 3.5;
constexpr double kGlowSigma = 2;
// 54 degrees, 15 hundredths of the circle.
constexpr double kSweepDegrees = 0.3 * 180;

// Three box passes come close to a gaussian of the given sigma; premultiplied, so edges stay clean.
void blur(QImage& image, double sigma) {
  // A sigma of 2 gives sqrt(17) / 2, about 2.06, so a radius of 2 and a window of five pixels.
  const int radius = std::max(1, int(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2)));
  const int w = image.width(), h = image.height();
  std::vector<QRgb> line(std::max(w, h));
  auto pass = [&](bool horizontal) {
    const int outer = horizontal ? h : w, inner = horizontal ? w : h;
    for (int o = 0; o < outer; ++o) {
      auto at = [&](int i) -> QRgb& {
        return reinterpret_cast<QRgb*>(image.scanLine(horizontal ? o : i))[horizontal ? i : o];
      };
      // The pass overwrites the image as it goes, so it averages from a copy of the old line.
      for (int i = 0; i < inner; ++i) line[i] = at(i);
      for (int i = 0; i < inner; ++i) {
        int a = 0, r = 0, g = 0, b = 0, n = 0;
        for (int k = i - radius; k <= i + radius; ++k) {
          // Pixels past the border count as transparent and still add to n, so the glow fades out
          // there.
          const QRgb p = (k >= 0 && k < inner) ? line[k] : 0;
          a += qAlpha(p), r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
        }
        // Dividing all four sums by the same n keeps each colour at or below alpha, as the
        // premultiplied format requires.
        at(i) = qRgba(r / n, g / n, b / n, a / n);
      }
    }
  };
  for (int i = 0; i < 3; ++i) {
    pass(true);
    pass(false);
  }
}

}  // namespace
}  // namespace spinner_painter

SpinnerPainter::SpinnerPainter(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void SpinnerPainter::setValue(double v) { assignPaintedProperty(*this, value_, v, &SpinnerPainter::valueChanged); }

void SpinnerPainter::setColor(const QColor& v) {
  assignPaintedProperty(*this, color_, v, &SpinnerPainter::colorsChanged);
}

void SpinnerPainter::setTrackColor(const QColor& v) {
  assignPaintedProperty(*this, trackColor_, v, &SpinnerPainter::colorsChanged);
}

void SpinnerPainter::setBorderColor(const QColor& v) {
  assignPaintedProperty(*this, borderColor_, v, &SpinnerPainter::colorsChanged);
}

void SpinnerPainter::setStrokeWidth(double v) {
  assignPaintedProperty(*this, strokeWidth_, v, &SpinnerPainter::strokeWidthChanged);
}

void SpinnerPainter::paint(QPainter* painter) {
  const QPointF c(width() / 2, height() / 2);
  const double w = strokeWidth_;
  const double r = std::min(width(), height()) / 2 - w;
  if (r <= 0) return;
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setBrush(Qt::NoBrush);

  // The track covers the inner half of each border line, leaving a thin edge on both sides.
  painter->setPen(QPen(borderColor_, spinner_painter::kBorderWidth));
  // A box of 24 with stroke 1.5 has r 10.5, which puts the border lines at 9.75 and 11.25, the two
  // edges of the track.
  painter->drawEllipse(c, r - w / 2, r - w / 2);
  painter->drawEllipse(c, r + w / 2, r + w / 2);
  painter->setPen(QPen(trackColor_, w, Qt::SolidLine, Qt::RoundCap));
  painter->drawEllipse(c, r, r);

  // Clockwise on screen from value x 360 degrees past 12 o'clock; QPainter turns anticlockwise.
  const double startDegrees = 90 - value_ * 360;
  const QRectF square(c.x() - r, c.y() - r, 2 * r, 2 * r);
  QPainterPath arc;
  arc.arcMoveTo(square, startDegrees);
  arc.arcTo(square, startDegrees, -spinner_painter::kSweepDegrees);

  // The glow: the head at half strength, blurred in an image with room for the blur to spread.
  const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  // That is 6 units a side: at a ratio of 1, three passes of radius 2 carry colour 6 pixels
  // outwards.
  const int margin = int(std::ceil(3 * spinner_painter::kGlowSigma));
  QImage glow(QSize(int(std::ceil(width())) + 2 * margin, int(std::ceil(height())) + 2 * margin) * dpr,
              QImage::Format_ARGB32_Premultiplied);
  glow.setDevicePixelRatio(dpr);
  glow.fill(Qt::transparent);
  {
    // The scope ends this painter before blur() works on the raw pixels.
    QPainter g(&glow);
    g.setRenderHint(QPainter::Antialiasing);
    g.translate(margin, margin);
    QColor half = color_;
    half.setAlphaF(half.alphaF() * 0.5f);
    g.strokePath(arc, QPen(half, spinner_painter::kHeadWidth, Qt::SolidLine, Qt::RoundCap));
  }
  // blur() counts image pixels, so sigma grows with the pixel ratio.
  spinner_painter::blur(glow, spinner_painter::kGlowSigma * dpr);
  painter->drawImage(QPointF(-margin, -margin), glow);

  painter->strokePath(arc, QPen(color_, spinner_painter::kHeadWidth, Qt::SolidLine, Qt::RoundCap));
}

}  // namespace vorlane

#include "moc_spinner_painter.cpp"
