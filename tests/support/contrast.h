#pragma once

// How far what is drawn stands out from what lies behind it, measured in a screenshot: the
// landing page's indicator test and the check over every screenshot measure the same way.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace vorlane::fakes {

// Relative luminance and contrast ratio as accessibility guidelines define them.
inline double luminance(const QColor& c) {
  auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
inline double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The share of the pixels in box that stand out from background by at least minContrast.
inline double shareStandingOut(const QImage& image, const QRect& box, const QColor& background, double minContrast) {
  const QRect r = box & image.rect();
  if (r.isEmpty()) return 0;
  int count = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (contrast(image.pixelColor(x, y), background) >= minContrast) ++count;
  return double(count) / (r.width() * r.height());
}

// What lies behind the box: the commonest colour of the band `margin` pixels wide around it (its
// own commonest colour where the band leaves the image). Text and icons cover less of that band
// than of their own box.
inline QColor backgroundAround(const QImage& image, const QRect& box, int margin = 2) {
  QHash<QRgb, int> counts;
  const QRect inner = box & image.rect();
  const QRect outer = box.adjusted(-margin, -margin, margin, margin) & image.rect();
  for (int y = outer.top(); y <= outer.bottom(); ++y)
    for (int x = outer.left(); x <= outer.right(); ++x)
      if (!inner.contains(x, y)) ++counts[image.pixel(x, y)];
  if (counts.isEmpty())
    for (int y = inner.top(); y <= inner.bottom(); ++y)
      for (int x = inner.left(); x <= inner.right(); ++x) ++counts[image.pixel(x, y)];
  QRgb best = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most || (it.value() == most && it.key() < best)) best = it.key(), most = it.value();
  return QColor::fromRgb(best);
}

}  // namespace vorlane::fakes
