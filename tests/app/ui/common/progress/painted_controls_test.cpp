/*
 * Grabs the progress ring and the spinner as images and judges them by single pixels, picked by
 * radius and angle from the centre. The fixture loads one scene with a ring, two spinners and a
 * hover region, and each ring test changes properties on that scene and grabs again. Spinner
 * shapes are checked on a painter made by hand with a fixed value, since the scene's own spinners
 * keep turning. The last test lets the animation and the pointer drive the scene and waits for
 * what follows.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <numbers>

#include "app/ui/common/progress/progress_ring_painter.h"
#include "app/ui/common/progress/spinner_painter.h"
#include "tests/app/ui/common/controls_view.h"

using namespace vorlane;

namespace painted_controls_test {
namespace {

// The colours that samples of the ring's filled share and of the bare scene are compared with.
const QColor kPaintedAccent("#316BFF");
const QColor kPaintedBackground("#121316");

// The pixel at a radius from the centre of image, at an angle in degrees clockwise from 12 o'clock.
QColor pixelAt(const QImage& image, double radius, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  // Image rows grow downwards, so the cosine is subtracted. In a 24 by 24 image, radius 10.5 at
  // 180 degrees gives x 12 and y 22.5, which is pixel (12, 22). Angles below 0 or past 360 need no
  // wrapping, as sine and cosine repeat.
  const double x = image.width() / 2.0 + radius * std::sin(a), y = image.height() / 2.0 - radius * std::cos(a);
  return image.pixelColor(int(std::floor(x)), int(std::floor(y)));
}

// Compares channel by channel and ignores alpha. The default of 24 leaves room for blending yet
// keeps the two colours above apart: their reds alone differ by 49 - 18 = 31.
bool closeTo(const QColor& a, const QColor& b, int tolerance = 24) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The crash reporter is declared before the view, so it is in place when the view is made and goes
// after it.
struct PaintedControls : ::testing::Test {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  controls_test::ControlsView v;
  void SetUp() override {
    // These two turn without end, so a wait for rest has to accept them by name or it would never
    // be satisfied.
    v.turning = {.accepting = {"spinner", "wideSpinner"}};
    ASSERT_TRUE(v.load("painted.qml"));
  }
};

TEST_F(PaintedControls, RingFillsTheFirstQuarterFromTwelveOClock) {
  QQuickItem* ring = v.find("ring");
  ASSERT_NE(ring, nullptr);
  auto* painter = ring->findChild<ProgressRingPainter*>("ringPainter");
  ASSERT_NE(painter, nullptr);
  const QColor track = painter->trackColor();
  // If the track looked like the accent, the samples below could not tell the filled share from
  // the rest.
  ASSERT_FALSE(closeTo(track, kPaintedAccent));
  const QImage image = v.grab(ring);
  // The radii below are in image pixels, so they hit the stroke only if the grab has exactly this
  // size.
  ASSERT_EQ(image.size(), QSize(24, 24));
  // The stroke spans radius 9 to 12; sample well inside it, away from the arc's ends.
  for (double deg = 10; deg <= 80; deg += 10) {
    EXPECT_TRUE(closeTo(pixelAt(image, 10.5, deg), kPaintedAccent)) << deg;
  }
  // The filled share ends at 90 degrees and the track at 360; starting at 100 and stopping at 350
  // keeps 10 degrees clear of both ends.
  for (double deg = 100; deg <= 350; deg += 10) {
    EXPECT_TRUE(closeTo(pixelAt(image, 10.5, deg), track)) << deg;
  }
  // Inside and outside the stroke: the background.
  for (double deg = 0; deg < 360; deg += 45) {
    EXPECT_TRUE(closeTo(pixelAt(image, 7, deg), kPaintedBackground)) << deg;
  }
  // With the spinners hidden, the picture does not depend on how far they happen to have turned.
  for (const char* other : {"spinner", "wideSpinner"}) v.find(other)->setVisible(false);
  v.shot("controls_ring", v.turning);
}

TEST_F(PaintedControls, TrackColourAloneDoesNotRepaintTheRing) {
  QQuickItem* ring = v.find("ring");
  ASSERT_NE(ring, nullptr);
  const QColor before = ring->findChild<ProgressRingPainter*>("ringPainter")->trackColor();
  const QColor red("#FF0000");
  ring->setProperty("trackColor", red);
  // At 180 degrees the sample is on the track for a progress of 0.25 as well as 0.26, whose share
  // ends at 93.6 degrees, so a new colour here can only come from the track.
  EXPECT_TRUE(closeTo(pixelAt(v.grab(ring), 10.5, 180), before));
  // The next change that repaints takes the new track colour along.
  ring->setProperty("progress", 0.26);
  EXPECT_TRUE(closeTo(pixelAt(v.grab(ring), 10.5, 180), red));
}

TEST_F(PaintedControls, RingWithNoProgressIsAllTrackAndFullIsAllAccent) {
  QQuickItem* ring = v.find("ring");
  ASSERT_NE(ring, nullptr);
  const QColor track = ring->property("trackColor").value<QColor>();
  ring->setProperty("progress", 0.0);
  QImage image = v.grab(ring);
  // With no filled share there are no arc ends to avoid, so 0 degrees is sampled too and would
  // show a stray dot at 12 o'clock.
  for (double deg = 0; deg < 360; deg += 30) EXPECT_TRUE(closeTo(pixelAt(image, 10.5, deg), track)) << deg;
  ring->setProperty("progress", 1.0);
  image = v.grab(ring);
  for (double deg = 0; deg < 360; deg += 30) EXPECT_TRUE(closeTo(pixelAt(image, 10.5, deg), kPaintedAccent)) << deg;
}

TEST_F(PaintedControls, TurnedRingStartsItsShareThatFarPastTwelveOClock) {
  QQuickItem* ring = v.find("ring");
  ASSERT_NE(ring, nullptr);
  const QColor track = ring->property("trackColor").value<QColor>();
  // More than a whole turn and back past 12 o'clock land where their remainder does.
  for (double turn : {0.25, 0.6, 1.5, -0.25}) {
    ring->setProperty("turn", turn);
    const QImage image = v.grab(ring);
    // A turn of 1.5 starts at 540 degrees, so its first sample at 550 is the pixel at 190; a turn
    // of -0.25 starts at -90 and first samples the pixel at 280.
    const double start = turn * 360;
    for (double deg = 10; deg <= 80; deg += 10) {
      EXPECT_TRUE(closeTo(pixelAt(image, 10.5, start + deg), kPaintedAccent)) << turn << " " << deg;
    }
    for (double deg = 100; deg <= 350; deg += 10) {
      EXPECT_TRUE(closeTo(pixelAt(image, 10.5, start + deg), track)) << turn << " " << deg;
    }
  }
}

// A spinner painter held at one value, without the animation.
struct HeldSpinner : PaintedControls {
  SpinnerPainter* hold(double value, QSizeF size) {
    // Runs before the new painter joins the root, so the scene's own items are hidden and the
    // painter is not.
    for (QQuickItem* other : v.view->rootObject()->childItems()) other->setVisible(false);
    auto* p = new SpinnerPainter(v.view->rootObject());
    p->setPosition({20, 0});
    p->setSize(size);
    p->setColor(Qt::white);
    p->setTrackColor(QColor("#48484A"));
    p->setBorderColor(QColor("#565658"));
    p->setValue(value);
    return p;
  }
};

TEST_F(HeldSpinner, HeadRunsClockwiseFromTwelveOClock) {
  struct Row {
    // In the rows below this is value * 360.
    double value, headStartDegrees;
  };
  for (const Row& r : {Row{0, 0}, Row{0.25, 90}, Row{0.5, 180}}) {
    SpinnerPainter* p = hold(r.value, {24, 24});
    const QImage image = v.grab(p);
    const double radius = 12 - 1.5;
    // The head covers 54 degrees clockwise from its start; the opposite side is the track.
    EXPECT_GT(pixelAt(image, radius, r.headStartDegrees + 27).lightness(), 230) << r.value;
    // The track's grey has a lightness of 73 and the border's 87, both under these limits, while
    // the white head has 255.
    EXPECT_LT(pixelAt(image, radius, r.headStartDegrees + 200).lightness(), 110) << r.value;
    EXPECT_LT(pixelAt(image, radius, r.headStartDegrees - 40).lightness(), 150) << r.value;
    // The root would otherwise keep this painter until the scene goes; another hold() would just
    // hide it.
    delete p;
  }
}

TEST_F(HeldSpinner, WideBoxUsesItsHeightAndStaysCentred) {
  SpinnerPainter* p = hold(0.5, {48, 24});
  const QImage image = v.grab(p);
  ASSERT_EQ(image.size(), QSize(48, 24));
  // The ring is 24 across in the middle of the box: nothing is drawn left or right of it.
  EXPECT_GT(pixelAt(image, 10.5, 180 + 27).lightness(), 230);
  // A ring 24 across in a box 48 wide covers x from 12 to 36, so columns 4 and 43, each four in
  // from its edge, must stay bare.
  for (int y = 0; y < 24; ++y) {
    EXPECT_TRUE(closeTo(image.pixelColor(4, y), kPaintedBackground, 8)) << y;
    EXPECT_TRUE(closeTo(image.pixelColor(43, y), kPaintedBackground, 8)) << y;
  }
  // Columns 13 and 35 are just inside the ring's left and right edges, which shows that it is
  // drawn at full width and not merely absent from the sides.
  EXPECT_FALSE(closeTo(image.pixelColor(24 - 11, 12), kPaintedBackground, 8));
  EXPECT_FALSE(closeTo(image.pixelColor(24 + 11, 12), kPaintedBackground, 8));
}

TEST_F(PaintedControls, SpinnerTurnsOnItsOwnAndHoverShowFollowsThePointer) {
  auto* painter = v.find("spinner")->findChild<SpinnerPainter*>("spinnerPainter");
  ASSERT_NE(painter, nullptr);
  EXPECT_EQ(v.find("spinner")->width(), 24);
  const double first = painter->value();
  // Waits for any change of value instead of a set time, so the speed of the machine does not
  // matter.
  EXPECT_TRUE(fakes::processEventsUntil([&] { return painter->value() != first; }));
  v.find("ring")->setVisible(false);
  v.shot("controls_spinner", v.turning);
  v.find("ring")->setVisible(true);

  QQuickItem* region = v.find("hoverRegion");
  QQuickItem* child = v.find("hoverChild");
  ASSERT_TRUE(region && child);
  QTest::mouseMove(v.view.get(), QPoint(5, 5));
  // Settling first gives a wrongly started hover the time to show before the two checks that
  // nothing did.
  v.settle(v.turning);
  EXPECT_FALSE(region->property("hovering").toBool());
  EXPECT_FALSE(child->isVisible());
  // The pointer is moved in window coordinates, so the point inside the region has to be mapped to
  // the scene.
  QTest::mouseMove(v.view.get(), region->mapToScene(QPointF(60, 6)).toPoint());
  EXPECT_TRUE(fakes::processEventsUntil([&] { return child->isVisible(); }));
  QTest::mouseMove(v.view.get(), QPoint(5, 5));
  EXPECT_TRUE(fakes::processEventsUntil([&] { return !child->isVisible(); }));
}

}  // namespace
}  // namespace painted_controls_test
