/*
 * Tests a slider that snaps to steps, first as a bare object fed with pixel offsets, then in a
 * window under real mouse events. The slider reports a wanted value through changed, and the drag
 * tests play the owner by writing each report back before the next move. Pixel figures rest on one
 * layout: the track is inset 22 px on both sides, so a width of 350 leaves an extent of 306 and a
 * quarter step is 76.5 px.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <vector>

#include "app/ui/common/controls/stepped_slider.h"
#include "tests/app/ui/common/controls_view.h"

using namespace vorlane;

namespace stepped_slider_test {
namespace {

// Gives the first argument of each emission in order, so a comparison also catches repeated or
// misplaced reports.
std::vector<double> reportsOf(const QSignalSpy& spy) {
  std::vector<double> out;
  for (const auto& args : spy) out.push_back(args.at(0).toDouble());
  return out;
}

// The range goes in before the value, so the value is set against the range it belongs to.
SteppedSlider& laidOut(SteppedSlider& s, double width, double value, double max = 4, int divisions = 4) {
  s.setWidth(width);
  s.setMax(max);
  s.setDivisions(divisions);
  s.setValue(value);
  return s;
}

TEST(SteppedSliderGeometry, ThumbExtentAndHits) {
  struct Row {
    double width, value, thumb, extent;
  };
  // The thumb sits at 22 + value / max * extent, so 2 of 4 at width 350 is 22 + 0.5 * 306 = 175.
  // At width 30 the two insets alone take 44, and the extent stays at 8 instead of going negative.
  for (const Row& r : {Row{350, 2, 175, 306}, Row{350, 0, 22, 306}, Row{350, 4, 328, 306},
                       Row{176, 1, 22 + 0.25 * 132, 132}, Row{30, 0, 22, 8}}) {
    SteppedSlider s;
    laidOut(s, r.width, r.value);
    EXPECT_DOUBLE_EQ(s.thumbCenter(), r.thumb) << r.width << " " << r.value;
    EXPECT_DOUBLE_EQ(s.extent(), r.extent) << r.width;
  }
  SteppedSlider s;
  laidOut(s, 350, 2);
  EXPECT_TRUE(s.hits(175));
  EXPECT_TRUE(s.hits(175 - 21.9));
  EXPECT_TRUE(s.hits(175 + 21.9));
  // The bounds are exclusive: 21.9 px from the centre still hits, exactly 22 does not.
  EXPECT_FALSE(s.hits(175 - 22));
  EXPECT_FALSE(s.hits(175 + 22));
  EXPECT_FALSE(s.hits(175 - 40));
}

TEST(SteppedSliderGeometry, DiscretizeClampsAndRoundsHalvesAway) {
  struct Row {
    double drag;
    int divisions;
    double step;
  };
  // The drag times the divisions is rounded, then divided back: 0.375 * 4 = 1.5 goes to 2, giving
  // 0.5, while 0.374 * 4 = 1.496 goes to 1, giving 0.25. The 0.625 row tells this from rounding
  // halves to even, since 2.5 must become 3. Drags of -3 and 7 clamp to 0 and 1.
  for (const Row& r :
       {Row{0.125, 4, 0.25}, Row{0.375, 4, 0.5}, Row{0.625, 4, 0.75}, Row{0.875, 4, 1}, Row{0.374, 4, 0.25},
        Row{0.124, 4, 0}, Row{-3, 4, 0}, Row{7, 4, 1}, Row{0.5, 1, 1}, Row{0.49, 1, 0}, Row{0.05, 10, 0.1}}) {
    EXPECT_DOUBLE_EQ(SteppedSlider::discretize(r.drag, r.divisions), r.step) << r.drag << " / " << r.divisions;
  }
}

// The owner commits each report, as the purchase page does.
struct CommittingSlider {
  // The slider must be declared before the spy that watches it. The spy connects before the
  // constructor body runs, so it would also record a report caused by the layout, and it sees each
  // report before the value is committed.
  SteppedSlider s;
  QSignalSpy spy{&s, &SteppedSlider::changed};
  CommittingSlider(double width, double value) {
    laidOut(s, width, value);
    QObject::connect(&s, &SteppedSlider::changed, &s, [this](double v) { s.setValue(v); });
  }
};

TEST(SteppedSliderGeometry, DragReportsOnlyNewStepsAndWalksBackTheOvershoot) {
  CommittingSlider c(350, 2);
  c.s.dragStart();
  EXPECT_TRUE(reportsOf(c.spy).empty());  // the thumb's own step
  c.s.dragUpdate(306.0 / 4);
  EXPECT_EQ(reportsOf(c.spy), (std::vector<double>{3}));
  // 0.75 + 10 / 306 is about 0.783, which still rounds to step 3, so nothing new is reported.
  c.s.dragUpdate(10);
  EXPECT_EQ(c.spy.count(), 1);
  c.s.dragUpdate(2000);  // far past the end
  c.s.dragUpdate(500);
  EXPECT_EQ(reportsOf(c.spy), (std::vector<double>{3, 4}));
  // Back to just above (divisions - 0.5) / divisions: still the last step...
  const double overshoot = c.s.dragValue() - 3.5 / 4;
  // The drag value is not clamped, so the whole overshoot has to be undone first. This lands on
  // 0.876, where 3.504 rounds to 4; the next move lands on 0.874, where 3.496 rounds to 3.
  c.s.dragUpdate(-(overshoot - 0.001) * 306);
  EXPECT_EQ(c.spy.count(), 2);
  // ...and below it the step before.
  c.s.dragUpdate(-0.002 * 306);
  EXPECT_EQ(reportsOf(c.spy), (std::vector<double>{3, 4, 3}));
  c.s.dragEnd();
  // Ending the drag resets the drag value and reports nothing itself.
  EXPECT_EQ(c.s.dragValue(), 0);
  EXPECT_EQ(c.spy.count(), 3);
}

TEST(SteppedSliderGeometry, StepActionsMoveOneStepAndStopAtTheEnds) {
  struct Row {
    double value;
    bool up;
    std::vector<double> reported;
  };
  // Nobody commits here, so each row starts with a fresh slider. At 4 going up and at 0 going down
  // there is no step left, and the report list stays empty.
  for (const Row& r :
       {Row{2, true, {3}}, Row{2, false, {1}}, Row{4, true, {}}, Row{0, false, {}}, Row{4, false, {3}}}) {
    SteppedSlider s;
    laidOut(s, 176, r.value);
    QSignalSpy spy(&s, &SteppedSlider::changed);
    r.up ? s.increase() : s.decrease();
    EXPECT_EQ(reportsOf(spy), r.reported) << r.value << (r.up ? " up" : " down");
  }
  SteppedSlider s;
  laidOut(s, 176, 1);
  EXPECT_EQ(s.valueText(), "25%");
  EXPECT_EQ(s.increasedValueText(), "50%");
  EXPECT_EQ(s.decreasedValueText(), "0%");
  laidOut(s, 176, 4);
  EXPECT_EQ(s.increasedValueText(), "100%");
}

TEST(SteppedSliderGeometry, ReportsAcrossAShiftedRange) {
  SteppedSlider s;
  s.setMin(10);
  s.setMax(20);
  s.setDivisions(2);
  s.setValue(15);
  s.setWidth(176);
  // The position counts from min: (15 - 10) / (20 - 10) = 0.5. Two divisions make a step of 5, so
  // one step up reports 20.
  EXPECT_DOUBLE_EQ(s.thumbCenter(), 22 + 0.5 * 132);
  QSignalSpy spy(&s, &SteppedSlider::changed);
  s.increase();
  EXPECT_EQ(reportsOf(spy), (std::vector<double>{20}));
}

// The control in a window, driven by the mouse; the test plays the owner and commits reports.
struct SliderControl : ::testing::Test {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  controls_test::ControlsView v;
  QQuickItem* slider = nullptr;
  std::unique_ptr<QSignalSpy> spy;

  void SetUp() override {
    ASSERT_TRUE(v.load("slider.qml"));
    slider = v.find("slider");
    ASSERT_NE(slider, nullptr);
    // The item is held as a plain QQuickItem, so the signal is looked up by name at run time;
    // isValid() catches a name that does not resolve.
    spy = std::make_unique<QSignalSpy>(slider, SIGNAL(changed(double)));
    ASSERT_TRUE(spy->isValid());
  }
  std::vector<double> reports() const { return reportsOf(*spy); }
  // Does nothing before the first report; after a move without a new report it only writes the
  // same value again.
  void commitLast() {
    if (!spy->isEmpty()) slider->setProperty("value", spy->last().at(0));
  }
  // Window coordinates of a point on the track's centre line.
  QPoint at(double x) const { return slider->mapToScene(QPointF(x, 22)).toPoint(); }
  // Where the thumb rests for the current value, valid only for this scene's width of 350 and
  // range of 0 to 4.
  double thumb() const { return 22 + slider->property("value").toDouble() / 4 * 306; }
  void press(double x) { QTest::mousePress(v.view.get(), Qt::LeftButton, {}, at(x)); }
  void moveTo(double x) {
    QTest::mouseMove(v.view.get(), at(x));
    commitLast();
  }
  // Unlike moveTo, this does not commit, but a report made on release would still be counted by
  // the spy.
  void release(double x) { QTest::mouseRelease(v.view.get(), Qt::LeftButton, {}, at(x)); }
};

TEST_F(SliderControl, StretchedTo350) {
  EXPECT_EQ(slider->width(), 350);
  EXPECT_EQ(slider->height(), 44);
  v.shot("controls_slider_2_of_4");
}

TEST_F(SliderControl, DragOnTheThumbReportsEachNewStepOnce) {
  const double start = thumb();  // 175
  press(start);
  EXPECT_TRUE(reports().empty());
  moveTo(start + 77);  // a quarter of the extent, rounded to a whole pixel
  EXPECT_EQ(reports(), (std::vector<double>{3}));
  moveTo(start + 87);  // further, short of the next step
  EXPECT_EQ(reports(), (std::vector<double>{3}));
  moveTo(start + 700);  // far past the right end
  moveTo(start + 800);
  EXPECT_EQ(reports(), (std::vector<double>{3, 4}));
  // The drag value is 0.5 + 800 / 306; the step below max comes back under 3.5 / 4.
  const double back = start + std::floor((3.5 / 4 - 0.5) * 306);  // just above the line
  // The floor makes back 175 + 114 = 289. At 290 the drag value is 0.5 + 115 / 306, about 0.876,
  // still step 4; at 288 it is about 0.869, which is step 3.
  moveTo(back + 1);
  EXPECT_EQ(reports(), (std::vector<double>{3, 4}));
  moveTo(back - 1);
  EXPECT_EQ(reports(), (std::vector<double>{3, 4, 3}));
  release(back - 1);
  EXPECT_EQ(spy->count(), 3);
}

TEST_F(SliderControl, PressAwayFromTheThumbDoesNothing) {
  const double start = thumb();
  // 40 px is outside the thumb's 22 px reach. The move that follows would report 3 if the press
  // had started a drag.
  press(start - 40);
  moveTo(start + 100);
  release(start + 100);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(slider->property("value").toDouble(), 2);
}

TEST_F(SliderControl, EndsStopDrawingTheirPartOnceTheAnimationArrives) {
  QQuickItem* filled = v.find("sliderFilled");
  QQuickItem* unfilled = v.find("sliderUnfilled");
  ASSERT_TRUE(filled && unfilled);
  EXPECT_TRUE(filled->isVisible() && unfilled->isVisible());
  slider->setProperty("value", 4);
  EXPECT_TRUE(unfilled->isVisible());  // the position is still on its way
  EXPECT_TRUE(fakes::processEventsUntil([&] { return !unfilled->isVisible(); }));
  // The unfilled part may vanish only when the animated position has reached exactly 1, not as
  // soon as the value is 4.
  EXPECT_EQ(slider->property("position").toDouble(), 1);
  EXPECT_TRUE(filled->isVisible());
  slider->setProperty("value", 0);
  EXPECT_TRUE(fakes::processEventsUntil([&] { return !filled->isVisible(); }));
  EXPECT_TRUE(unfilled->isVisible());
}

}  // namespace
}  // namespace stepped_slider_test
