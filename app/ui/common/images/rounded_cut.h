#pragma once

// An image cut to a box with rounded corners and a frame drawn over its edge, as an image view
// makes its texture once per image and box.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class QQuickItem;
class QSGImageNode;

namespace vorlane {

// The height of the strips a painter fills one after another on its own thread: a painter hands
// each fill of 96 lines or more to the global thread pool and waits for it, which on a busy machine
// costs more than the fill.
inline constexpr int kPaintStripLines = 64;

// The part `crop` of `image` drawn at `pixels`, its corners rounded by `radius` and a frame
// `frameWidth` wide in `frameColor` over its edge (lengths in pixels; a width of 0 or a clear
// colour draws no frame). The outline and the frame are drawn once per box and kept, and only the
// pixels along the edge are touched per image: a painter filling the frame or clipping to the
// outline hands each fill taller than some 96 lines to the global thread pool and waits for it.
QImage roundedCut(const QImage& image, QSize pixels, const QRectF& crop, qreal radius, qreal frameWidth,
                  const QColor& frameColor);

// Whether a texture of `pixels` filling `item` lands pixel for pixel on the screen (the item
// unscaled, its texture at the window's pixel ratio). Drawn so and unfiltered, the software
// renderer blends it straight onto the frame on the calling thread; filtered, it takes the
// transforming path, which hands each draw taller than some 96 lines to the thread pool and waits.
bool drawnPixelForPixel(const QQuickItem& item, QSize pixels, qreal dpr);

// Whether `box` (from the item's top left) reaches the screen at its own size: neither the item
// nor any item it lies in scales or turns it.
bool drawnUnscaled(const QQuickItem& item, QSizeF box);

// Lays a texture of `pixels`, cut for the box of `item`, over the whole item: unfiltered when it
// lands pixel for pixel.
void placeBoxTexture(QSGImageNode& node, const QQuickItem& item, QSize pixels, qreal dpr);

}  // namespace vorlane
