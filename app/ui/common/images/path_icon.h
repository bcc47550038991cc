#pragma once

// A one-colour icon from an SVG path on a 24 by 24 grid, drawn `size` by `size` from the item's
// top left: drawn once into an image per path, colour, size and pixel ratio (icons that look alike
// share it) and shown as a texture pixel for pixel.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QString>

namespace vorlane {

class PathIcon : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // Path data as in an SVG path's `d`, on the 24 by 24 grid, filled by the nonzero rule.
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  // The side of the drawn square; also the implicit width and height.
  Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)

 public:
  explicit PathIcon(QQuickItem* parent = nullptr);

  QString path() const { return look_.path; }
  void setPath(const QString& path);
  QColor color() const { return look_.color; }
  void setColor(const QColor& color);
  qreal size() const { return look_.size; }
  void setSize(qreal size);

  struct Look {
    QString path;
    QColor color = Qt::black;
    qreal size = 24;
    bool operator==(const Look&) const = default;
  };
  // The icon's image at `dpr` pixels a unit, from the images drawn last when one of them has the
  // same look and ratio: `look.size * dpr` pixels square, rounded up, the path scaled to that
  // length unrounded (the part of a last pixel left over stays clear).
  static QImage imageOf(const Look& look, qreal dpr);

 signals:
  void pathChanged();
  void colorChanged();
  void sizeChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  Look look_;
  Look textureLook_;  // what the texture was drawn with, at textureDpr_
  qreal textureDpr_ = 0;
};

}  // namespace vorlane
