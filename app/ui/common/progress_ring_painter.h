#pragma once

// The ring a card draws around an icon while a version builds: a full track and, from 12 o'clock
// clockwise, the share that is done.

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

 public:
  explicit ProgressRingPainter(QQuickItem* parent = nullptr);

  double progress() const { return progress_; }
  QColor progressColor() const { return progressColor_; }
  QColor trackColor() const { return trackColor_; }
  double strokeWidth() const { return strokeWidth_; }
  void setProgress(double v);
  void setProgressColor(const QColor& v);
  // Taken at the next paint: a new track colour alone does not repaint.
  void setTrackColor(const QColor& v);
  void setStrokeWidth(double v);

  void paint(QPainter* painter) override;

 signals:
  void progressChanged();
  void progressColorChanged();
  void trackColorChanged();
  void strokeWidthChanged();

 private:
  double progress_ = 0;
  QColor progressColor_;
  QColor trackColor_;
  double strokeWidth_ = 3;
};

}  // namespace vorlane
