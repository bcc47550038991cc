#pragma once

// What screen tests do to a window the way a user sees it: let it come to rest, click an item
// where it is drawn, and save the window as a screenshot in build/screenshots/.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_crash_reporter.h"
#include "tests/support/ink_boxes.h"
#include "tests/support/window_items.h"

namespace vorlane::fakes {

// What a shot or a settle lets run: indicators that turn for as long as they show (a landing's
// spinner, a "busy" state), by object name of the indicator or an item it sits in. Whatever moves
// inside them is let be; everything else must have stopped.
struct Rest {
  QStringList accepting;
};

namespace rest_detail {

inline QObject* upOf(const QObject* o) {
  if (const auto* item = qobject_cast<const QQuickItem*>(o); item && item->parentItem()) return item->parentItem();
  return o->parent();
}

// The object's name or type, then its named parents: "QQuickNumberAnimation < flowPage < flowEntry".
inline QString describe(const QObject* o) {
  QStringList chain;
  const QString type = QString::fromLatin1(o->metaObject()->className());
  chain << (o->objectName().isEmpty() ? type : o->objectName() + " (" + type + ")");
  int unnamed = 0;
  for (const QObject* at = upOf(o); at && chain.size() < 7; at = upOf(at)) {
    if (!at->objectName().isEmpty()) {
      chain << at->objectName();
    } else if (chain.size() == 1 && unnamed++ < 2) {
      chain << QString::fromLatin1(at->metaObject()->className());
    }
  }
  return chain.join(QStringLiteral(" < "));
}

// Whether the object is, or sits in, one of the accepted indicators (through its items and its
// owners both: an indicator's animation hangs off the indicator's inner item).
inline bool insideAccepted(const QObject* o, const QStringList& accepting) {
  if (accepting.isEmpty()) return false;
  for (const QObject* at = o; at; at = at->parent()) {
    if (accepting.contains(at->objectName())) return true;
    for (const QQuickItem* item = qobject_cast<const QQuickItem*>(at); item; item = item->parentItem())
      if (accepting.contains(item->objectName())) return true;
  }
  return false;
}

// The values of the properties under behaviours at the last look.
using BehaviourValues = QHash<const QObject*, QVariant>;

// Why the object is still on its way, or empty when it is not.
inline QString motionOf(const QObject* o, BehaviourValues* lastLook) {
  const auto flag = [o](const char* name) { return o->property(name).toBool(); };
  if (o->inherits("QQuickAbstractAnimation"))
    return flag("running") && !flag("paused") ? QStringLiteral("runs") : QString();
  if (o->inherits("QQuickTransition")) return flag("running") ? QStringLiteral("runs") : QString();
  if (o->inherits("QQuickBehavior")) {
    // A behaviour's animation says nothing of itself: it is on its way while the property is not
    // yet where it was sent, and still changes (a write that went round the behaviour, as an
    // animation's, leaves it short of its target for good).
    if (!flag("enabled")) return {};
    const QVariant target = o->property("targetValue");
    const auto property = o->property("targetProperty").value<QQmlProperty>();
    if (!target.isValid() || !property.isValid()) return {};
    const QVariant now = property.read();
    bool changes = true;
    if (lastLook) {
      const auto at = lastLook->constFind(o);
      changes = at == lastLook->constEnd() || *at != now;
      lastLook->insert(o, now);
    }
    return now != target && changes ? "on its way to " + target.toString() + " for " + property.name() : QString();
  }
  if (o->inherits("QQuickFlickable") || o->inherits("QQuickPathView"))
    return flag("moving") ? QStringLiteral("moves") : QString();
  // The Controls' busy indicator and a progress bar of no known progress move in scene-graph
  // nodes of their own, drawn on every frame.
  if (o->inherits("QQuickBusyIndicator"))
    return flag("running") && static_cast<const QQuickItem*>(o)->isVisible() ? QStringLiteral("turns") : QString();
  if (o->inherits("QQuickProgressBar"))
    return flag("indeterminate") && static_cast<const QQuickItem*>(o)->isVisible() ? QStringLiteral("runs") : QString();
  if (o->inherits("QQuickAnimatedImage"))
    return flag("playing") && !flag("paused") && o->property("frameCount").toInt() > 1 ? QStringLiteral("plays")
                                                                                       : QString();
  // Images, loaders and the kit's network images all say "Loading" while they load.
  const QMetaObject* meta = o->metaObject();
  if (const int at = meta->indexOfProperty("status"); at >= 0) {
    const QMetaProperty status = meta->property(at);
    if (status.isEnumType() && qstrcmp(status.enumerator().valueToKey(status.read(o).toInt()), "Loading") == 0)
      return QStringLiteral("loads");
  }
  return {};
}

}  // namespace rest_detail

// What moves in the window now, one line each, named with its parents: an animation or a
// transition running, a behaviour on its way, a view still moving, an image or a loader loading.
// Found through the window's items, popups and overlays included, and all objects they own.
// Given the values of an earlier look, a behaviour counts only while its property still changes.
// What sits in an accepted indicator is left out, and listed in `accepted`.
inline QStringList stillMoving(QQuickWindow* window, const QStringList& accepting = {}, QStringList* accepted = nullptr,
                               rest_detail::BehaviourValues* lastLook = nullptr) {
  QStringList moving, kept;
  if (!window) return moving;
  QSet<const QObject*> seen;
  std::vector<const QObject*> next{window};
  while (!next.empty()) {
    const QObject* o = next.back();
    next.pop_back();
    if (!o || seen.contains(o) || qobject_cast<const QQmlEngine*>(o)) continue;
    seen.insert(o);
    if (const QString motion = rest_detail::motionOf(o, lastLook); !motion.isEmpty()) {
      if (rest_detail::insideAccepted(o, accepting)) {
        kept << rest_detail::describe(o) + ": " + motion;
      } else {
        moving << rest_detail::describe(o) + ": " + motion;
      }
    }
    for (const QObject* child : o->children()) next.push_back(child);
    if (const auto* item = qobject_cast<const QQuickItem*>(o))
      for (const QQuickItem* child : item->childItems()) next.push_back(child);
  }
  if (window->contentItem() && !seen.contains(window->contentItem())) {
    // Not owned by the window: walked through its items alone.
    std::vector<const QQuickItem*> items{window->contentItem()};
    while (!items.empty()) {
      const QQuickItem* item = items.back();
      items.pop_back();
      if (seen.contains(item)) continue;
      seen.insert(item);
      if (const QString motion = rest_detail::motionOf(item, lastLook); !motion.isEmpty())
        moving << rest_detail::describe(item) + ": " + motion;
      for (const QQuickItem* child : item->childItems()) items.push_back(child);
    }
  }
  if (accepted) *accepted = kept;
  return moving;
}

// How long a window at rest draws no frame and nothing in it moves, before it counts as at rest.
inline constexpr int kQuietMs = 300;

// Waits, with the usual patience, until the window has come to rest: nothing found moving but the
// accepted indicators, a frame drawn since the wait began (so every item is polished and laid
// out), and for kQuietMs no frame drawn, or, while an accepted indicator turns, nothing else
// moving over two frames or more. `step(moving)` runs before each look, told whether the last
// one found something moving: a clock moved by hand moves there.
// Empty once at rest; else what still moved when the patience ran out.
inline QString waitForRest(QQuickWindow* window, const Rest& rest = {}, const std::function<void(bool)>& step = {}) {
  if (!window) return QStringLiteral("no window");
  constexpr int kLookEveryMs = 20;
  QElapsedTimer sinceFrame, sinceCalm, sinceLook;
  bool drawn = false;
  int framesSinceCalm = 0;
  const QPointer<QQuickWindow> guard(window);
  const QMetaObject::Connection c = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
    drawn = true;
    ++framesSinceCalm;
    sinceFrame.restart();
  });
  window->update();
  QStringList moving{QStringLiteral("not looked at yet")};
  bool looked = false;
  QStringList accepted;
  rest_detail::BehaviourValues lastLook;
  const bool rested = processEventsUntil([&] {
    if (!guard) return true;
    if (!sinceLook.isValid() || sinceLook.elapsed() >= kLookEveryMs) {
      if (step) step(looked && !moving.isEmpty());
      moving = stillMoving(window, rest.accepting, &accepted, &lastLook);
      looked = true;
      sinceLook.restart();
      if (!moving.isEmpty() || !sinceCalm.isValid()) {
        sinceCalm.restart();
        framesSinceCalm = 0;
      }
    }
    if (!moving.isEmpty() || !drawn || sinceCalm.elapsed() < kQuietMs) return false;
    return sinceFrame.elapsed() >= kQuietMs || (!accepted.isEmpty() && framesSinceCalm >= 2);
  });
  QObject::disconnect(c);
  if (!guard) return QStringLiteral("the window was closed while it settled");
  if (rested) return {};
  if (!drawn) return QStringLiteral("no frame was drawn");
  if (!moving.isEmpty()) return "still moving: " + moving.join(QStringLiteral("; "));
  return "frames kept coming, with nothing found moving (an item that repaints for ever?); accepted: " +
         (accepted.isEmpty() ? QStringLiteral("none running") : accepted.join(QStringLiteral("; ")));
}

// Fails the test with what still moves when the window does not come to rest.
inline bool settleView(QQuickWindow* window, const Rest& rest = {}, const std::function<void(bool)>& step = {}) {
  const QString moving = waitForRest(window, rest, step);
  EXPECT_TRUE(moving.isEmpty()) << "the window did not come to rest within " << kPatienceMs
                                << " ms: " << moving.toStdString();
  return moving.isEmpty();
}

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

// Waits for the window to come to rest, then saves it as saveShot() does; a window that does not
// come to rest fails the test naming what moves, and is saved as it is.
inline void shootView(QQuickWindow* window, const QString& name, const Rest& rest = {},
                      const std::function<void(bool)>& step = {}, QImage* shot = nullptr) {
  settleView(window, rest, step);
  saveShot(window, name, shot);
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
inline QPoint centreOf(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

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

// The base of a screen test's fixture: its view, settled and shot at rest.
//   shot("scenes_list_full");                                  // all at rest
//   shot("landing_busy", {.accepting = {"landingBusy"}});      // all but the spinner at rest
//   click...; settle();                                        // the same wait, without a picture
class ScreenView {
 public:
  ScreenView() = default;
  ScreenView(ScreenView&&) = default;
  ScreenView& operator=(ScreenView&&) = default;
  virtual ~ScreenView() = default;

  std::unique_ptr<QQuickView> view;
  QImage lastShot;  // the last one shot() took

  // Waits until the view has come to rest; fails the test with what still moves.
  bool settle(const Rest& rest = {}) {
    return settleView(shotWindow(), rest, [this](bool moving) { step(moving); });
  }
  // At rest, the view saved as build/screenshots/<name>.png with its ink boxes.
  void shot(const QString& name, const Rest& rest = {}) {
    beforeShot();
    settle(rest);
    saveShot(shotWindow(), name, &lastShot);
  }

 protected:
  // Runs before each look while the view settles, told whether the last look found something
  // moving: a fixture whose clock the test moves by hand moves it here.
  virtual void step(bool /*moving*/) {}
  // Runs before each shot, ahead of the wait: a fixture whose clock the test moves gives it the
  // rounds its screens take to settle there (a wait for rest never moves that clock: it would
  // run a held request into its timeout).
  virtual void beforeShot() {}
  virtual QQuickWindow* shotWindow() { return view.get(); }
};

}  // namespace vorlane::fakes
