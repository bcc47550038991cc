/*
 * Draws a full circle for the track and over it an arc for the finished share, both worked out
 * from the item's present size in paint(). The setters hand the member and its change signal to
 * shared helpers, and paint() reads the members.
 */
#include "app/ui/common/progress/progress_ring_painter.h"

#include <QPainter>

#include <algorithm>

#include "app/ui/common/view_models/property_setter.h"

namespace vorlane {

ProgressRingPainter::ProgressRingPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setSmooth(false);
  // An opaque item is drawn without blending, so a see-through fill must switch this off again.
  connect(this, &QQuickPaintedItem::fillColorChanged, this, [this] { setOpaquePainting(fillColor().alpha() == 255); });
}

void ProgressRingPainter::setProgress(double v) {
  assignPaintedProperty(*this, progress_, v, &ProgressRingPainter::progressChanged);
}

void ProgressRingPainter::setProgressColor(const QColor& v) {
  assignPaintedProperty(*this, progressColor_, v, &ProgressRingPainter::progressColorChanged);
}

void ProgressRingPainter::setTrackColor(const QColor& v) {
  assignProperty(*this, trackColor_, v, &ProgressRingPainter::trackColorChanged);
}

void ProgressRingPainter::setStrokeWidth(double v) {
  assignPaintedProperty(*this, strokeWidth_, v, &ProgressRingPainter::strokeWidthChanged);
}

void ProgressRingPainter::setTurn(double v) {
  assignPaintedProperty(*this, turn_, v, &ProgressRingPainter::turnChanged);
}

void ProgressRingPainter::paint(QPainter* painter) {
  const double w = width(), h = height();
  // The stroke's outer edge touches the box.
  const double side = std::min(w, h) - strokeWidth_;
  // A stroke as wide as the box leaves no circle: a side of 40 with stroke 3 leaves 37.
  if (side <= 0) return;
  const QRectF square(w / 2 - side / 2, h / 2 - side / 2, side, side);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setBrush(Qt::NoBrush);
  painter->setPen(QPen(trackColor_, strokeWidth_, Qt::SolidLine, Qt::FlatCap));
  painter->drawEllipse(square);
  // QPainter counts sixteenths of a degree, anticlockwise from 3 o'clock.
  const int span = -qRound(std::clamp(progress_, 0.0, 1.0) * 360 * 16);
  // A progress of 0.25 gives -1440, a quarter clockwise.
  if (span == 0) return;
  painter->setPen(QPen(progressColor_, strokeWidth_, Qt::SolidLine, Qt::FlatCap));
  // A turn of 0.5 starts at -90 degrees, 6 o'clock.
  painter->drawArc(square, qRound((90 - turn_ * 360) * 16), span);
}

}  // namespace vorlane

#include "moc_progress_ring_painter.cpp"
