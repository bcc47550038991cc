/*
 * Formats video lengths and computes thumbnail decode sizes in stateless functions, with static
 * wrappers for QML that turn an unset side into 0.
 */
#include "app/ui/renders/render_kit.h"

#include <cmath>
#include <limits>

namespace vorlane {

namespace scenes {

QString formatTime(std::int64_t seconds) {
  // Floor division keeps both parts in 0..59 for negative inputs too.
  auto floorMod = [](std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; };
  // Minutes wrap at the hour: 3725 seconds is 62 minutes and 5 seconds, shown as 02:05.
  const std::int64_t minutes = floorMod(seconds / 60, 60);
  const std::int64_t secs = floorMod(seconds, 60);
  return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
}

DecodeSize thumbnailDecodeSize(int size, double pixelRatio, double aspectRatio) {
  DecodeSize d;
  if (std::isnan(aspectRatio)) return d;
  const double scaled = std::trunc(static_cast<double>(size) * pixelRatio);
  // Clamped before the cast, since converting a double beyond the range of int is undefined.
  const int px = scaled >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(scaled);
  // Size 100 at ratio 1.5 and aspect 0.5 gives width 150 and no height; an aspect of exactly 1
  // sets both.
  if (aspectRatio <= 1) d.width = px;
  if (aspectRatio >= 1) d.height = px;
  return d;
}
}  // namespace scenes

QString RenderKit::formatTime(qint64 seconds) { return scenes::formatTime(seconds); }
int RenderKit::decodeWidth(int size, double ratio, double aspect) {
  return scenes::thumbnailDecodeSize(size, ratio, aspect).width.value_or(0);
}
int RenderKit::decodeHeight(int size, double ratio, double aspect) {
  return scenes::thumbnailDecodeSize(size, ratio, aspect).height.value_or(0);
}

}  // namespace vorlane

#include "moc_render_kit.cpp"
