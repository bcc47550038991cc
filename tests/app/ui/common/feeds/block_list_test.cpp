// Block lists: what a click does to the selection, how selected runs draw, and the keys that
// count, through real key events.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QTest>

#include "app/state/common/block_selection.h"
#include "app/ui/common/feeds/block_selection_model.h"
#include "tests/app/ui/common/kit_view.h"

using namespace vorlane;

namespace {

// Ids run from "t0" upwards, so the number in an id is also its row.
std::vector<std::string> blockRows(int n) {
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i) ids.push_back("t" + std::to_string(i));
  return ids;
}

BlockSelectionSet blockSet(std::initializer_list<int> rows) {
  BlockSelectionSet out;
  for (int r : rows) out.insert("t" + std::to_string(r));
  return out;
}

// Calls blockClick directly, with no view, so the selection rules are checked apart from key and
// mouse handling.
TEST(BlockSelection, ClickTable) {
  struct Case {
    const char* what;
    BlockSelectionSet before;
    int row;
    BlockClickKeys keys;
    BlockSelectionSet after;
    std::string_view log;
  };
  // The first flag is Shift, the second Command.
  const BlockClickKeys shift{true, false}, command{false, true}, both{true, true}, none{};
  // Shift fills the gap between the clicked row and the nearest end of the selection: 5 after {2}
  // adds 3, 4 and 5, and 0 before {2, 3, 4, 5} adds 0 and 1. A row between the first and last
  // selected ones lies in no such gap, so clicking 4 with {2, 7} does not even select 4. Ids no
  // longer among the rows give no end to extend from, but they stay in the set.
  const std::vector<Case> cases = {
      {"shift after the selection adds up to the row", blockSet({2}), 5, shift, blockSet({2, 3, 4, 5}), "shift left"},
      {"shift before it adds from the row", blockSet({2, 3, 4, 5}), 0, shift, blockSet({0, 1, 2, 3, 4, 5}),
       "shift left"},
      {"shift between selected rows adds nothing", blockSet({2, 7}), 4, shift, blockSet({2, 7}), "shift left"},
      {"shift on a selected row changes nothing", blockSet({2, 7}), 7, shift, blockSet({2, 7}), "shift left"},
      {"shift with nothing selected selects nothing", {}, 4, shift, {}, "shift left"},
      {"shift with only vanished ids selects nothing", {"gone"}, 4, shift, {"gone"}, "shift left"},
      {"shift wins over command", blockSet({2}), 4, both, blockSet({2, 3, 4}), "shift left"},
      {"command removes only that row", blockSet({1, 2, 8}), 2, command, blockSet({1, 8}), "meta left"},
      {"command adds a row", blockSet({1}), 6, command, blockSet({1, 6}), "meta left"},
      {"a click on a selected row clears all", blockSet({1, 2, 8}), 2, none, {}, "default click"},
      {"a click elsewhere selects just that row", blockSet({1, 2, 8}), 5, none, blockSet({5}), "default click"},
  };
  // The selection holds ids while a click names a row, so blockClick needs the row list to
  // translate between them.
  const auto rows = blockRows(10);
  for (const Case& c : cases) {
    const BlockClickOutcome out = blockClick(c.before, rows, c.row, c.keys);
    EXPECT_EQ(out.selection, c.after) << c.what;
    EXPECT_EQ(out.logLine, c.log) << c.what;
  }
}

TEST(BlockSelection, SelectedRunsHaveRoundedEndsOnly) {
  const auto rows = blockRows(10);
  const BlockSelectionSet selected = blockSet({3, 4, 5, 8});
  struct Case {
    int row;
    BlockRowLook look;
  };
  // The flags are selected, rounded top and rounded bottom. A selected row is square towards a
  // selected neighbour: 3 has 4 below it, so only its top is round. Unselected rows keep both ends
  // round, even 2 and 6, which touch the run.
  for (const Case& c : std::vector<Case>{{2, {false, true, true}},
                                         {3, {true, true, false}},
                                         {4, {true, false, false}},
                                         {5, {true, false, true}},
                                         {6, {false, true, true}},
                                         {8, {true, true, true}}}) {
    EXPECT_EQ(blockRowLook(selected, rows, c.row), c.look) << c.row;
  }
}

struct BlockList : ::testing::Test {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  // Declared before the view, so it outlives the scene that is loaded with it.
  state::Container container;
  kit_test::KitView v;
  // Belongs to the loaded scene; it is only borrowed here and is valid as long as the view keeps
  // that scene.
  BlockSelectionModel* selection = nullptr;

  void SetUp() override {
    ASSERT_TRUE(v.load("block_list.qml", {}, &container));
    selection = v.root()->findChild<BlockSelectionModel*>("selection");
    ASSERT_NE(selection, nullptr);
  }
  // A key as the windowing system reports it, with its key symbol.
  void key(QEvent::Type type, Qt::Key k, quint32 keysym, Qt::KeyboardModifiers mods) {
    // Qt::Key_Shift and Qt::Key_Control are the same for both sides of the keyboard, so the key
    // symbol, passed as the native virtual key, is what tells left from right.
    QKeyEvent e(type, k, mods, 0, keysym, 0);
    QCoreApplication::sendEvent(v.view.get(), &e);
  }
  void click(int row, Qt::KeyboardModifiers mods = {}) {
    // Far enough apart that no two clicks make a double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() / 4);
    // A failed assertion here leaves only this helper; the calling test goes on.
    QQuickItem* r = v.find(("blockRow" + std::to_string(row)).c_str());
    ASSERT_NE(r, nullptr);
    QTest::mouseClick(v.view.get(), Qt::LeftButton, mods,
                      r->mapToScene(QPointF(r->width() / 2, r->height() / 2)).toPoint());
    v.settle();
  }
  // Sorted so that tests do not depend on the model's order. Sorting as text matches row order
  // while the ids have one digit.
  QStringList selected() {
    QStringList s = selection->selected();
    s.sort();
    return s;
  }
};

// X11 key symbols of the left and right modifier keys.
constexpr quint32 kShiftL = 0xffe1, kShiftR = 0xffe2, kControlL = 0xffe3, kControlR = 0xffe4;

// The steps build on each other: each expected selection follows from the one before it, so a step
// cannot be moved or dropped alone.
TEST_F(BlockList, OnlyTheLeftKeysCount) {
  click(2);
  EXPECT_EQ(selected(), QStringList({"t2"}));

  // Right Shift: a plain click.
  key(QEvent::KeyPress, Qt::Key_Shift, kShiftR, Qt::ShiftModifier);
  // Had right Shift counted, the selection would have grown from t2 to t5.
  click(5, Qt::ShiftModifier);
  key(QEvent::KeyRelease, Qt::Key_Shift, kShiftR, {});
  EXPECT_EQ(selected(), QStringList({"t5"}));

  // Left Shift extends.
  key(QEvent::KeyPress, Qt::Key_Shift, kShiftL, Qt::ShiftModifier);
  // From {t5}, the gap up to row 7 is filled.
  click(7, Qt::ShiftModifier);
  key(QEvent::KeyRelease, Qt::Key_Shift, kShiftL, {});
  EXPECT_EQ(selected(), QStringList({"t5", "t6", "t7"}));

  // Right Control: a plain click on a selected row clears everything.
  key(QEvent::KeyPress, Qt::Key_Control, kControlR, Qt::ControlModifier);
  // As a toggle this would have removed only t6 and left t5 and t7.
  click(6, Qt::ControlModifier);
  key(QEvent::KeyRelease, Qt::Key_Control, kControlR, {});
  EXPECT_TRUE(selected().isEmpty());

  // Left Control toggles; with left Shift held too, Shift's rule applies.
  key(QEvent::KeyPress, Qt::Key_Control, kControlL, Qt::ControlModifier);
  click(1, Qt::ControlModifier);
  click(3, Qt::ControlModifier);
  EXPECT_EQ(selected(), QStringList({"t1", "t3"}));
  key(QEvent::KeyPress, Qt::Key_Shift, kShiftL, Qt::ShiftModifier | Qt::ControlModifier);
  // Shift fills on from t3, the last selected row, so t4 comes in and t2 stays out. A toggle would
  // have added t5 alone.
  click(5, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(selected(), QStringList({"t1", "t3", "t4", "t5"}));
  key(QEvent::KeyRelease, Qt::Key_Shift, kShiftL, Qt::ControlModifier);
  key(QEvent::KeyRelease, Qt::Key_Control, kControlL, {});

  // A Shift the click does not carry (its release went elsewhere) no longer counts.
  key(QEvent::KeyPress, Qt::Key_Shift, kShiftL, Qt::ShiftModifier);
  // The left key was seen going down, but the click carries no Shift modifier, and both are
  // needed. Extending would have kept t1 and t3 to t5.
  click(8);
  EXPECT_EQ(selected(), QStringList({"t8"}));
  key(QEvent::KeyRelease, Qt::Key_Shift, kShiftL, {});

  // Keys held when the application lost the keyboard are let go.
  key(QEvent::KeyPress, Qt::Key_Shift, kShiftL, Qt::ShiftModifier);
  QApplicationStateChangeEvent away(Qt::ApplicationInactive);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &away);
  // This click does carry Shift, so only the forgotten key press can make it plain; extending from
  // t8 would have selected t4 to t8.
  click(4, Qt::ShiftModifier);
  EXPECT_EQ(selected(), QStringList({"t4"}));
}

TEST_F(BlockList, SelectedRunDrawsAsOneBlock) {
  click(3);
  key(QEvent::KeyPress, Qt::Key_Shift, kShiftL, Qt::ShiftModifier);
  click(5, Qt::ShiftModifier);
  key(QEvent::KeyRelease, Qt::Key_Shift, kShiftL, {});
  key(QEvent::KeyPress, Qt::Key_Control, kControlL, Qt::ControlModifier);
  click(8, Qt::ControlModifier);
  key(QEvent::KeyRelease, Qt::Key_Control, kControlL, {});
  // The checks below describe exactly this selection, so the test stops if the clicks did not
  // produce it.
  ASSERT_EQ(selected(), QStringList({"t3", "t4", "t5", "t8"}));
  struct Case {
    int row;
    bool selected, top, bottom;
  };
  for (const Case& c : std::vector<Case>{{2, false, true, true},
                                         {3, true, true, false},
                                         {4, true, false, false},
                                         {5, true, false, true},
                                         {8, true, true, true}}) {
    QQuickItem* r = v.find(("blockRow" + std::to_string(c.row)).c_str());
    EXPECT_EQ(r->property("selected").toBool(), c.selected) << c.row;
    EXPECT_EQ(r->property("roundTop").toBool(), c.top) << c.row;
    EXPECT_EQ(r->property("roundBottom").toBool(), c.bottom) << c.row;
  }
  // The middle of the run is blue right up to its edges; a single row is rounded off there.
  const QImage shot = v.view->grabWindow();
  // One pixel in from the top-left corner, a square corner is already filled while a rounded one
  // still shows what lies behind. Scene points serve as image pixels, which holds at a device
  // pixel ratio of 1.
  const QPointF middle = v.find("blockRow4")->mapToScene(QPointF(1, 1));
  const QPointF single = v.find("blockRow8")->mapToScene(QPointF(1, 1));
  EXPECT_GT(shot.pixelColor(middle.toPoint()).blue(), 60);
  EXPECT_LT(shot.pixelColor(single.toPoint()).blue(), 60);
  v.shot("block_list_selected_run");
}

TEST_F(BlockList, HeaderTitlesAreUpperCaseOverTheirColumns) {
  // The text itself is in capitals, not merely drawn so by the font.
  EXPECT_EQ(v.find("blockTitle0")->property("text").toString(), "NAME");
  EXPECT_EQ(v.find("blockTitle2")->property("text").toString(), "STATUS");
  // The first column takes what the fixed ones leave: 420 - 90 - 110.
  EXPECT_DOUBLE_EQ(v.find("blockTitle1")->mapToScene(QPointF(0, 0)).x(), 220 + 13);
}

}  // namespace
