// The SVG drawing object (app/ui/common/images/svg_drawing.h).

#include <QSvgRenderer>

#include <type_traits>

#include "app/ui/common/images/svg_drawing.h"

extern "C" __attribute__((visibility("default"))) bool vorlane_svg_draw(const QByteArray& document, QPainter& painter,
                                                                        const QRectF& bounds) {
  // The document is parsed anew on each call.
  QSvgRenderer svg(document);
  // A document that cannot be read returns false before anything is painted, so the caller can
  // still draw something else in its place.
  if (!svg.isValid()) return false;
  svg.render(&painter, bounds);
  return true;
}

static_assert(std::is_same_v<decltype(&vorlane_svg_draw), vorlane::SvgDraw>);
