#pragma once

// The input and geometry of the stepped slider: where the thumb sits for the committed value, which
// presses reach it, and which step a drag lands on. Only a step that differs from the committed
// value is reported; the owner commits it by setting the value back.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace vorlane {

class SteppedSlider : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double min READ min WRITE setMin NOTIFY geometryChanged)
  Q_PROPERTY(double max READ max WRITE setMax NOTIFY geometryChanged)
  Q_PROPERTY(double value READ value WRITE setValue NOTIFY geometryChanged)
  Q_PROPERTY(int divisions READ divisions WRITE setDivisions NOTIFY geometryChanged)
  Q_PROPERTY(double width READ width WRITE setWidth NOTIFY geometryChanged)
  Q_PROPERTY(double fraction READ fraction NOTIFY geometryChanged)
  Q_PROPERTY(double thumbCenter READ thumbCenter NOTIFY geometryChanged)
  Q_PROPERTY(double extent READ extent NOTIFY geometryChanged)
  Q_PROPERTY(QString valueText READ valueText NOTIFY geometryChanged)
  Q_PROPERTY(QString increasedValueText READ increasedValueText NOTIFY geometryChanged)
  Q_PROPERTY(QString decreasedValueText READ decreasedValueText NOTIFY geometryChanged)

 public:
  static constexpr double kPreferredWidth = 176;
  static constexpr double kPreferredHeight = 44;
  static constexpr double kTrackPadding = 8;
  static constexpr double kThumbRadius = 14;
  static constexpr double kHitHalfWidth = 22;
  static constexpr double kTrackThickness = 4;

  explicit SteppedSlider(QObject* parent = nullptr) : QObject(parent) {}

  double min() const { return min_; }
  double max() const { return max_; }
  double value() const { return value_; }
  int divisions() const { return divisions_; }
  double width() const { return width_; }
  void setMin(double v);
  void setMax(double v);
  void setValue(double v);
  void setDivisions(int v);
  void setWidth(double v);

  // The committed value as a share of the range, 0 to 1.
  double fraction() const;
  // From the track end plus the thumb radius to the other, linear in the committed value.
  double thumbCenter() const;
  // Pixels of pointer travel that move the drag value by 1.
  double extent() const;
  QString valueText() const { return percentText(fraction()); }
  QString increasedValueText() const { return percentText(stepped(+1)); }
  QString decreasedValueText() const { return percentText(stepped(-1)); }

  // Round the clamped drag value to a step; halves go away from zero.
  static double discretize(double dragValue, int divisions);

  // Only presses within the hit width of the thumb start a drag: there is no tap-to-jump.
  Q_INVOKABLE bool hits(double x) const;
  Q_INVOKABLE void dragStart();
  Q_INVOKABLE void dragUpdate(double dx);
  Q_INVOKABLE void dragEnd();
  Q_INVOKABLE void increase();
  Q_INVOKABLE void decrease();

  double dragValue() const { return dragValue_; }

 signals:
  void geometryChanged();
  // A value other than the committed one.
  void changed(double value);

 private:
  double stepped(int direction) const;
  void report(double fraction);
  static QString percentText(double fraction);

  double min_ = 0;
  double max_ = 1;
  double value_ = 0;
  int divisions_ = 1;
  double width_ = kPreferredWidth;
  double dragValue_ = 0;  // unclamped: an overshoot must be walked back before the step changes
};

}  // namespace vorlane
