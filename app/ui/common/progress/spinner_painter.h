#pragma once

// The glowing head that runs round the jobs indicator: a bordered track and a short arc with a
// soft glow, starting at 12 o'clock for value 0 and going once round clockwise as value reaches 1.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

namespace vorlane {

class SpinnerPainter : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorsChanged)
  Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY colorsChanged)
  Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY colorsChanged)
  Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)

 public:
  explicit SpinnerPainter(QQuickItem* parent = nullptr);

  double value() const { return value_; }
  QColor color() const { return color_; }
  QColor trackColor() const { return trackColor_; }
  QColor borderColor() const { return borderColor_; }
  double strokeWidth() const { return strokeWidth_; }
  void setValue(double v);
  void setColor(const QColor& v);
  void setTrackColor(const QColor& v);
  void setBorderColor(const QColor& v);
  void setStrokeWidth(double v);

  void paint(QPainter* painter) override;

 signals:
  void valueChanged();
  void colorsChanged();
  void strokeWidthChanged();

 private:
  double value_ = 0;
  QColor color_;
  QColor trackColor_;
  QColor borderColor_;
  double strokeWidth_ = 1.5;
};

}  // namespace vorlane
