/*
 * Checks the look, size and enabled state of the small shared controls, all placed in one QML
 * scene. The fixture loads that scene afresh for each test and finds controls by object name, so
 * the names used here must match the scene. Load has settled the scene before a test reads it, so
 * most checks read properties directly; the progress bar test also changes a value and waits for
 * the animation.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/ui/common/progress/progress_ring_painter.h"
#include "tests/app/ui/common/controls_view.h"

using namespace vorlane;

namespace {

struct KitControls : ::testing::Test {
  // Members are built in this order, so the crash reporter is in place before the view exists, and
  // this reference to it is dropped only after the view is gone.
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  controls_test::ControlsView v;
  void SetUp() override { ASSERT_TRUE(v.load("kit_controls.qml")); }
  // Goes from the control to its "background" item and from there to that item's colour. A name
  // that is not in the scene fails the test and yields an invalid colour.
  QColor backgroundOf(const char* name) {
    QQuickItem* b = v.find(name);
    EXPECT_TRUE(b) << name;
    return b ? b->property("background").value<QQuickItem*>()->property("color").value<QColor>() : QColor();
  }
};

TEST_F(KitControls, ScreenshotOfEveryControl) { v.shot("controls_kit"); }

// Without a callback the accent button shows the primary colour at half strength, whatever its type.
TEST_F(KitControls, AccentButtonLooks) {
  const QColor primary("#316BFF");
  QColor half = primary;
  half.setAlphaF(0.5);
  struct Row {
    const char* name;
    QColor background;
    bool enabled;
  };
  const Row rows[] = {{"accentPrimary", primary, true},
                      {"accentSecondary", QColor("#33FFFFFF"), true},
                      {"accentDisabledPrimary", half, false},
                      {"accentDisabledSecondary", half, false}};
  for (const Row& r : rows) {
    // rgba() packs each channel into 8 bits, so tiny differences in QColor's finer stored alpha do
    // not matter.
    EXPECT_EQ(backgroundOf(r.name).rgba(), r.background.rgba()) << r.name;
    EXPECT_EQ(v.find(r.name)->isEnabled(), r.enabled) << r.name;
    EXPECT_EQ(v.find(r.name)->height(), 30) << r.name;
  }
  // The label item must still exist; it is hidden by a fully transparent colour.
  const QQuickItem* hidden = v.find("accentHidden")->property("contentItem").value<QQuickItem*>();
  EXPECT_EQ(hidden->property("color").value<QColor>().alpha(), 0);
  EXPECT_FALSE(v.find("newAssetDisabled")->isEnabled());
  EXPECT_FALSE(v.find("dialogButtonDisabled")->isEnabled());
  EXPECT_GE(v.find("dialogButton")->width(), 105);
}

// Empty shows only the track, full covers it, and a new value is reached over 90 ms, not at once.
TEST_F(KitControls, ProgressBarFollowsItsValue) {
  // The bars share their child names, so the search starts at the named control and not at the
  // scene root.
  auto bar = [&](const char* name) { return v.find(name)->findChild<QQuickItem*>("progressBar"); };
  auto track = [&](const char* name) { return v.find(name)->findChild<QQuickItem*>("progressTrack"); };
  EXPECT_FALSE(bar("progressEmpty")->isVisible());
  EXPECT_EQ(track("progressEmpty")->width(), 240);
  EXPECT_EQ(bar("progressFull")->width(), track("progressFull")->width());
  EXPECT_EQ(bar("progressFull")->height(), 5);
  EXPECT_EQ(bar("progressHalf")->width(), 120);

  QQuickItem* half = v.find("progressHalf");
  half->setProperty("value", 0.2);
  // 0.2 of the 240 px track is 48. Waiting for it gives the next move a known start.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return bar("progressHalf")->width() == 48; }));
  half->setProperty("value", 0.6);
  // No events run between setting 0.6 and this read, so the width must still be short of 0.6 * 240
  // = 144.
  EXPECT_LT(bar("progressHalf")->width(), 144) << "the bar jumped instead of growing";
  EXPECT_TRUE(fakes::processEventsUntil([&] { return bar("progressHalf")->width() == 144; }));
}

TEST_F(KitControls, ChipsAndBuildingSpinner) {
  QQuickItem* chip = v.find("versionChip");
  EXPECT_EQ(chip->property("radius").toReal(), 8);
  QQuickItem* text = chip->findChild<QQuickItem*>("chipText");
  EXPECT_EQ(text->property("color").value<QColor>().name(), "#819dde");
  EXPECT_EQ(chip->height(), text->height() + 6);

  // 8 px in from the bottom-right corner of the card, 24 square, with its look's track and icon.
  struct Row {
    const char* spinner;
    const char* card;
    QColor track;
  };
  const Row rows[] = {{"buildingDark", "cardWithThumbnail", QColor::fromRgbF(0, 0, 0, 0.25)},
                      {"buildingLight", "cardWithoutThumbnail", QColor::fromRgbF(1, 1, 1, 0.15)}};
  for (const Row& r : rows) {
    QQuickItem* s = v.find(r.spinner);
    QQuickItem* card = v.find(r.card);
    // Point (24, 24) is the spinner's bottom-right corner only if it is 24 square, so one
    // comparison covers both size and margin.
    EXPECT_EQ(s->mapToItem(card, QPointF(24, 24)), QPointF(card->width() - 8, card->height() - 8)) << r.spinner;
    auto* painter = s->findChild<ProgressRingPainter*>("ringPainter");
    ASSERT_TRUE(painter);
    EXPECT_EQ(painter->trackColor().rgba(), r.track.rgba()) << r.spinner;
    EXPECT_EQ(painter->progressColor().name(), "#316bff");
    EXPECT_EQ(s->findChild<QQuickItem*>("buildingIcon")->width(), 12);
  }
}

}  // namespace
