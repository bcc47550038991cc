#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <memory>

#include "tests/support/screen_view.h"
#include "tests/support/window_items.h"

using namespace vorlane;

namespace {

// A scene given as QML text, shown in a view of its own.
struct RestScene : fakes::ScreenView {
  std::unique_ptr<QQuickItem> root;

  bool show(const QByteArray& qml) {
    view = std::make_unique<QQuickView>();
    view->resize(200, 200);
    QQmlComponent component(view->engine());
    component.setData("import QtQuick\n" + qml, QUrl());
    root.reset(qobject_cast<QQuickItem*>(component.create()));
    if (!root) {
      ADD_FAILURE() << component.errorString().toStdString();
      return false;
    }
    root->setParentItem(view->contentItem());
    view->show();
    return true;
  }
  QQuickItem* item(const char* name) { return fakes::findInWindow(view.get(), name, false); }
};

// Each kind of motion is waited out: the item ends where its motion takes it.
TEST(ScreenRest, WaitsOutEachKindOfMotion) {
  struct Case {
    const char* what;
    const char* qml;
    const char* property;  // of the item "box" once at rest
    double atRest;
  };
  const Case cases[] = {
      {"animation", "Item { Rectangle { objectName: 'box'; NumberAnimation on x { to: 100; duration: 400 } } }", "x",
       100},
      {"behaviour",
       "Item { Rectangle { objectName: 'box'; Behavior on opacity { NumberAnimation { duration: 400 } }\n"
       "  Component.onCompleted: opacity = 0.25 } }",
       "opacity", 0.25},
      {"transition",
       "Item { Rectangle { objectName: 'box'; states: State { name: 'right'; PropertyChanges { target: box; y: 80 } }\n"
       "  id: box; transitions: Transition { NumberAnimation { property: 'y'; duration: 400 } }\n"
       "  Component.onCompleted: state = 'right' } }",
       "y", 80},
      {"group after a pause",
       "Item { Rectangle { objectName: 'box'; SequentialAnimation on width { running: true\n"
       "  PauseAnimation { duration: 200 } NumberAnimation { to: 60; duration: 200 } } } }",
       "width", 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestScene s;
    ASSERT_TRUE(s.show(c.qml));
    EXPECT_EQ(fakes::waitForRest(s.view.get()).toStdString(), "");
    ASSERT_TRUE(s.item("box"));
    EXPECT_DOUBLE_EQ(s.item("box")->property(c.property).toDouble(), c.atRest);
  }
}

// What turns for ever is named with its parents, and let run once accepted by name.
TEST(ScreenRest, NamesWhatTurnsForEverAndLetsTheAcceptedRun) {
  RestScene s;
  ASSERT_TRUE(
      s.show("Item { objectName: 'page'; Item { objectName: 'spinner'; Rectangle { width: 10; height: 10\n"
             "  RotationAnimation on rotation { from: 0; to: 360; duration: 500; loops: Animation.Infinite } } } }"));
  const QStringList moving = fakes::stillMoving(s.view.get());
  ASSERT_EQ(moving.size(), 1) << moving.join("; ").toStdString();
  EXPECT_TRUE(moving[0].contains("RotationAnimation")) << moving[0].toStdString();
  EXPECT_TRUE(moving[0].contains("spinner < page")) << moving[0].toStdString();
  QStringList accepted;
  EXPECT_TRUE(fakes::stillMoving(s.view.get(), {"spinner"}, &accepted).isEmpty());
  EXPECT_EQ(accepted.size(), 1);
  EXPECT_EQ(fakes::waitForRest(s.view.get(), {.accepting = {"spinner"}}).toStdString(), "");
}

// An image that loads is waited for; a behaviour whose property was then set round it (as from
// C++) is not, though the property never reaches the behaviour's target.
TEST(ScreenRest, WaitsForLoadsAndNotForABehaviourLeftBehind) {
  RestScene s;
  ASSERT_TRUE(
      s.show("Item { Image { objectName: 'picture'; asynchronous: true\n"
             "  source: 'file://" VORLANE_TEST_DATA_DIR "/screenshots/legible.png' }\n"
             "  Rectangle { objectName: 'box'; Behavior on x { NumberAnimation { duration: 100 } }\n"
             "    Component.onCompleted: x = 10 } }"));
  EXPECT_EQ(fakes::waitForRest(s.view.get()).toStdString(), "");
  EXPECT_EQ(s.item("picture")->property("status").toInt(), 1) << "ready";
  EXPECT_DOUBLE_EQ(s.item("box")->x(), 10);
  s.item("box")->setX(30);
  EXPECT_EQ(fakes::waitForRest(s.view.get()).toStdString(), "");
  EXPECT_DOUBLE_EQ(s.item("box")->x(), 30);
}

}  // namespace
