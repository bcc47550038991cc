#pragma once

// A view of one test scene from tests/data/controls, rendered offscreen, with screenshots written
// to <build>/screenshots/.

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QQuickView>

#include <memory>

#include "app/main.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/screen_view.h"

namespace vorlane::controls_test {

struct ControlsView : fakes::ScreenView {
  ControlsView() { view = std::make_unique<QQuickView>(); }
  // What the scene shows turning for as long as it is seen, let run by load() and grab().
  fakes::Rest turning;

  bool load(const char* file) {
    prepareEngine(*view->engine());
    view->setSource(QUrl::fromLocalFile(QStringLiteral(VORLANE_TEST_DATA_DIR "/controls/") + file));
    if (view->status() != QQuickView::Ready) {
      ADD_FAILURE() << view->errors().value(0).toString().toStdString();
      return false;
    }
    view->show();
    settle(turning);
    return true;
  }
  QQuickItem* find(const char* name) const { return view->rootObject()->findChild<QQuickItem*>(name); }
  // The window as drawn now, cut to item's box.
  QImage grab(QQuickItem* item) {
    settle(turning);
    const QImage all = view->grabWindow();
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return all.copy(box.toAlignedRect());
  }
};

}  // namespace vorlane::controls_test
