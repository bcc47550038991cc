#pragma once

// Screenshots of the shared view kit: <build>/screenshots/<family>_<state>.png.

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickView>

#include "tests/support/fake_crash_reporter.h"

namespace vorlane::controls_test {

inline void kitShoot(QQuickView& view, const QString& name) {
  fakes::processEventsUntil([] { return false; }, 300);
  const QString folder = QStringLiteral(VORLANE_BINARY_DIR) + "/screenshots";
  QDir().mkpath(folder);
  const QImage shot = view.grabWindow();
  ASSERT_FALSE(shot.isNull());
  ASSERT_TRUE(shot.save(folder + "/" + name + ".png"));
}

}  // namespace vorlane::controls_test
