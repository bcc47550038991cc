#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QTextDocument>

#include <memory>

#include "app/ui/common/dialogs.h"
#include "app/ui/common/toast_stack_model.h"
#include "app/ui/common/view_kit.h"
#include "tests/app/ui/common/controls_view.h"
#include "tests/support/screen_view.h"
#include "tests/support/window_items.h"

using namespace vorlane;

namespace {

struct KitDialogs : ::testing::Test {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  controls_test::ControlsView v;
  QQuickItem* page = nullptr;
  Dialogs* routes = nullptr;

  void SetUp() override {
    ASSERT_TRUE(v.load("kit_dialogs.qml"));
    page = v.view->rootObject();
    routes = v.view->engine()->singletonInstance<Dialogs*>(qmlTypeId("Vorlane.Common", 1, 0, "Dialogs"));
    ASSERT_TRUE(routes);
    v.view->requestActivate();
    QGuiApplication::clipboard()->setText("before");
  }
  QQuickItem* item(const char* name) { return fakes::findInWindow(v.view.get(), name); }
  QObject* call(const char* function, QVariantList args = {}) {
    QVariant result;
    QGenericArgument a[4];
    for (int i = 0; i < args.size() && i < 4; ++i) a[i] = Q_ARG(QVariant, args[i]);
    EXPECT_TRUE(QMetaObject::invokeMethod(page, function, Q_RETURN_ARG(QVariant, result), a[0], a[1], a[2], a[3]))
        << function;
    v.settle();
    return result.value<QObject*>();
  }
  void click(QQuickItem* i) {
    ASSERT_TRUE(i);
    fakes::clickCentre(v.view.get(), i);
    v.settle();
  }
  bool enabled(const char* name) {
    QQuickItem* i = item(name);
    return i && i->isEnabled();
  }
  QString textOf(const char* name) {
    QQuickItem* i = item(name);
    return i ? i->property("text").toString() : QString();
  }
  void type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(v.view.get(), *c);
  }
  QString clipboard() { return QGuiApplication::clipboard()->text(); }
  bool toastShown(const QString& message) {
    ToastStackModel* stack = ToastStackModel::forContext(page);
    for (int row = 0; stack && row < stack->rowCount(); ++row)
      if (stack->data(stack->index(row), ToastStackModel::MessageRole).toString() == message) return true;
    return false;
  }
};

// "Confirm" runs the action once per press and leaves the dialog open until the action closes it.
TEST_F(KitDialogs, ConfirmRunsTheActionAndDoesNotClose) {
  QObject* route = call("confirmation", {"Delete Scene", ViewKit::withName("Delete <b>%1</b>?", "Attic")});
  ASSERT_TRUE(route);
  EXPECT_EQ(textOf("dialogTitle"), "Delete Scene");
  v.shot("dialogs_confirmation");
  click(item("confirmButton"));
  click(item("confirmButton"));
  EXPECT_EQ(page->property("confirmPresses").toInt(), 2);
  EXPECT_EQ(routes->depth(), 1);
  EXPECT_TRUE(item("confirmationDialogPage"));

  page->setProperty("confirmCloses", true);
  click(item("confirmButton"));
  EXPECT_EQ(page->property("confirmPresses").toInt(), 3);
  EXPECT_EQ(routes->depth(), 0);
  EXPECT_FALSE(item("confirmationDialogPage"));
}

TEST_F(KitDialogs, CancelAndTheBarrierCloseTheConfirmation) {
  call("confirmation", {"Delete Scene", "Delete?"});
  click(item("cancelButton"));
  EXPECT_EQ(routes->depth(), 0);
  EXPECT_EQ(page->property("confirmPresses").toInt(), 0);

  call("confirmation", {"Delete Scene", "Delete?"});
  QTest::mouseClick(v.view.get(), Qt::LeftButton, {}, QPoint(10, 590));
  v.settle();
  EXPECT_EQ(routes->depth(), 0);
}

// The field starts empty with the current name as hint; "Rename" follows the typed text, and Enter
// on an empty field does nothing.
TEST_F(KitDialogs, RenameNeedsTextAndEnterRenamesToo) {
  call("rename", {"Old Attic"});
  QQuickItem* field = item("renameField");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->property("text").toString(), "");
  EXPECT_EQ(field->property("placeholderText").toString(), "Old Attic");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return field->hasActiveFocus(); }));
  EXPECT_FALSE(enabled("renameButton"));
  v.shot("dialogs_rename_empty");

  QTest::keyClick(v.view.get(), Qt::Key_Return);
  v.settle();
  EXPECT_EQ(routes->depth(), 1);
  type("N");
  v.settle();
  EXPECT_TRUE(enabled("renameButton"));
  QTest::keyClick(v.view.get(), Qt::Key_Backspace);
  v.settle();
  EXPECT_FALSE(enabled("renameButton"));
  EXPECT_TRUE(page->property("renamed").toList().isEmpty());
  // Blanks alone are no name.
  type("   ");
  v.settle();
  EXPECT_FALSE(enabled("renameButton"));
  QTest::keyClick(v.view.get(), Qt::Key_Return);
  v.settle();
  EXPECT_EQ(routes->depth(), 1);
  EXPECT_TRUE(page->property("renamed").toList().isEmpty());

  // The blanks around a name are not sent.
  type("New Attic ");
  v.settle();
  v.shot("dialogs_rename_typed");
  QTest::keyClick(v.view.get(), Qt::Key_Return);
  v.settle();
  EXPECT_EQ(page->property("renamed").toStringList(), QStringList{"New Attic"});
  EXPECT_EQ(routes->depth(), 0);

  // A new dialog starts empty again.
  call("rename", {"New Attic"});
  EXPECT_EQ(item("renameField")->property("text").toString(), "");
}

// An action that closes the dialog itself, then the button closing it: one dialog closes, the one
// beneath stays.
TEST_F(KitDialogs, ADialogClosesOnceWhoeverClosesIt) {
  QObject* beneath = call("confirmation", {"Delete Scene", "Delete?"});
  page->setProperty("closeFromAction", true);
  QObject* rename = call("rename", {"Attic"});
  ASSERT_TRUE(beneath && rename);
  ASSERT_EQ(routes->depth(), 2);
  EXPECT_FALSE(routes->closeRoute(beneath)) << "a dialog under another stays";

  type("Loft");
  v.settle();
  click(item("renameButton"));
  EXPECT_EQ(page->property("renamed").toStringList(), QStringList{"Loft"});
  EXPECT_EQ(routes->depth(), 1);
  EXPECT_TRUE(routes->isTop(beneath));
  EXPECT_TRUE(item("confirmationDialogPage"));

  // The shared close action closes the dialog of the item it is given, once.
  QQuickItem* inside = item("confirmationDialogPage");
  QVariant closed;
  EXPECT_TRUE(QMetaObject::invokeMethod(page, "closeDialogOf", Q_RETURN_ARG(QVariant, closed),
                                        Q_ARG(QVariant, QVariant::fromValue(inside)), Q_ARG(QVariant, 1)));
  EXPECT_TRUE(closed.toBool());
  EXPECT_FALSE(routes->close(inside));
  EXPECT_FALSE(routes->close(page)) << "the page is in no dialog";
  v.settle();
  EXPECT_EQ(routes->depth(), 0);
}

TEST_F(KitDialogs, ADialogOutlivesTheViewThatOpenedIt) {
  ASSERT_TRUE(call("openFromOpener"));
  call("dropOpener");
  EXPECT_EQ(textOf("dialogTitle"), "Delete Take");
  click(item("cancelButton"));
  EXPECT_EQ(routes->depth(), 0);
}

// A page pushed into a dialog's frame takes the frame to its size, and popping it brings the first
// page back.
TEST_F(KitDialogs, FrameTakesTheSizeOfItsTopPage) {
  call("confirmation", {"Delete Scene", "Delete?"});
  QQuickItem* frame = item("dialogFrame");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), QSizeF(400, 190));
  QQmlComponent next(v.view->engine());
  next.setData("import Vorlane.Common\nRenameDialogPage { title: \"Rename Scene\" }\n", QUrl());
  ASSERT_TRUE(next.isReady()) << next.errorString().toStdString();
  QVariant pushed;
  ASSERT_TRUE(QMetaObject::invokeMethod(frame, "push", Q_RETURN_ARG(QVariant, pushed),
                                        Q_ARG(QVariant, QVariant::fromValue(&next)), Q_ARG(QVariant, QVariantMap{})));
  QQuickItem* stack = frame->property("pages").value<QQuickItem*>();
  EXPECT_EQ(stack->property("depth").toInt(), 2);
  EXPECT_TRUE(fakes::processEventsUntil([&] { return frame->width() == 350; })) << frame->width();
  QVariant popped;
  ASSERT_TRUE(QMetaObject::invokeMethod(frame, "pop", Q_RETURN_ARG(QVariant, popped)));
  EXPECT_EQ(stack->property("depth").toInt(), 1);
  EXPECT_TRUE(fakes::processEventsUntil([&] { return frame->size() == QSizeF(400, 190); }));
  EXPECT_EQ(routes->depth(), 1) << "pages move inside the one dialog";
}

// Copying asks first; "Confirm" closes, copies and confirms with a toast; "Cancel" copies nothing.
TEST_F(KitDialogs, CopyDialogsCopyOnConsentOnly) {
  call("copyUid", {"c-5f1e2d", "scene"});
  EXPECT_EQ(textOf("dialogTitle"), "Copy UID");
  EXPECT_EQ(textOf("dialogMessage"),
            "This action grants the Vorlane team access to this scene and its associated data.");
  v.shot("dialogs_copy_uid");
  click(item("cancelButton"));
  EXPECT_EQ(clipboard(), "before");
  EXPECT_FALSE(toastShown("UID Copied to Clipboard"));

  call("copyUid", {"c-5f1e2d", "scene"});
  click(item("confirmButton"));
  EXPECT_EQ(routes->depth(), 0);
  EXPECT_EQ(clipboard(), "c-5f1e2d");
  EXPECT_TRUE(toastShown("UID Copied to Clipboard"));

  call("copyErrorDetails",
       {"c-1\nExport Error\nfailed at https://cdn.vorlane.test/a.tar?Signature=s3cr3t\n< NO STACK TRACE >"});
  EXPECT_EQ(textOf("dialogTitle"), "Copy Error Details");
  v.shot("dialogs_copy_error_details");
  click(item("confirmButton"));
  EXPECT_EQ(clipboard().toStdString().find("s3cr3t"), std::string::npos) << clipboard().toStdString();
  EXPECT_TRUE(clipboard().startsWith("c-1\nExport Error\nfailed at https://cdn.vorlane.test/a.tar?"));
  EXPECT_TRUE(toastShown("Error Details Copied to Clipboard"));
}

TEST_F(KitDialogs, NetworkErrorClosesOnConfirm) {
  call("networkError");
  EXPECT_EQ(textOf("dialogTitle"), "Network Error");
  EXPECT_EQ(textOf("dialogMessage"),
            "Failed to connect to Vorlane update stream. You'll be unable to receive progress updates.");
  v.shot("dialogs_network_error");
  click(item("confirmButton"));
  EXPECT_EQ(routes->depth(), 0);
}

// Without a trace the dialog shows the message alone and copies "< NO STACK TRACE >"; with one it
// shows and copies the sanitised trace; neither shows nor copies a secret. Copying closes the error
// dialog and leaves the copy dialog on top.
TEST_F(KitDialogs, FullErrorDialogShowsAndCopiesTheSanitisedTrace) {
  struct Row {
    const char* state;
    QString trace;
    QString copiedLastLine;
  };
  const QString trace =
      "Traceback (most recent call last):\n  File \"/opt/addon/run.py\", line 3, in <module>\n    run()\n"
      "RuntimeError: boom";
  const Row rows[] = {{"full_error_without_trace", "", "< NO STACK TRACE >"},
                      {"full_error_with_trace", trace, "run()"}};
  for (const Row& r : rows) {
    QGuiApplication::clipboard()->setText("before");
    call("fullError", {"Exception: Upload failed: https://up.vorlane.test/slot?X-Amz-Credential=k3y", "c-1\ncv-2-3",
                       r.trace, "Upload Error"});
    EXPECT_EQ(textOf("dialogTitle"), "Upload Error");
    EXPECT_EQ(textOf("dialogMessage").toStdString().find("k3y"), std::string::npos);
    EXPECT_TRUE(textOf("dialogMessage").startsWith("Upload failed: ")) << textOf("dialogMessage").toStdString();
    QQuickItem* shownTrace = fakes::findInWindow(v.view.get(), "dialogTrace", false);
    ASSERT_TRUE(shownTrace);
    EXPECT_EQ(shownTrace->isVisible(), !r.trace.isEmpty()) << r.state;
    if (!r.trace.isEmpty()) {
      EXPECT_EQ(shownTrace->property("text").toString(), "run()");
    }
    v.shot(QString("dialogs_") + r.state);

    click(item("copyButton"));
    ASSERT_EQ(routes->depth(), 1) << r.state;
    EXPECT_TRUE(item("copyErrorDetailsPage"));
    EXPECT_FALSE(item("fullErrorDialog"));
    click(item("confirmButton"));
    const QStringList lines = clipboard().split('\n');
    ASSERT_EQ(lines.size(), 5) << clipboard().toStdString();
    EXPECT_EQ(lines[0], "c-1");
    EXPECT_EQ(lines[1], "cv-2-3");
    EXPECT_EQ(lines[2], "Upload Error");
    EXPECT_EQ(lines[3].toStdString().find("k3y"), std::string::npos);
    EXPECT_EQ(lines[4], r.copiedLastLine);
    EXPECT_EQ(routes->depth(), 0);
  }
}

// Names from the service go into confirmation texts as literal text: no markup, no image load.
TEST_F(KitDialogs, NamesInRichTextsAreEscaped) {
  struct Row {
    QString name, escaped;
  };
  const Row rows[] = {
      {"Attic", "Attic"},
      {"<img src=\"http://127.0.0.1:1/x.png\">", "&lt;img src=&quot;http://127.0.0.1:1/x.png&quot;&gt;"},
      {"Tom & Jerry's <b>loft</b>", "Tom &amp; Jerry's &lt;b&gt;loft&lt;/b&gt;"},
  };
  for (const Row& r : rows) {
    const QString message = ViewKit::withName("Delete <b>%1</b>?", r.name);
    EXPECT_EQ(message, "Delete <b>" + r.escaped + "</b>?");
    call("confirmation", {"Delete Scene", message});
    QQuickItem* shown = item("dialogMessage");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->property("text").toString(), message);
    // Read as markup, the name comes back as itself.
    QTextDocument doc;
    doc.setHtml(message);
    EXPECT_EQ(doc.toPlainText(), "Delete " + r.name + "?");
    click(item("cancelButton"));
  }
  call("confirmation", {"Delete Scene", ViewKit::withName("Delete <b>%1</b>?", rows[1].name)});
  v.shot("dialogs_confirmation_escaped_name");
  click(item("cancelButton"));
}

// The slide dialog hands back what its view closes it with.
TEST_F(KitDialogs, SlideDialogFinishesWithItsResult) {
  call("slide");
  QQuickItem* view = item("slideView");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->size(), QSizeF(320, 180));
  EXPECT_EQ(view->mapToScene(QPointF(160, 90)), QPointF(450, 300)) << "centred once slid in";
  v.shot("dialogs_slide");
  QVariant closed;
  ASSERT_TRUE(QMetaObject::invokeMethod(page, "closeDialogOf", Q_RETURN_ARG(QVariant, closed),
                                        Q_ARG(QVariant, QVariant::fromValue(view)), Q_ARG(QVariant, 7)));
  EXPECT_TRUE(closed.toBool());
  v.settle();
  EXPECT_EQ(routes->depth(), 0);
  EXPECT_EQ(page->property("finishedWith").toInt(), 7);
}

}  // namespace
