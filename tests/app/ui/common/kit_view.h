#pragma once

// A QML scene of the shared view kit from tests/data/kit, given initial properties, rendered
// offscreen over a container of the test's own; animations and QML timers run on a clock that
// moves only when told, and screenshots go to <build>/screenshots/.

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QVariantAnimation>
#include <QVariantMap>

#include <memory>

#include "app/main.h"
#include "app/state/engine_container.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/screen_view.h"

namespace vorlane::kit_test {

// Qt's animation clock, moved by hand: QML timers and animations see only this time.
class ManualAnimationClock final : public QAnimationDriver {
 public:
  ManualAnimationClock() {
    install();
    current_ = this;
    // With nothing but QML timers running, Qt times them with a real timer instead of this
    // clock; an endless animation keeps the clock in charge.
    keepDriving_.setStartValue(0.0);
    keepDriving_.setEndValue(1.0);
    keepDriving_.setDuration(1000);
    keepDriving_.setLoopCount(-1);
    keepDriving_.start();
  }
  ~ManualAnimationClock() override {
    keepDriving_.stop();
    uninstall();
    current_ = nullptr;
  }
  // The clock installed now, if any.
  static ManualAnimationClock* current() { return current_; }
  qint64 elapsed() const override { return now_; }
  // Moves the clock in frame-sized steps, letting the loop run after each one.
  void advanceBy(int ms) {
    while (ms > 0) {
      const int step = ms < 16 ? ms : 16;
      now_ += step;
      ms -= step;
      advance();
      QCoreApplication::processEvents();
    }
  }

 private:
  qint64 now_ = 0;
  QVariantAnimation keepDriving_;
  static inline ManualAnimationClock* current_ = nullptr;
};

struct KitView : fakes::ScreenView {
  KitView() { view = std::make_unique<QQuickView>(); }

  // Views that reach state find `container` through their engine.
  bool load(const char* file, const QVariantMap& properties = {}, state::Container* container = nullptr) {
    prepareEngine(*view->engine());
    if (container) EngineContainer::attach(*view->engine(), *container);
    view->setInitialProperties(properties);
    view->setSource(QUrl::fromLocalFile(QStringLiteral(VORLANE_TEST_DATA_DIR "/kit/") + file));
    if (view->status() != QQuickView::Ready) {
      ADD_FAILURE() << view->errors().value(0).toString().toStdString();
      return false;
    }
    view->show();
    settle();
    return true;
  }
  QQuickItem* root() const { return view->rootObject(); }
  // By object name, through the item tree (items a Repeater or a view makes have no QObject
  // parent there) and then the object tree.
  QQuickItem* find(const char* name) const { return findIn(root(), QString::fromLatin1(name)); }
  static QQuickItem* findIn(QQuickItem* at, const QString& name) {
    if (!at) return nullptr;
    if (at->objectName() == name) return at;
    for (QQuickItem* child : at->childItems()) {
      if (QQuickItem* hit = findIn(child, name)) return hit;
    }
    return at->findChild<QQuickItem*>(name, Qt::FindDirectChildrenOnly);
  }
  // Whether an item of that name exists and shows.
  bool shows(const char* name) const {
    QQuickItem* item = find(name);
    return item && item->isVisible() && item->opacity() > 0;
  }

 protected:
  // Animations on a clock moved by hand run to their end while the view settles, a frame's time
  // a look; a view at rest keeps its clock, which the test moves itself.
  void step(bool moving) override {
    if (ManualAnimationClock* clock = ManualAnimationClock::current(); clock && moving) clock->advanceBy(16);
  }
};

}  // namespace vorlane::kit_test
