// The take and render menus: their element tables, texts and error details as plain functions,
// then the menus over a signed-in run against the fake cloud (real HTTP, real SQLite cache).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/state/engine_container.h"
#include "app/state/platform/clipboard_provider.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/takes/take_state_controller.h"
#include "app/ui/common/toast_stack_model.h"
#include "app/ui/record_menus/record_menu_models.h"
#include "app/ui/record_menus/record_menus.h"
#include "app/utils/string_extension.h"
#include "tests/support/account_fixture.h"
#include "tests/support/fake_platform.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_view.h"
#include "tests/support/window_items.h"

using namespace vorlane;
using namespace vorlane::scenes;

// gtest finds PrintTo by argument-dependent lookup, so the overload has to sit in the namespace of
// the Qt types. These macros open and close that namespace when Qt is built with one and expand to
// nothing otherwise. A failed list comparison then prints as "Rename | Export" on one line.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << list.join(" | ").toStdString(); }
QT_END_NAMESPACE

namespace {

// "Label", "Label !" (destructive), "Label (off)" (shown, not offered), "---" (separator).
std::vector<std::string> menuShape(const MenuElements& menu) {
  // Flattens a menu into strings so that one vector comparison checks order, labels and flags
  // together. The suffixes are independent and " !" comes first, so an element that is both
  // destructive and disabled would read "Delete ! (off)". A separator contributes only "---"; its
  // label and flags are not looked at.
  std::vector<std::string> out;
  for (const MenuElement& e : menu) {
    if (e.separator) {
      out.push_back("---");
      continue;
    }
    out.push_back(e.label.toStdString() + (e.destructive ? " !" : "") + (e.enabled ? "" : " (off)"));
  }
  return out;
}

// Builds a take with fixed identity, so cases differ only in status and type. Its uid "tk_menu"
// deliberately differs from the peek's "tk_peek" used below, which lets an expectation tell which
// of the two a text came from.
Take menuTake(TakeStatus status, TakeType type = TakeType(StillARTakeType{})) {
  Take t;
  t.id = 11;
  t.uid = "tk_menu";
  t.sequenceNumber = 4;
  t.status = std::move(status);
  t.takeType = std::move(type);
  return t;
}

// The render counterpart of menuTake, a video of 0 to 47 unless a case gives another type. The uid
// "rn_menu" is what the Copy UID expectation turns into "r-rn_menu".
Render menuRender(RenderStatus status, RenderType type = RenderType::video(0, 47)) {
  Render r;
  r.id = 21;
  r.uid = "rn_menu";
  r.takeSequenceNumber = 4;
  r.status = std::move(status);
  r.renderType = std::move(type);
  return r;
}

// Runs getTakeMenu over a table of selection and take state. One selected uid, or none, gives the
// full menu for the take's status; two or more reduce it to a single counted Delete, whatever the
// status. A take that is not synced gets the same short menu as a processing or deleted one,
// because nothing is known that would allow Rename or Export.
TEST(TakeMenuTable, ElementsFollowTheSelectionAndTheKnownTake) {
  const TakeStatus failed = TakeStatus::failedStatus(TakeErrorType::timeout(), std::nullopt, "took too long");
  const TakeType placeholder = TakeType::placeholderTakeType(TakePlaceholderType{});
  // Wraps a take as already loaded from the network. The default Instant serves as load time, as
  // no expectation here depends on it.
  const auto synced = [](Take t) { return TakeState::synced(std::move(t), LoadSource::network(), Instant()); };
  struct Case {
    const char* name;
    UidSet selection;
    TakeState state;
    std::vector<std::string> shape;
  };
  const UidSet one{"tk_menu"};
  // A placeholder type adds its own Copy Error Details and a separator before Delete, on top of
  // what the status gives. A failed placeholder therefore lists Copy Error Details twice: first
  // for the failure, then for the placeholder.
  const Case cases[] = {
      {"not synced", one, TakeState::notSynced(), {"Copy UID", "---", "Delete !"}},
      {"empty selection", {}, TakeState::notSynced(), {"Copy UID", "---", "Delete !"}},
      {"default",
       one,
       synced(menuTake(TakeStatus::defaultStatus())),
       {"Rename", "Export", "Copy UID", "---", "Delete !"}},
      {"processing", one, synced(menuTake(TakeStatus::processingStatus())), {"Copy UID", "---", "Delete !"}},
      {"deleted", one, synced(menuTake(TakeStatus::deleted())), {"Copy UID", "---", "Delete !"}},
      {"failed", one, synced(menuTake(failed)), {"Retry (off)", "Copy UID", "---", "Copy Error Details", "Delete !"}},
      {"processing placeholder",
       one,
       synced(menuTake(TakeStatus::processingStatus(), placeholder)),
       {"Copy UID", "---", "Copy Error Details", "---", "Delete !"}},
      {"failed placeholder",
       one,
       synced(menuTake(failed, placeholder)),
       {"Retry (off)", "Copy UID", "---", "Copy Error Details", "Copy Error Details", "---", "Delete !"}},
      {"three selected", {"tk_a", "tk_b", "tk_menu"}, synced(menuTake(TakeStatus::defaultStatus())), {"Delete (3) !"}},
      {"two selected, failed", {"tk_a", "tk_menu"}, synced(menuTake(failed)), {"Delete (2) !"}},
  };
  // The peek carries a uid of its own, so the Copy UID check below proves that the text is built
  // from the peek and not from the synced take, even where both are present.
  TakePeek peek;
  peek.uid = "tk_peek";
  peek.sequenceNumber = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MenuElements menu = getTakeMenu(c.selection, peek, c.state);
    EXPECT_EQ(menuShape(menu), c.shape);
    // Copy UID names the peek's take.
    for (const MenuElement& e : menu) {
      // Menus for several takes have no Copy UID, so the check applies only where the element
      // exists; the shape comparison above already settles whether it should.
      if (e.action == MenuAction::CopyUid) {
        EXPECT_EQ(e.text, "t-tk_peek");
      }
    }
  }
  // The disabled Retry says why, and is never offered as an action.
  const MenuElements failedMenu = getTakeMenu(one, peek, synced(menuTake(failed)));
  // front() is the Retry element, as the "failed" row of the table fixes it in first place.
  // offers() must be false for it even though the element is in the list, because it is present
  // but disabled.
  EXPECT_EQ(failedMenu.front().tooltip, kTakeRetryTooltip);
  EXPECT_FALSE(offers(failedMenu, MenuAction::Retry));
  EXPECT_TRUE(offers(failedMenu, MenuAction::CopyErrorDetails));
  const MenuElements placeholderMenu = getTakeMenu(one, peek, synced(menuTake(failed, placeholder)));
  // Index 4 is the second Copy Error Details: 0 Retry, 1 Copy UID, 2 separator, 3 the failure's
  // details, 4 the placeholder's. Its text names the take's uid "tk_menu", unlike Copy UID, which
  // names the peek's.
  EXPECT_EQ(placeholderMenu[4].text, "t-tk_menu\nFailed to Create Take");
}

// Runs getRenderMenu over status and type. Retry needs a failed or cancelled render of type video
// or still, so thumbnail, test and unknown types go without it. Only a failed status turns Delete
// into "Delete and Refund" and adds the error details.
TEST(RenderMenuTable, ElementsFollowStatusAndTypeWhateverTheSelection) {
  const RenderStatus failed = RenderStatus::failedStatus(RenderErrorType::rendering(), std::nullopt, "gpu lost");
  struct Case {
    const char* name;
    Render render;
    std::vector<std::string> shape;
  };
  const Case cases[] = {
      {"failed video",
       menuRender(failed),
       {"Retry", "Copy UID", "---", "Copy Error Details", "---", "Delete and Refund !"}},
      {"failed still",
       menuRender(failed, RenderType::still(3)),
       {"Retry", "Copy UID", "---", "Copy Error Details", "---", "Delete and Refund !"}},
      {"failed thumbnail",
       menuRender(failed, RenderType::thumbnail(0)),
       {"Copy UID", "---", "Copy Error Details", "---", "Delete and Refund !"}},
      {"failed test",
       menuRender(failed, RenderType::test(0)),
       {"Copy UID", "---", "Copy Error Details", "---", "Delete and Refund !"}},
      {"cancelled still",
       menuRender(RenderStatus::cancelled(), RenderType::still(3)),
       {"Retry", "Copy UID", "---", "Delete !"}},
      {"cancelled unknown type",
       menuRender(RenderStatus::cancelled(), RenderType::unknown()),
       {"Copy UID", "---", "Delete !"}},
      {"rendering", menuRender(RenderStatus::rendering(12, 48)), {"Cancel", "Copy UID", "---", "Delete !"}},
      {"queued for stabilizing", menuRender(RenderStatus::queuedForStabilizing()), {"Copy UID", "---", "Delete !"}},
      {"default", menuRender(RenderStatus::defaultStatus()), {"Export", "Copy UID", "---", "Delete !"}},
      {"deleted", menuRender(RenderStatus::deleted()), {"Copy UID", "---", "Delete !"}},
      {"unknown", menuRender(RenderStatus::unknown()), {"Copy UID", "---", "Delete !"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same shape is expected for one selected render and for three: unlike the take menu, this
    // one neither collapses nor shows a count.
    EXPECT_EQ(menuShape(getRenderMenu(c.render, {"rn_menu"})), c.shape);
    EXPECT_EQ(menuShape(getRenderMenu(c.render, {"rn_a", "rn_b", "rn_menu"})), c.shape);
  }
  // The remaining statuses that offer Cancel, all with the same menu. queuedForStabilizing is kept
  // in the table above instead because it is expected without Cancel, while stabilizing has it.
  // The empty selection used here adds a third selection size to the two tried above.
  for (const RenderStatus& s : {RenderStatus::queued(), RenderStatus::queuedForPreparation(), RenderStatus::preparing(),
                                RenderStatus::queuedForRendering(), RenderStatus::queuedForPackaging(),
                                RenderStatus::packaging(), RenderStatus::queuedForVodPackaging(),
                                RenderStatus::vodPackaging(), RenderStatus::stabilizing(), RenderStatus::building()}) {
    SCOPED_TRACE(s.toString());
    EXPECT_EQ(menuShape(getRenderMenu(menuRender(s), {})),
              (std::vector<std::string>{"Cancel", "Copy UID", "---", "Delete !"}));
  }
  // For a failed video, index 0 is Retry and index 1 is Copy UID. Renders take the prefix "r-"
  // where takes take "t-".
  EXPECT_EQ(getRenderMenu(menuRender(failed), {})[1].text, "r-rn_menu");
}

// Checks the plain text functions. Error details are four parts joined by newlines: prefixed uid,
// error type, message, stack trace. An absent message or trace still fills its place with the word
// "null", so the number of parts stays fixed.
TEST(RecordMenuTexts, ErrorDetailsConfirmationsAndToasts) {
  const std::string trace = "Traceback (most recent call last):\n  File \"render.py\", line 3, in <module>\nboom";
  // The expected trace is produced by the same sanitizer the code is meant to use, so this checks
  // that the trace goes through it and comes last, not what the sanitizer changes.
  EXPECT_EQ(takeErrorDetails("tk_1", FailedTakeStatus{TakeErrorType::stale(), trace, "no frames"}),
            "t-tk_1\nTakeErrorType.stale()\nno frames\n" +
                StringExtension::toStackTraceSanitized(QString::fromStdString(trace)));
  EXPECT_EQ(takeErrorDetails("tk_1", FailedTakeStatus{TakeErrorType::timeout(), std::nullopt, "slow"}),
            "t-tk_1\nTakeErrorType.timeout()\nslow\nnull");
  EXPECT_EQ(renderErrorDetails("rn_1", FailedRenderStatus{RenderErrorType::packaging(), std::nullopt, std::nullopt}),
            "r-rn_1\nRenderErrorType.packaging()\nnull\nnull");

  EXPECT_EQ(takeDeleteTitle(1), "Delete Take");
  EXPECT_EQ(takeDeleteTitle(3), "Delete Takes");
  // The first argument is the number selected, the second the sequence number. A count of 1 names
  // the record by its number, as in "Take 3"; a larger count shows the count and ignores the
  // number, so (2, 10) for renders gives "2" and not "10".
  EXPECT_EQ(takeDeleteBody(1, 3), "Are you sure you want to delete <b>Take 3</b> ?");
  EXPECT_EQ(takeDeleteBody(3, 3), "Are you sure you want to delete <b>3</b> Takes ?");
  EXPECT_EQ(renderDeleteBody(1, 10), "Are you sure you want to delete <b>Render of Take 10</b> ?");
  EXPECT_EQ(renderDeleteBody(2, 10), "Are you sure you want to delete <b>2</b> Renders ?");
  EXPECT_EQ(
      renderDeleteTitle(menuRender(RenderStatus::failedStatus(RenderErrorType::timeout(), std::nullopt, std::nullopt))),
      "Delete and Refund");
  EXPECT_EQ(renderDeleteTitle(menuRender(RenderStatus::defaultStatus())), "Delete");

  struct Toast {
    std::size_t count;
    const char* noun;
    const char* text;
  };
  // Only a count of exactly 1 is singular; 0 takes the plural, giving "0 Renders Deleted".
  for (const Toast& t :
       {Toast{1, "Take", "1 Take Deleted"}, Toast{3, "Take", "3 Takes Deleted"}, Toast{1, "Render", "1 Render Deleted"},
        Toast{2, "Render", "2 Renders Deleted"}, Toast{0, "Render", "0 Renders Deleted"}}) {
    EXPECT_EQ(deletedToast(t.count, t.noun), t.text);
  }
}

// --- the menus on screen, signed in against the fake cloud ---

constexpr std::int64_t kFountain = 7001;  // "Fountain", take 10, default still
// The number is repeated in literals further down, in the cancel path "/renders/9103/cancel" and
// the uid "rnd_9103". They have to change together.
constexpr std::int64_t kRenderingRender = 9103;
const QString kGraphql = QStringLiteral("/graphql");

// Looks up one render in the fake cloud's own data file, so the test serves a complete record
// without spelling it out. A file that can't be opened or an id that isn't there gives a null
// Json. The default of -1 lets a record without an id be passed over.
Json seededRenderRecord(std::int64_t id) {
  QFile file(fake_cloud::FakeCloud::defaultDataDir() + "/renders.json");
  if (!file.open(QIODevice::ReadOnly)) return Json();
  for (const Json& r : Json::parse(file.readAll().toStdString(), nullptr, false)) {
    if (r.value("id", std::int64_t(-1)) == id) return r;
  }
  return Json();
}

// Signed-in fixture for the on-screen tests. A test usually loads a record into app state with
// syncTake or syncRender, opens its menu through the QML host with openTake or openRender, clicks
// items found by object name, and then checks the toasts, the clipboard, the host's deleted uids
// or the requests the fake cloud received.
struct RecordMenus : ::testing::Test, fakes::ScreenView {
  fakes::AccountFixture f;
  // Shared with the provider override in SetUp, so a test can read in `current` what the app
  // copied, without touching the system clipboard.
  std::shared_ptr<fakes::FakeClipboard> clipboard = std::make_shared<fakes::FakeClipboard>();
  std::unique_ptr<state::Container> c;

  // The order matters: the container is made after sign-in, and it is attached to the engine, and
  // the engine prepared, before setSource, because loading the QML already creates the objects
  // that need them. A failed ASSERT here makes gtest skip the test body, so tests may assume a
  // loaded and exposed window.
  void SetUp() override {
    f.signIn(fakes::kAdaFirebaseUid);
    c = f.makeContainer(
        {state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(f.cloud->baseUrl())),
         state::overrideWithValue(clipboardProvider, std::shared_ptr<Clipboard>(clipboard))});
    view = std::make_unique<QQuickView>();
    EngineContainer::attach(*view->engine(), *c);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeViewToRootObject);
    view->setSource(QUrl::fromLocalFile(QStringLiteral(VORLANE_TEST_DATA_DIR "/record_menus/menu_host.qml")));
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  void TearDown() override {
    // Tears down users before what they use: first the subscriptions, then the view with its QML
    // objects, and last the container that both depend on.
    holders.clear();
    view.reset();
    c.reset();
  }

  // Gives null when no such item is in the window. The tests use that to see that a dialog has
  // opened or gone, so they look items up again rather than keep pointers across a close.
  QQuickItem* item(const QString& name) { return fakes::findInWindow(view.get(), name); }
  // A missing item reads as an empty string, so a text expectation fails with a readable mismatch
  // instead of a null dereference.
  QString text(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("text").toString() : QString();
  }
  void click(QQuickItem* i) {
    // Where it is drawn: a menu that just opened is laid out on its first frame.
    fakes::clickDrawn(view.get(), i);
  }
  // Reads the titles in row order from the stack that belongs to the root object's context.
  // Without a stack the loop condition ends at once and the list is empty.
  QStringList toastTitles() {
    QStringList out;
    ToastStackModel* stack = ToastStackModel::forContext(view->rootObject());
    for (int i = 0; stack && i < stack->rowCount(); ++i)
      out << stack->data(stack->index(i), ToastStackModel::TitleRole).toString();
    return out;
  }
  QStringList toastMessages() {
    QStringList out;
    ToastStackModel* stack = ToastStackModel::forContext(view->rootObject());
    for (int i = 0; stack && i < stack->rowCount(); ++i)
      out << stack->data(stack->index(i), ToastStackModel::MessageRole).toString();
    return out;
  }
  QObject* menuObject(const char* name) { return view->rootObject()->property(name).value<QObject*>(); }
  // Reaches the model behind a menu by the name of the host's property, "takeMenu" or
  // "renderMenu". The property must hold an object, as it is dereferenced directly.
  RecordMenuModel* modelOf(const char* menu) {
    return qobject_cast<RecordMenuModel*>(menuObject(menu)->property("menuModel").value<QObject*>());
  }

  std::vector<state::Subscription> holders;  // the rows' holders, observed as a card observes them
  // Loads the take from the service into app state. The listener is stored so that the provider
  // stays observed for the whole test, and the fetch is run to its end before the state is
  // checked. Calling it again fetches again, which is how the tests bring a change made at the
  // service into an app whose menu may already be open.
  void syncTake(std::int64_t id) {
    holders.push_back(c->listen(takeStateControllerProvider(id), [](const auto&, const auto&) {}));
    fakes::runTask(c->notifier(takeStateControllerProvider(id)).fetchLatestData());
    ASSERT_TRUE(c->read(takeStateControllerProvider(id)).dataOrNull());
  }
  // As syncTake, but it insists on the Synced state itself.
  void syncRender(std::int64_t id) {
    holders.push_back(c->listen(renderStateControllerProvider(id), [](const auto&, const auto&) {}));
    fakes::runTask(c->notifier(renderStateControllerProvider(id)).fetchLatestData());
    ASSERT_TRUE(c->read(renderStateControllerProvider(id)).is<render_state::Synced>());
  }
  void serveRender(const Json& record) {
    ASSERT_TRUE(f.cloud->control("render-api/records", Json{{"renders", Json::array({record})}}).value("ok", false));
  }
  // Changes a record at the fake cloud only; key is "take_id" or "render_id" and says which kind
  // id refers to. The tests call the matching sync function afterwards to load the change into the
  // app.
  void changeAtService(const char* key, std::int64_t id, const Json& diff) {
    ASSERT_TRUE(f.cloud->control("render-api/update", Json{{key, id}, {"diff", diff}}).value("ok", false));
  }
  // Calls the host's QML function by name. Functions declared in QML with untyped parameters take
  // QVariants, hence the wrapping, and the ids go in as qint64 because std::int64_t can be a
  // different C++ type of the same width. It returns only once the menu reports itself opened, so
  // that labels and clicks can follow directly.
  void openTake(std::int64_t id, const char* uid, std::int64_t sequenceNumber, const QStringList& selection) {
    QMetaObject::invokeMethod(view->rootObject(), "openTake", Q_ARG(QVariant, QVariant::fromValue<qint64>(id)),
                              Q_ARG(QVariant, QString(uid)),
                              Q_ARG(QVariant, QVariant::fromValue<qint64>(sequenceNumber)), Q_ARG(QVariant, selection));
    ASSERT_TRUE(fakes::processEventsUntil([&] { return menuObject("takeMenu")->property("opened").toBool(); }));
  }
  void openRender(std::int64_t id, const QStringList& selection) {
    QMetaObject::invokeMethod(view->rootObject(), "openRender", Q_ARG(QVariant, QVariant::fromValue<qint64>(id)),
                              Q_ARG(QVariant, selection));
    ASSERT_TRUE(fakes::processEventsUntil([&] { return menuObject("renderMenu")->property("opened").toBool(); }));
  }
  // Lists what is visible, in the order the items are walked. Unlike menuShape it carries no marks
  // for destructive or disabled, so an inactive Retry appears here simply as "Retry" and needs a
  // separate check.
  QStringList labels() {
    QStringList out;
    fakes::eachWindowItem(view->contentItem(), [&](QQuickItem* i) {
      if (i->isVisible() && (i->objectName().startsWith("menuItem_") || i->objectName() == "menuSeparator")) {
        out << (i->objectName() == "menuSeparator" ? QStringLiteral("---") : i->property("text").toString());
      }
    });
    return out;
  }
  // Sends one key click per char, so it suits ASCII text only. The keys go to whatever has focus
  // in the window, which is why callers wait for the field to exist first.
  void typeText(const char* text) {
    for (const char* ch = text; *ch; ++ch) QTest::keyClick(view.get(), *ch);
  }
  QStringList deletedUids() { return view->rootObject()->property("deletedUids").toStringList(); }
};

// Walks through four renames: the same name, the same name with blanks around it, a new name, and
// one the service refuses. The request count runs across all of them, so each later expectation
// also covers the earlier steps.
TEST_F(RecordMenus, TakeMenuRenamesOnlyToANewName) {
  syncTake(kFountain);
  openTake(kFountain, "tk_courtyard_1", 10, {});
  EXPECT_EQ(labels(), (QStringList{"Rename", "Export", "Copy UID", "---", "Delete"}));
  shot("take_menu");

  const QString update = QStringLiteral("/render-api/v2/takes/7001/update");
  // The present name sends nothing and closes only the rename dialog.
  click(item("menuItem_rename"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("renameField") != nullptr; }));
  EXPECT_EQ(text("dialogTitle"), "Rename Take");
  EXPECT_EQ(item("renameField")->property("placeholderText").toString(), "Fountain");
  shot("rename_dialog");
  typeText("Fountain");
  QTest::keyClick(view.get(), Qt::Key_Return);
  ASSERT_TRUE(f.pumpUntil([&] { return item("renameField") == nullptr; }));
  // Nor does it with blanks around it.
  openTake(kFountain, "tk_courtyard_1", 10, {});
  click(item("menuItem_rename"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("renameField") != nullptr; }));
  typeText("  Fountain ");
  QTest::keyClick(view.get(), Qt::Key_Return);
  ASSERT_TRUE(f.pumpUntil([&] { return item("renameField") == nullptr; }));
  // A request would be sent from the event loop, so it is given time to leave before zero is taken
  // as the answer.
  f.pump(20);
  EXPECT_EQ(f.requests(update), 0);
  EXPECT_TRUE(toastTitles().isEmpty());

  // Markup in a new name is a name like any other.
  openTake(kFountain, "tk_courtyard_1", 10, {});
  click(item("menuItem_rename"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("renameField") != nullptr; }));
  typeText("<b>Nave</b>");
  click(item("renameButton"));
  // Waits for the new name in app state and not just for the dialog to close, so the request has
  // been answered before it is counted.
  ASSERT_TRUE(f.pumpUntil([&] {
    const Take* t = c->read(takeStateControllerProvider(kFountain)).dataOrNull();
    return t && t->takeName() == "<b>Nave</b>";
  }));
  EXPECT_EQ(f.requests(update), 1);
  // The body must hold the name and nothing else, with the markup unescaped. The nested braces
  // make a JSON object, since each inner list is a pair that starts with a string.
  EXPECT_EQ(Json::parse(f.cloud->requests(update).front().body.toStdString()), Json({{"name", "<b>Nave</b>"}}));

  // A refused rename is a "Rename Error" toast without the "Exception: " of its text.
  f.cloud->failNext(update, 1, 500, R"({"detail":"Internal Server Error"})");
  openTake(kFountain, "tk_courtyard_1", 10, {});
  click(item("menuItem_rename"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("renameField") != nullptr; }));
  typeText("Atrium");
  QTest::keyClick(view.get(), Qt::Key_Return);
  ASSERT_TRUE(f.pumpUntil([&] { return !toastTitles().isEmpty(); }));
  // One title in the whole list also shows that the successful rename before it left no toast.
  EXPECT_EQ(toastTitles(), QStringList{"Rename Error"});
  EXPECT_FALSE(toastMessages().value(0).isEmpty());
  EXPECT_FALSE(toastMessages().value(0).startsWith("Exception: "));
}

TEST_F(RecordMenus, FailedTakeShowsRetryInactiveAndCopiesItsErrorDetails) {
  const std::string trace =
      "Traceback (most recent call last):\n  File \"solve.py\", line 9, in <module>\nsolver diverged";
  // The failure is set at the service before the first sync, so the app learns it through the
  // normal fetch. "ProcessingFailedTakeError" comes back below as
  // "TakeErrorType.processingFailed()", and the angle brackets in the message must reach the
  // clipboard unchanged.
  changeAtService("take_id", 7002,
                  Json{{"status",
                        {{"status_type", "FailedTakeStatus"},
                         {"error", "ProcessingFailedTakeError"},
                         {"message", "Tracking <lost>"},
                         {"stack_trace", trace}}}});
  syncTake(7002);
  openTake(7002, "tk_courtyard_2", 3, {});
  EXPECT_EQ(labels(), (QStringList{"Retry", "Copy UID", "---", "Copy Error Details", "Delete"}));
  QQuickItem* retry = item("menuItem_retry");
  ASSERT_TRUE(retry);
  EXPECT_FALSE(retry->property("offered").toBool());
  EXPECT_EQ(retry->property("tip").toString(), kTakeRetryTooltip);
  const QPoint over = retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint();
  // The pointer is first placed 40 pixels above the item and then moved onto it, so that the item
  // sees the pointer enter. The result of the hover wait is not checked, as the hover serves only
  // the picture.
  QTest::mouseMove(view.get(), over - QPoint(0, 40), 20);
  settle();
  QTest::mouseMove(view.get(), over, 20);
  f.pumpUntil([&] { return retry->property("hovered").toBool(); }, 100);
  settle();
  shot("take_menu_failed");
  // Choosing it does nothing: no dialog, no toast.
  click(retry);
  settle();
  EXPECT_TRUE(toastTitles().isEmpty());
  EXPECT_FALSE(item("confirmationDialogPage"));

  openTake(7002, "tk_courtyard_2", 3, {});
  click(item("menuItem_copyErrorDetails"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("copyErrorDetailsPage") != nullptr; }));
  click(item("confirmButton"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("copyErrorDetailsPage") == nullptr; }));
  // The clipboard is read after the dialog has closed, since the copy takes place on its confirm
  // button and not on the menu item.
  EXPECT_EQ(clipboard->current, "t-tk_courtyard_2\nTakeErrorType.processingFailed()\nTracking <lost>\n" +
                                    StringExtension::toStackTraceSanitized(QString::fromStdString(trace)));
}

TEST_F(RecordMenus, DeleteConfirmsTheFrozenSelectionOnce) {
  syncTake(kFountain);
  openTake(kFountain, "tk_courtyard_1", 10, {"tk_courtyard_1", "tk_courtyard_2", "tk_workshop_1"});
  EXPECT_EQ(labels(), QStringList{"Delete (3)"});
  shot("take_menu_selection_3");
  // The selection changes after the menu opened: the three confirmed are what goes.
  menuObject("takeMenu")->setProperty("selection", QStringList{"tk_courtyard_3"});
  click(item("menuItem_delete"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("confirmButton") != nullptr; }));
  EXPECT_EQ(text("dialogTitle"), "Delete Takes");
  EXPECT_EQ(text("dialogMessage"), "Are you sure you want to delete <b>3</b> Takes ?");
  shot("delete_confirmation_3");

  // Both presses land while the service has not answered: one request.
  f.cloud->holdNext(kGraphql + "#BatchDeleteTake", 1);
  // Taken once and kept, so that both presses go to the very same button. The held answer keeps
  // the dialog, and with it this pointer, alive between them.
  QQuickItem* confirm = item("confirmButton");
  click(confirm);
  EXPECT_TRUE(modelOf("takeMenu")->deleting());
  EXPECT_FALSE(confirm->isEnabled()) << "Confirm is inactive while the deletion runs";
  EXPECT_TRUE(item("confirmationDialogPage")) << "the dialog stays while the deletion runs";
  click(confirm);
  // The first press has reached the service and is waiting there. The release below must then free
  // exactly one request, and the size check on the sent requests confirms that the second press
  // added none.
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->heldCount() == 1; }));
  EXPECT_TRUE(item("confirmationDialogPage")) << "the dialog stays while the deletion runs";
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(f.pumpUntil([&] { return item("confirmationDialogPage") == nullptr; }));
  const auto sent = f.cloud->graphqlRequests("BatchDeleteTake");
  ASSERT_EQ(sent.size(), 1);
  const Json vars = Json::parse(sent.front().body.toStdString())["variables"]["batch_delete_in"];
  EXPECT_EQ(vars["uid_type"], "TakeUidType");
  // The uids go out in the order of the selection at opening, without "tk_courtyard_3", which was
  // set afterwards.
  EXPECT_EQ(vars["uids"], Json({"tk_courtyard_1", "tk_courtyard_2", "tk_workshop_1"}));
  EXPECT_EQ(toastMessages(), QStringList{"3 Takes Deleted"});
  EXPECT_EQ(deletedUids(), (QStringList{"tk_courtyard_1", "tk_courtyard_2", "tk_workshop_1"}));
  EXPECT_FALSE(modelOf("takeMenu")->deleting());
  // The service holds them as deleted: the take's menu now offers no Rename or Export.
  syncTake(kFountain);
  EXPECT_TRUE(c->read(takeStateControllerProvider(kFountain)).dataOrNull()->status.is<DeletedTakeStatus>());
}

// With an empty selection the menu acts on its own take, so the dialog uses the singular and names
// Take 10. After a refusal the dialog closes as it does on success, but the host is told of no
// deleted uids.
TEST_F(RecordMenus, FailedDeleteReportsAndKeepsTheRecords) {
  syncTake(kFountain);
  openTake(kFountain, "tk_courtyard_1", 10, {});
  click(item("menuItem_delete"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("confirmButton") != nullptr; }));
  EXPECT_EQ(text("dialogTitle"), "Delete Take");
  EXPECT_EQ(text("dialogMessage"), "Are you sure you want to delete <b>Take 10</b> ?");
  // Arranged only after the menu and dialog are up, because it applies to the next request on the
  // GraphQL path whatever its operation; set earlier, another query could use it up.
  f.cloud->failNext(kGraphql, 1, 500, R"({"errors":[{"message":"Internal Server Error"}]})");
  click(item("confirmButton"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("confirmationDialogPage") == nullptr; }));
  EXPECT_EQ(toastTitles(), QStringList{"Batch Delete Error"});
  // The failure's text form starts "Exception: "; the toast shows the words alone.
  EXPECT_EQ(toastMessages().value(0), "Failed to connect to Vorlane.");
  EXPECT_TRUE(deletedUids().isEmpty());
}

// Takes one render through rendering, finished, queued and finished again by changing it at the
// service and syncing. Each step checks that an action goes by the render's present state and not
// by the state the menu was opened with.
TEST_F(RecordMenus, RenderMenuActionsRecheckTheRenderFirst) {
  serveRender(seededRenderRecord(kRenderingRender));
  syncRender(kRenderingRender);
  openRender(kRenderingRender, {});
  EXPECT_EQ(labels(), (QStringList{"Cancel", "Copy UID", "---", "Delete"}));
  shot("render_menu");

  // The render finished while the menu was open: its Cancel sends nothing.
  const QString cancel = QStringLiteral("/render-api/v2/renders/9103/cancel");
  changeAtService("render_id", kRenderingRender,
                  Json{{"status", {{"status_type", "DefaultRenderStatus"}, {"message", nullptr}}}});
  syncRender(kRenderingRender);
  click(item("menuItem_cancel"));
  // The loop is given time to run before the count, so that zero means no cancel was sent and not
  // that it was still on its way.
  f.pump(20);
  EXPECT_EQ(f.requests(cancel), 0);

  // A refused cancel of a running render is a "Cancel Error" toast.
  changeAtService("render_id", kRenderingRender,
                  Json{{"status", {{"status_type", "QueuedRenderStatus"}, {"message", nullptr}}}});
  syncRender(kRenderingRender);
  openRender(kRenderingRender, {});
  f.cloud->failNext(cancel, 1, 500, R"({"detail":"Internal Server Error"})");
  click(item("menuItem_cancel"));
  ASSERT_TRUE(f.pumpUntil([&] { return !toastTitles().isEmpty(); }));
  EXPECT_EQ(toastTitles(), QStringList{"Cancel Error"});
  // The count covers the whole test, so 1 means the refused cancel is the only one sent and the
  // click on the finished render still added nothing.
  EXPECT_EQ(f.requests(cancel), 1);

  // A finished render offers Export, which opens the render's export dialog.
  changeAtService("render_id", kRenderingRender,
                  Json{{"status", {{"status_type", "DefaultRenderStatus"}, {"message", nullptr}}}});
  syncRender(kRenderingRender);
  openRender(kRenderingRender, {});
  EXPECT_EQ(labels(), (QStringList{"Export", "Copy UID", "---", "Delete"}));
  click(item("menuItem_export"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("exportRenderPage") != nullptr; }));
  // The export dialog has to be gone before the menu is opened again for the next step.
  QTest::keyClick(view.get(), Qt::Key_Escape);
  ASSERT_TRUE(f.pumpUntil([&] { return item("exportRenderPage") == nullptr; }));

  // Copy UID copies the prefixed uid through the clipboard layer.
  openRender(kRenderingRender, {});
  click(item("menuItem_copyUid"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("copyUidPage") != nullptr; }));
  click(item("confirmButton"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("copyUidPage") == nullptr; }));
  EXPECT_EQ(clipboard->current, "r-rnd_9103");
}

TEST_F(RecordMenus, DeletingOneRenderAndExportOfADeletedTake) {
  serveRender(seededRenderRecord(kRenderingRender));
  syncRender(kRenderingRender);
  openRender(kRenderingRender, {});
  click(item("menuItem_delete"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("confirmButton") != nullptr; }));
  // The title is plain "Delete" because the render is still rendering; "Delete and Refund" belongs
  // to failed ones. The empty selection makes the render itself the one uid deleted, "rnd_9103".
  EXPECT_EQ(text("dialogTitle"), "Delete");
  EXPECT_EQ(text("dialogMessage"), "Are you sure you want to delete <b>Render of Take 3</b> ?");
  click(item("confirmButton"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("confirmationDialogPage") == nullptr; }));
  EXPECT_EQ(toastMessages(), QStringList{"1 Render Deleted"});
  EXPECT_EQ(deletedUids(), QStringList{"rnd_9103"});
  // Renders are deleted through the same BatchDeleteTake operation as takes; only uid_type tells
  // the service which kind the uids are.
  const Json vars = Json::parse(
      f.cloud->graphqlRequests("BatchDeleteTake").front().body.toStdString())["variables"]["batch_delete_in"];
  EXPECT_EQ(vars["uid_type"], "RenderUidType");

  // Export of a take the service deleted after the menu opened opens nothing.
  syncTake(kFountain);
  openTake(kFountain, "tk_courtyard_1", 10, {});
  changeAtService("take_id", kFountain, Json{{"status", {{"status_type", "DeletedTakeStatus"}, {"message", nullptr}}}});
  // Syncing while the menu stays open gives the app the deleted status before Export is clicked,
  // so the click meets a take that has changed under the menu.
  syncTake(kFountain);
  click(item("menuItem_export"));
  settle();
  EXPECT_FALSE(item("exportTakePage"));
  // While it still stands, Export opens the take export dialog with its title.
  changeAtService("take_id", kFountain, Json{{"status", {{"status_type", "DefaultTakeStatus"}, {"message", nullptr}}}});
  // The restored status has to be synced before the menu is opened again, as a take held as
  // deleted is offered no Export.
  syncTake(kFountain);
  openTake(kFountain, "tk_courtyard_1", 10, {});
  click(item("menuItem_export"));
  ASSERT_TRUE(f.pumpUntil([&] { return item("exportTakePage") != nullptr; }));
  EXPECT_EQ(text("exportTakeTitle"), "Export Take 10");
}

}  // namespace
