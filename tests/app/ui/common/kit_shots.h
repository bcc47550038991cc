#pragma once

// Screenshots of the shared view kit: <build>/screenshots/<family>_<state>.png.

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickView>

#include "tests/support/fake_crash_reporter.h"
#include "tests/support/screen_view.h"

namespace vorlane::controls_test {

inline void kitShoot(QQuickView& view, const QString& name) {
  fakes::settleFor(300);
  fakes::saveShot(&view, name);
}

}  // namespace vorlane::controls_test
