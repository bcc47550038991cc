// A path icon's image matches the path drawn with a painter at the icon's size and pixel ratio,
// icons of one look share one image, and an icon in a window is drawn where it lies and in the
// colour it has now.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/ui/common/images/path_icon.h"
#include "tests/support/fake_crash_reporter.h"

using namespace vorlane;

namespace path_icon_test {
namespace {

const char* const kHammer = "M4 3h10l5 4v3h-3l-2-2H4z M9 9.5h3.5V21H9z";
// A ring: the outer circle clockwise, the inner one the other way round, so nonzero leaves a hole.
const char* const kRing = "M12 2a10 10 0 1 1 0 20a10 10 0 1 1 0-20zm0 3a7 7 0 1 0 0 14a7 7 0 1 0 0-14z";
const char* const kDrop = "M4 12C4 4 20 4 20 12C20 20 4 20 4 12z";

QPainterPath hammer() {
  QPainterPath p;
  p.addPolygon(QPolygonF({{4, 3}, {14, 3}, {19, 7}, {19, 10}, {16, 10}, {14, 8}, {4, 8}}));
  p.closeSubpath();
  p.addPolygon(QPolygonF({{9, 9.5}, {12.5, 9.5}, {12.5, 21}, {9, 21}}));
  p.closeSubpath();
  return p;
}

QPainterPath ring() {
  QPainterPath p;
  p.addEllipse(QPointF(12, 12), 10, 10);
  p.addEllipse(QPointF(12, 12), 7, 7);
  p.setFillRule(Qt::OddEvenFill);
  return p;
}

QPainterPath drop() {
  QPainterPath p;
  p.moveTo(4, 12);
  p.cubicTo(4, 4, 20, 4, 20, 12);
  p.cubicTo(20, 20, 4, 20, 4, 12);
  p.closeSubpath();
  return p;
}

// The path filled at `size` logical pixels a side and `dpr` device pixels a logical one, in an
// image of the whole pixels that covers it.
QImage pathDrawnWithAPainter(const QPainterPath& path, QColor color, qreal size, qreal dpr, QSize pixels) {
  QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size * dpr / 24, size * dpr / 24);
  p.fillPath(path, color);
  return out;
}

// The largest difference of one premultiplied channel: a faint edge pixel differs by no more than
// it shows.
int mostChannelDifference(const QImage& a, const QImage& b) {
  const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int most = 0;
  for (int y = 0; y < pa.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(pa.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(pb.constScanLine(y));
    for (int x = 0; x < pa.width(); ++x) {
      most = std::max({most, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                       std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
    }
  }
  return most;
}

PathIcon::Look lookOf(const char* path, QColor color, qreal size) { return {QString::fromLatin1(path), color, size}; }

TEST(PathIcon, ImageMatchesThePathDrawnWithAPainter) {
  const QColor grey(0x8a, 0x8d, 0x93), white(Qt::white), faint = QColor::fromRgbF(0.9f, 0.5f, 0.1f, 0.4f);
  struct Case {
    const char* name;
    const char* path;
    QPainterPath reference;
    QColor color;
    qreal size;
    qreal dpr;
    int pixels;
  };
  const Case cases[] = {
      {"a card's hammer", kHammer, hammer(), grey, 12, 1, 12},
      {"the hammer at twice the pixels", kHammer, hammer(), grey, 12, 2, 24},
      {"a size and ratio of no whole pixels", kHammer, hammer(), white, 13, 1.25, 17},
      {"arcs with a hole, see-through", kRing, ring(), faint, 40, 1, 40},
      {"curves at a fractional ratio", kDrop, drop(), white, 20, 1.5, 30},
      {"the grid's own size", kRing, ring(), grey, 24, 1, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = PathIcon::imageOf(lookOf(c.path, c.color, c.size), c.dpr);
    ASSERT_EQ(image.size(), QSize(c.pixels, c.pixels));
    const QImage reference = pathDrawnWithAPainter(c.reference, c.color, c.size, c.dpr, image.size());
    EXPECT_LE(mostChannelDifference(image, reference), 3);
    // Not a blank image that happens to match a faint reference: somewhere the path covers whole
    // pixels.
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, image.pixelColor(x, y).alpha());
    EXPECT_EQ(strongest, c.color.alpha());
  }
}

TEST(PathIcon, IconsOfOneLookShareOneImage) {
  const PathIcon::Look look = lookOf(kHammer, QColor(0x8a, 0x8d, 0x93), 12);
  const QImage first = PathIcon::imageOf(look, 1);
  EXPECT_EQ(PathIcon::imageOf(look, 1).cacheKey(), first.cacheKey());
  // Any difference of path, colour, size or ratio is an image of its own.
  PathIcon::Look otherPath = look, otherColour = look, otherSize = look;
  otherPath.path = QString::fromLatin1(kRing);
  otherColour.color = Qt::white;
  otherSize.size = 16;
  for (const auto& [other, dpr] :
       {std::pair{otherPath, 1.0}, std::pair{otherColour, 1.0}, std::pair{otherSize, 1.0}, std::pair{look, 2.0}}) {
    const QImage image = PathIcon::imageOf(other, dpr);
    EXPECT_NE(image.cacheKey(), first.cacheKey());
    EXPECT_EQ(image.size(), QSize(1, 1) * std::ceil(other.size * dpr));
  }
  EXPECT_EQ(PathIcon::imageOf(look, 1).cacheKey(), first.cacheKey());
}

TEST(PathIcon, PathTextStaysPathData) {
  // Bad path data draws what parses of it; markup in it is never read as more of the drawing.
  for (const char* path : {"M", "not a path at all", R"(M4 4h2"/><rect width="24" height="24"/><path d=")",
                           "M4 4h2'/><rect width='24' height='24'/><path d='"}) {
    SCOPED_TRACE(path);
    const QImage image = PathIcon::imageOf(lookOf(path, Qt::white, 24), 1);
    ASSERT_EQ(image.size(), QSize(24, 24));
    EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);
  }
}

struct IconWindow : ::testing::Test {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  QQuickWindow window;
  PathIcon* icon = new PathIcon(window.contentItem());
  const QColor background{0x12, 0x13, 0x16};

  void SetUp() override {
    window.setColor(background);
    window.resize(80, 60);
    icon->setPosition({17, 9});
    icon->setPath(QString::fromLatin1(kHammer));
    icon->setSize(40);
    window.show();
    ASSERT_TRUE(fakes::processEventsUntil([&] { return window.isExposed(); }));
  }

  // The window as drawn now, over the icon's box.
  QImage drawnIcon() {
    const QImage all = window.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return all.copy(QRect(17, 9, 40, 40));
  }
  QImage expected(QColor color) {
    QImage out(40, 40, QImage::Format_ARGB32_Premultiplied);
    out.fill(background);
    QPainter p(&out);
    p.drawImage(0, 0, PathIcon::imageOf(lookOf(kHammer, color, 40), 1));
    return out;
  }
};

TEST_F(IconWindow, DrawnWhereItLiesAndInItsColourNow) {
  ASSERT_EQ(window.effectiveDevicePixelRatio(), 1);
  icon->setColor(QColor(0x8a, 0x8d, 0x93));
  EXPECT_LE(mostChannelDifference(drawnIcon(), expected(QColor(0x8a, 0x8d, 0x93))), 1);
  // Hovered: the next frame shows the new colour.
  icon->setColor(QColor(0x31, 0x6b, 0xff));
  EXPECT_LE(mostChannelDifference(drawnIcon(), expected(QColor(0x31, 0x6b, 0xff))), 1);
  // Nothing is drawn outside the icon's box.
  const QImage all = window.grabWindow();
  for (const QPoint at : {QPoint(16, 20), QPoint(58, 20), QPoint(30, 8), QPoint(30, 50)})
    EXPECT_EQ(all.pixelColor(at), background) << at.x() << "," << at.y();
}

TEST_F(IconWindow, ClearOrEmptyDrawsNothing) {
  icon->setColor(Qt::transparent);
  EXPECT_LE(mostChannelDifference(drawnIcon(), expected(Qt::transparent)), 0);
  icon->setColor(Qt::white);
  icon->setPath(QString());
  EXPECT_LE(mostChannelDifference(drawnIcon(), expected(Qt::transparent)), 0);
}

}  // namespace
}  // namespace path_icon_test
