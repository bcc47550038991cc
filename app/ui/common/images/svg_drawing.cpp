/*
 * Looks up the SVG drawing entry on the first call and keeps the result, null included, for later
 * calls.
 */
#include "app/ui/common/images/svg_drawing.h"

#include "app/utils/library_on_first_use.h"

namespace vorlane {

SvgDraw svgDraw() {
  static const auto draw = LibraryOnFirstUse::entryBesideThisCode<SvgDraw>(QStringLiteral("libvorlane_svg_drawing.so"),
                                                                           "the SVG drawing", kSvgDraw);
  return draw;
}

}  // namespace vorlane
