// Checks that the texts and icons of screenshots stand out from what lies behind them.
//
//   screenshot_contrast <folder or .png>...
//
// Each <name>.png is read with the boxes its screen test wrote beside it (<name>.json, from
// tests/support/ink_boxes.h); a box fails when too little of it reaches the least contrast
// against its background, and the run names each such file and box and exits 1. A picture
// without boxes (the road's, taken from outside the program) is listed as not measured.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>

#include "tests/support/contrast.h"

namespace {

// Below 1.75:1 a text or icon no longer reads at the sizes these screens use; the faintest ink the
// design asks for (white at 20 % over the dark surface, the block headers' titles) stands at 1.9:1.
// Dark grey on the dark surface (1.4:1) and white on a light grey button (1.3:1) fall below it.
constexpr double kMinContrast = 1.75;
// Ink covers part of a box only: a short word or a thin icon fills a tenth of it or less, a
// letter's stems and a path's inside are drawn whole.
constexpr double kMinShare = 0.02;

struct Tally {
  int pictures = 0, boxes = 0, failures = 0;
  QStringList unmeasured;
};

void checkPicture(const QString& png, Tally& tally) {
  const QString listPath = png.left(png.size() - 4) + ".json";
  const QString name = QFileInfo(png).fileName();
  QFile list(listPath);
  if (!list.open(QIODevice::ReadOnly)) {
    tally.unmeasured << name;
    return;
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(list.readAll(), &error);
  QImage image(png);
  if (doc.isNull() || image.isNull()) {
    std::printf("%s: unreadable (%s)\n", qPrintable(name), doc.isNull() ? qPrintable(error.errorString()) : "image");
    ++tally.failures;
    return;
  }
  image = image.convertToFormat(QImage::Format_RGB32);
  ++tally.pictures;
  for (const QJsonValue& value : doc.object().value("boxes").toArray()) {
    const QJsonObject b = value.toObject();
    const QRect box(b.value("x").toInt(), b.value("y").toInt(), b.value("w").toInt(), b.value("h").toInt());
    if ((box & image.rect()).isEmpty()) continue;
    ++tally.boxes;
    const QColor background = vorlane::fakes::backgroundAround(image, box);
    const double share = vorlane::fakes::shareStandingOut(image, box, background, kMinContrast);
    if (share >= kMinShare) continue;
    ++tally.failures;
    std::printf("%s: %s %s at %d,%d %dx%d: %.1f %% of it reaches %.2f:1 against %s (needs %.0f %%)\n", qPrintable(name),
                qPrintable(b.value("kind").toString()), qPrintable(b.value("what").toString()), box.x(), box.y(),
                box.width(), box.height(), share * 100, kMinContrast, qPrintable(background.name()), kMinShare * 100);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList pictures;
  for (const QString& arg : app.arguments().mid(1)) {
    if (QFileInfo(arg).isDir()) {
      for (const QString& f : QDir(arg).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        pictures << QDir(arg).filePath(f);
    } else {
      pictures << arg;
    }
  }
  if (pictures.isEmpty()) {
    std::printf("no screenshots given or found\n");
    return 2;
  }
  Tally tally;
  for (const QString& png : pictures) checkPicture(png, tally);
  if (!tally.unmeasured.isEmpty())
    std::printf("not measured (no boxes beside them): %s\n", qPrintable(tally.unmeasured.join(", ")));
  std::printf("%d screenshots, %d text and icon boxes, %d below %.2f:1\n", tally.pictures, tally.boxes, tally.failures,
              kMinContrast);
  return tally.failures == 0 ? 0 : 1;
}
