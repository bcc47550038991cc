#pragma once

// Qt SVG's drawing lives in an object of its own beside the application
// (libvorlane_svg_drawing.so), opened by the first icon drawn: the landing draws none, and a start
// maps Qt SVG no more. Not Qt's SVG image plugin: the signed-out program loads no image plugin.

#include <QByteArray>
#include <QRectF>

class QPainter;

namespace vorlane {

// Draws an SVG document into `bounds`; false when the document is not valid SVG.
using SvgDraw = bool (*)(const QByteArray& document, QPainter& painter, const QRectF& bounds);
inline constexpr const char* kSvgDraw = "vorlane_svg_draw";

// The object's drawing; null, with the reason said once on stderr, when it cannot be opened.
SvgDraw svgDraw();

}  // namespace vorlane
