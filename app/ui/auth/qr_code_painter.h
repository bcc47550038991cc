#pragma once

// A QR code of a text's bytes at error-correction level M in the smallest version that holds
// them, filling the item's square without a quiet zone: rounded black modules without gaps,
// rounded finder patterns that keep their rings, and an icon over the centre a quarter of the
// edge long. A text too long for any version leaves the square empty.

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QUrl>

#include <vector>

namespace vorlane {

// The dark modules of an encoded symbol, row by row; width 0 when the text does not fit.
struct QRSymbol {
  int width = 0;
  std::vector<bool> dark;
  bool at(int x, int y) const { return dark[static_cast<std::size_t>(y) * width + x]; }

  static QRSymbol encode(const QByteArray& bytes);
};

class QRCodePainter : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
  Q_PROPERTY(QUrl iconSource READ iconSource WRITE setIconSource NOTIFY iconSourceChanged)
  // Modules per side of the symbol; 0 while nothing is encoded.
  Q_PROPERTY(int symbolWidth READ symbolWidth NOTIFY contentChanged)
  Q_PROPERTY(bool iconLoaded READ iconLoaded NOTIFY iconSourceChanged)

 public:
  static constexpr double kModuleRadius = 1;
  static constexpr double kFinderRadius = 5;
  static constexpr double kIconShare = 0.25;

  explicit QRCodePainter(QQuickItem* parent = nullptr);

  const QString& content() const { return content_; }
  const QUrl& iconSource() const { return iconSource_; }
  int symbolWidth() const { return symbol_.width; }
  bool iconLoaded() const { return !icon_.isNull(); }
  void setContent(const QString& content);
  void setIconSource(const QUrl& source);

  void paint(QPainter* painter) override;

 signals:
  void contentChanged();
  void iconSourceChanged();

 private:
  QString content_;
  QUrl iconSource_;
  QRSymbol symbol_;
  QImage icon_;
};

}  // namespace vorlane
