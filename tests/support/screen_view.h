#pragma once

// What screen tests do to a window the way a user sees it: let it come to rest, click an item
// where it is drawn, and save the window as a screenshot in build/screenshots/.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "tests/support/fake_crash_reporter.h"
#include "tests/support/ink_boxes.h"
#include "tests/support/window_items.h"

namespace vorlane::fakes {

// Runs the loop for `ms`: animations, image loads and deferred layouts come to rest. A screen with
// nothing to wait for but its own motion has no condition to wait on.
inline void settleFor(int ms) { processEventsUntil([] { return false; }, ms); }

// Saves the window as drawn now as build/screenshots/<name>.png, and beside it <name>.json with
// the boxes of its texts and icons for the contrast check; the image in `shot` when given.
inline void saveShot(QQuickWindow* window, const QString& name, QImage* shot = nullptr) {
  ASSERT_TRUE(window);
  const QString folder = QStringLiteral(VORLANE_BINARY_DIR) + "/screenshots";
  QDir().mkpath(folder);
  const QImage image = window->grabWindow();
  ASSERT_FALSE(image.isNull());
  const QJsonObject boxes{{"boxes", inkBoxes(window, image.devicePixelRatio())}};
  QFile list(folder + "/" + name + ".json");
  ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
  list.write(QJsonDocument(boxes).toJson(QJsonDocument::Indented));
  list.close();
  ASSERT_TRUE(image.save(folder + "/" + name + ".png"));
  if (shot) *shot = image;
}

// The software renderer repaints only what changed: a resize back and forth makes it draw the
// whole window, so nothing that slid out of view stays in the picture. `settle(rounds)` runs the
// loop the fixture's way between the steps.
template <typename Settle>
void repaintWhole(QQuickWindow* window, Settle&& settle) {
  const QSize size = window->size();
  window->resize(size + QSize(1, 0));
  settle(4);
  window->resize(size);
  settle(8);
}

// The centre of the item, in window coordinates.
inline QPoint centreOf(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

// A press and release at the item's centre as it is laid out now.
inline void clickCentre(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
  ASSERT_TRUE(item);
  QTest::mouseClick(window, button, {}, centreOf(item));
}

// A click where the item is drawn: what just appeared (a menu, a dialog that grew) is laid out
// and placed on its next frame, and takes clicks there only from then on.
inline void clickDrawn(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
  ASSERT_TRUE(item);
  const QPointer<QQuickItem> target(item);
  ASSERT_TRUE(nextFrameDrawn(window));
  ASSERT_TRUE(target) << "gone before it was drawn";
  QTest::mouseClick(window, button, {}, centreOf(item));
}

}  // namespace vorlane::fakes
