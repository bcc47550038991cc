#pragma once

// A box with rounded corners filled with one colour, or shaded down from another, and framed
// inside its edge: drawn once into an image per look and size (boxes that look alike share it),
// shown as a texture pixel for pixel.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QSize>

namespace vorlane {

class RoundedFill : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
  // The colour at the top edge, going over into `color` at `shadeEnd` of the height and staying
  // `color` below it (`color` itself when unset: a plain fill).
  Q_PROPERTY(QColor topColor READ topColor WRITE setTopColor NOTIFY lookChanged)
  Q_PROPERTY(qreal shadeEnd READ shadeEnd WRITE setShadeEnd NOTIFY lookChanged)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY lookChanged)
  // A frame inside the edge, along the corners (0 for none).
  Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY lookChanged)
  Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY lookChanged)

 public:
  explicit RoundedFill(QQuickItem* parent = nullptr);

  QColor color() const { return look_.color; }
  void setColor(const QColor& color);
  QColor topColor() const { return look_.topColor; }
  void setTopColor(const QColor& color);
  qreal shadeEnd() const { return look_.shadeEnd; }
  void setShadeEnd(qreal end);
  qreal radius() const { return look_.radius; }
  void setRadius(qreal radius);
  qreal borderWidth() const { return look_.borderWidth; }
  void setBorderWidth(qreal width);
  QColor borderColor() const { return look_.borderColor; }
  void setBorderColor(const QColor& color);

  struct Look {
    QColor color = Qt::transparent;
    QColor topColor;  // invalid: as `color`
    qreal shadeEnd = 1;
    qreal radius = 0;
    qreal borderWidth = 0;
    QColor borderColor = Qt::transparent;
    bool operator==(const Look&) const = default;
  };
  // The box's image at `pixels` (lengths of `look` in pixels), from the images drawn last when one
  // of them has the same look and size.
  static QImage imageOf(const Look& look, QSize pixels);

 signals:
  void lookChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& next, const QRectF& previous) override;

 private:
  void change(Look next);
  template <typename T>
  void set(T Look::*member, const T& value);

  Look look_;
  Look textureLook_;  // what the texture was drawn with, at textureBox_
  QSize textureBox_;
};

}  // namespace vorlane
