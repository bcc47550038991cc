/*
 * Converts between a value in the range, its 0 to 1 fraction and pixels along the width. A drag
 * runs from dragStart() through dragUpdate() to dragEnd(), gathering travel in dragValue_, which
 * discretize() snaps before report() turns it into a value. Only setValue() changes value_, so the
 * thumb stays put until the owner sets the reported value.
 */
#include "app/ui/common/controls/stepped_slider.h"

#include <algorithm>
#include <cmath>

#include "app/ui/common/view_models/property_setter.h"

namespace vorlane {

void SteppedSlider::setMin(double v) { assignProperty(*this, min_, v, &SteppedSlider::geometryChanged); }

void SteppedSlider::setMax(double v) { assignProperty(*this, max_, v, &SteppedSlider::geometryChanged); }

void SteppedSlider::setValue(double v) { assignProperty(*this, value_, v, &SteppedSlider::geometryChanged); }

void SteppedSlider::setDivisions(int v) {
  assignProperty(*this, divisions_, std::max(1, v), &SteppedSlider::geometryChanged);
}

void SteppedSlider::setWidth(double v) { assignProperty(*this, width_, v, &SteppedSlider::geometryChanged); }

double SteppedSlider::fraction() const {
  // The caller keeps max above min; a collapsed range sits at the start instead of dividing by 0.
  if (!(max_ > min_)) return 0;
  return (value_ - min_) / (max_ - min_);
}

double SteppedSlider::thumbCenter() const {
  const double inset = kTrackPadding + kThumbRadius;
  // With the width at 176 the inset is 22, so a fraction of 0.5 gives 22 + 0.5 * 132 = 88.
  return inset + fraction() * (width_ - 2 * inset);
}

// The floor keeps dragUpdate() from dividing by zero or a negative length on a narrow slider.
double SteppedSlider::extent() const { return std::max(kTrackPadding, width_ - 2 * (kTrackPadding + kThumbRadius)); }

double SteppedSlider::discretize(double dragValue, int divisions) {
  const int d = std::max(1, divisions);
  // With 4 divisions, 0.3 becomes round(1.2) / 4 = 0.25.
  return std::round(std::clamp(dragValue, 0.0, 1.0) * d) / d;
}

bool SteppedSlider::hits(double x) const { return std::abs(x - thumbCenter()) < kHitHalfWidth; }

void SteppedSlider::dragStart() {
  dragValue_ = fraction();
  report(discretize(dragValue_, divisions_));
}

void SteppedSlider::dragUpdate(double dx) {
  // The unsnapped sum is kept, so that moves too small for a step still add up.
  dragValue_ += dx / extent();
  report(discretize(dragValue_, divisions_));
}

void SteppedSlider::dragEnd() { dragValue_ = 0; }

void SteppedSlider::increase() { report(stepped(+1)); }

void SteppedSlider::decrease() { report(stepped(-1)); }

double SteppedSlider::stepped(int direction) const {
  // Steps from the committed fraction without snapping it: 0.3 with 4 divisions goes to 0.55.
  return std::clamp(fraction() + direction * 1.0 / divisions_, 0.0, 1.0);
}

void SteppedSlider::report(double f) {
  const double next = min_ + f * (max_ - min_);
  // Compared with the committed value, so an uncommitted step is reported again on each update.
  if (next != value_) emit changed(next);
}

QString SteppedSlider::percentText(double fraction) {
  return QString::number(std::lround(fraction * 100)) + QStringLiteral("%");
}

}  // namespace vorlane

#include "moc_stepped_slider.cpp"
