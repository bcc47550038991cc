#include "app/ui/auth/qr_code_painter.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQmlFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include <qrencode.h>

#include "app/utils/library_on_first_use.h"

namespace vorlane {

namespace {
constexpr int kFinderModules = 7;

// libqrencode, opened by the first code drawn: the landing draws none, and a start maps it no more.
struct QREncodeLibrary {
  decltype(&::QRcode_encodeData) encodeData = nullptr;
  decltype(&::QRcode_free) free = nullptr;
};

// Null, with the reason said once on stderr, when the library cannot be opened.
const QREncodeLibrary* qrencodeLibrary() {
  static const std::optional<QREncodeLibrary> loaded = []() -> std::optional<QREncodeLibrary> {
    LibraryOnFirstUse library(QStringLiteral("qrencode"), VORLANE_QRENCODE_SOVERSION, "libqrencode");
    QREncodeLibrary f;
    if (library.load()) {
      library.resolve(f.encodeData, "QRcode_encodeData");
      library.resolve(f.free, "QRcode_free");
    }
    if (library.failure().empty()) return f;
    std::fprintf(stderr, "%s\n", library.failure().c_str());
    return std::nullopt;
  }();
  return loaded ? &*loaded : nullptr;
}

bool inFinder(int x, int y, int width) {
  const bool left = x < kFinderModules, top = y < kFinderModules;
  const bool right = x >= width - kFinderModules, bottom = y >= width - kFinderModules;
  return (left && top) || (right && top) || (left && bottom);
}
}  // namespace

QRSymbol QRSymbol::encode(const QByteArray& bytes) {
  QRSymbol symbol;
  if (bytes.isEmpty()) return symbol;
  const QREncodeLibrary* qr = qrencodeLibrary();
  if (!qr) return symbol;
  // Version 0 asks for the smallest version; encodeData always takes the bytes as they are.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      qr->encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                     QR_ECLEVEL_M),
      qr->free);
  if (!code) return symbol;
  symbol.width = code->width;
  symbol.dark.resize(static_cast<std::size_t>(code->width) * code->width);
  for (std::size_t i = 0; i < symbol.dark.size(); ++i) symbol.dark[i] = code->data[i] & 1;
  return symbol;
}

QRCodePainter::QRCodePainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setFillColor(Qt::transparent);
}

void QRCodePainter::setContent(const QString& content) {
  if (content == content_) return;
  content_ = content;
  symbol_ = QRSymbol::encode(content_.toUtf8());
  update();
  emit contentChanged();
}

void QRCodePainter::setIconSource(const QUrl& source) {
  if (source == iconSource_) return;
  iconSource_ = source;
  // Resources and local files load at once; without an icon the code is drawn bare. The format
  // comes from the suffix alone: probing the content loads every image plugin, and a PNG needs none.
  const QString path = QQmlFile::urlToLocalFileOrQrc(source);
  icon_ = QImage();
  if (!path.isEmpty()) {
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    icon_ = reader.read();
  }
  update();
  emit iconSourceChanged();
}

void QRCodePainter::paint(QPainter* painter) {
  const int n = symbol_.width;
  if (n == 0) return;
  const double edge = std::min(width(), height());
  const QPointF origin((width() - edge) / 2, (height() - edge) / 2);
  // Module edges on whole pixels: neighbours meet without a seam and the edges stay sharp.
  auto at = [&](int i) { return std::round(i * edge / n); };
  auto cells = [&](int x, int y, int count) {
    return QRectF(origin.x() + at(x), origin.y() + at(y), at(x + count) - at(x), at(y + count) - at(y));
  };

  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->setPen(Qt::NoPen);
  painter->setBrush(Qt::black);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (symbol_.at(x, y) && !inFinder(x, y, n))
        painter->drawRoundedRect(cells(x, y, 1), kModuleRadius, kModuleRadius);

  const double module = edge / n;
  const double holeRadius = std::max(0.0, kFinderRadius - module);
  for (const auto& [fx, fy] : {std::pair{0, 0}, std::pair{n - kFinderModules, 0}, std::pair{0, n - kFinderModules}}) {
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(cells(fx, fy, kFinderModules), kFinderRadius, kFinderRadius);
    ring.addRoundedRect(cells(fx + 1, fy + 1, kFinderModules - 2), holeRadius, holeRadius);
    painter->drawPath(ring);
    painter->drawRoundedRect(cells(fx + 2, fy + 2, kFinderModules - 4), kFinderRadius, kFinderRadius);
  }

  if (!icon_.isNull()) {
    const QSizeF size = QSizeF(icon_.size()).scaled(QSizeF(edge * kIconShare, edge * kIconShare), Qt::KeepAspectRatio);
    const QRectF target(origin.x() + (edge - size.width()) / 2, origin.y() + (edge - size.height()) / 2, size.width(),
                        size.height());
    painter->drawImage(target, icon_);
  }
}

}  // namespace vorlane

#include "moc_qr_code_painter.cpp"
