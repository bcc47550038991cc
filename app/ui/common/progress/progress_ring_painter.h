#pragma once

// The ring a card draws around an icon while a version builds: a full track and, from 12 o'clock
// clockwise, the share that is done. A turning ring turns by `turn`, painted in, not by `rotation`:
// its texture then lands pixel for pixel and is drawn unfiltered (a filtered texture is one more
// shader variant, which a software GL compiles for tens of milliseconds in the first frame). Given
// an opaque `fillColor` (the colour it sits on), it is drawn opaque: no blending, one variant less.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>

namespace vorlane {

class ProgressRingPainter : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
  Q_PROPERTY(QColor progressColor READ progressColor WRITE setProgressColor NOTIFY progressColorChanged)
  Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY trackColorChanged)
  Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
  // Whole turns clockwise: 0.25 starts the share that is done at 3 o'clock.
  Q_PROPERTY(double turn READ turn WRITE setTurn NOTIFY turnChanged)

 public:
  explicit ProgressRingPainter(QQuickItem* parent = nullptr);

  double progress() const { return progress_; }
  QColor progressColor() const { return progressColor_; }
  QColor trackColor() const { return trackColor_; }
  double strokeWidth() const { return strokeWidth_; }
  double turn() const { return turn_; }
  void setProgress(double v);
  void setProgressColor(const QColor& v);
  // Taken at the next paint: a new track colour alone does not repaint.
  void setTrackColor(const QColor& v);
  void setStrokeWidth(double v);
  void setTurn(double v);

  void paint(QPainter* painter) override;

 signals:
  void progressChanged();
  void progressColorChanged();
  void trackColorChanged();
  void strokeWidthChanged();
  void turnChanged();

 private:
  double progress_ = 0;
  QColor progressColor_;
  QColor trackColor_;
  double strokeWidth_ = 3;
  double turn_ = 0;
};

}  // namespace vorlane
