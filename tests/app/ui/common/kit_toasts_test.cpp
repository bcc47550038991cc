#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include "app/state/engine_container.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/url_opener_provider.h"
#include "app/ui/common/toast_stack_model.h"
#include "app/utils/clock.h"
#include "tests/app/ui/common/controls_view.h"
#include "tests/support/window_items.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

class ToastUrlRecorder final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<QUrl> opened;
};

// A page over which toasts appear, on a clock that moves only when told.
struct KitToasts : ::testing::Test {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  std::shared_ptr<ToastUrlRecorder> opener = std::make_shared<ToastUrlRecorder>();
  std::unique_ptr<state::Container> c;
  controls_test::ControlsView v;
  QQuickItem* page = nullptr;

  void SetUp() override {
    c = std::make_unique<state::Container>(
        std::vector<state::Override>{state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(time)),
                                     state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(time)),
                                     state::overrideWithValue(urlOpenerProvider, std::shared_ptr<UrlOpener>(opener))});
    EngineContainer::attach(*v.view->engine(), *c);
    ASSERT_TRUE(v.load("kit_toasts.qml"));
    page = v.view->rootObject();
  }
  void TearDown() override { v.view.reset(); }
  ToastStackModel* stack() { return ToastStackModel::forContext(page); }
  QQuickItem* item(const char* name) { return fakes::findInWindow(v.view.get(), name); }
  std::vector<QQuickItem*> items(const char* name) { return fakes::findAllInWindow(v.view.get(), name); }
  QPoint centre(QQuickItem* i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }
  void pointAt(QPoint p) {
    QTest::mouseMove(v.view.get(), p);
    v.settle();
  }
  void click(QQuickItem* i) {
    QTest::mouseClick(v.view.get(), Qt::LeftButton, {}, centre(i));
    v.settle();
  }
  // Lets the toast list run its add and remove transitions.
  void settleToasts() { v.settle(); }
};

// Hovered for 10 s one second after it appeared, a 3 s toast closes 2 s after the pointer leaves.
TEST_F(KitToasts, GeneralToastTimeStopsWhileHoveredAndRunsOnAfter) {
  pointAt({5, 5});
  const ToastHandle h = spawnGeneralToast(page, "Scene saved");
  ASSERT_NE(h, 0);
  settleToasts();
  QQuickItem* toast = item("generalToast");
  ASSERT_TRUE(toast);
  QQuickItem* close = item("toastClose");
  ASSERT_TRUE(close == nullptr || close->opacity() == 0) << "close button shown before hover";

  time->advance(1s);
  pointAt(centre(toast));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return item("toastClose") && item("toastClose")->opacity() == 1; }));
  time->advance(10s);
  ASSERT_TRUE(stack()->contains(h));
  EXPECT_EQ(stack()->timeLeft(h), Duration(2s));
  v.shot("toasts_general_hovered");

  pointAt({5, 5});
  time->advance(1900ms);
  EXPECT_TRUE(stack()->contains(h));
  time->advance(200ms);
  EXPECT_FALSE(stack()->contains(h));
  EXPECT_EQ(stack()->count(), 0);
}

// Each toast keeps its own time, whatever else is shown.
TEST_F(KitToasts, ToastsRunDownIndependently) {
  pointAt({5, 5});
  const ToastHandle shortOne = spawnGeneralToast(page, "Render started");
  time->advance(1s);
  const ToastHandle longOne = spawnGeneralToast(page, "2 Take(s) Deleted", 5s);
  const ToastHandle error = spawnErrorToast(page, "Could not cancel", "Cancel Error");
  time->advance(2s);
  EXPECT_FALSE(stack()->contains(shortOne));
  EXPECT_TRUE(stack()->contains(longOne));
  time->advance(3s);
  EXPECT_FALSE(stack()->contains(longOne));
  EXPECT_TRUE(stack()->contains(error));
  EXPECT_EQ(time->pendingWaits(), 0u);
}

TEST_F(KitToasts, HoveringShowsTheCloseButtonWhichClosesAtOnce) {
  const ToastHandle h = spawnGeneralToast(page, "UID Copied to Clipboard", 60s);
  settleToasts();
  QQuickItem* toast = item("generalToast");
  ASSERT_TRUE(toast);
  pointAt(centre(toast));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return item("toastClose") && item("toastClose")->opacity() == 1; }));
  click(item("toastClose"));
  EXPECT_FALSE(stack()->contains(h));
}

// Error toasts stay whatever the time, and show at most 300 characters of their message.
TEST_F(KitToasts, ErrorToastsStayAndShowAtMostThreeHundredCharacters) {
  struct Row {
    qsizetype length;
    qsizetype shown;
  };
  for (const Row& r : {Row{1, 1}, Row{299, 299}, Row{300, 300}, Row{301, 300}, Row{2000, 300}}) {
    const QString message(r.length, QChar('m'));
    for (auto spawn :
         {+[](QQuickItem*p, const QString&m) { return spawnErrorToast(p, m, "Retry Error"); },
          +[](QQuickItem*p, const QString&m) { return showErrorMessageDialog(p, m, "Creation Error"); },
          +[](QQuickItem*p, const QString&m) { return showProviderErrorMessageDialog(p, m); },
          +[](QQuickItem*p, const QString&m) { return assetErrorVorlaneToast(p, m, "c-1", "Traceback"); }}) {
      const ToastHandle h = spawn(page, message);
      EXPECT_EQ(stack()->message(h).size(), r.shown) << r.length;
      // The full error dialog of a build failure gets all of it.
      const QVariantMap full = stack()->fullError(h);
      if (!full.isEmpty()) {
        EXPECT_EQ(full["message"].toString(), message) << r.length;
      }
      time->advance(1h);
      EXPECT_TRUE(stack()->contains(h)) << r.length;
      EXPECT_FALSE(stack()->timeLeft(h));
      dismissToast(h);
    }
  }
  // The cut never leaves half of a character outside the basic plane.
  const QString emoji = QString(299, QChar('e')) + QString::fromUtf8("\xF0\x9F\x98\x80");
  const ToastHandle h = spawnErrorToast(page, emoji, "Export Error");
  EXPECT_EQ(stack()->message(h), QString(299, QChar('e')));
}

TEST_F(KitToasts, TwoFailuresGiveTwoToastsEachClosedOnItsOwn) {
  const ToastHandle first = showErrorMessageDialog(page, "Could not delete the scene", "Delete Error");
  const ToastHandle second = showErrorMessageDialog(page, "Could not open the scene", "Open Error");
  settleToasts();
  ASSERT_EQ(items("errorToast").size(), 2u);
  v.shot("toasts_error");
  // The newest sits at the bottom, in the corner.
  QQuickItem* newest = items("errorToast").back();
  EXPECT_EQ(newest->mapToScene(QPointF(newest->width(), newest->height())), QPointF(900, 600));
  const auto closes = items("toastClose");
  ASSERT_EQ(closes.size(), 2u);
  click(closes.front());
  EXPECT_FALSE(stack()->contains(first));
  EXPECT_TRUE(stack()->contains(second));
  settleToasts();
  click(item("toastClose"));
  EXPECT_EQ(stack()->count(), 0);
}

// "OPEN FULL ERROR" is there only with an error file, opens only an existing file, and leaves the
// toast open.
TEST_F(KitToasts, PluginErrorOffersItsErrorFileOnlyWhenGiven) {
  QTemporaryDir dir;
  const QString log = dir.filePath("addon_error.txt");
  {
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Traceback (most recent call last):\n");
  }
  const ToastHandle without = showProviderErrorMessageDialog(page, "The add-on stopped responding.");
  settleToasts();
  ASSERT_TRUE(item("pluginErrorToast"));
  EXPECT_FALSE(item("openFullErrorButton"));
  v.shot("toasts_plugin_error_without_file");
  dismissToast(without);
  settleToasts();

  const ToastHandle with = showProviderErrorMessageDialog(page, "The add-on failed to install.", log);
  settleToasts();
  QQuickItem* open = item("openFullErrorButton");
  ASSERT_TRUE(open);
  QQuickItem* card = item("pluginErrorToast");
  EXPECT_EQ(card->mapToScene(QPointF(card->width(), card->height())), QPointF(900, 600)) << "cut by the corner";
  v.shot("toasts_plugin_error_with_file");
  click(open);
  ASSERT_EQ(opener->opened.size(), 1u);
  EXPECT_EQ(opener->opened[0], QUrl::fromLocalFile(log));
  EXPECT_TRUE(stack()->contains(with));

  for (const QString& bad : {dir.filePath("missing.txt"), dir.path(), QStringLiteral("relative/error.txt")}) {
    const ToastHandle h = showProviderErrorMessageDialog(page, "failed", bad);
    EXPECT_FALSE(stack()->openErrorFile(h)) << bad.toStdString();
  }
  EXPECT_EQ(opener->opened.size(), 1u);
}

// What a toast shows has passed the shared redaction.
TEST_F(KitToasts, ToastTextsCarryNoSecrets) {
  const QString home = QDir::homePath();
  struct Row {
    QString message;
    const char* secret;
    const char* kept;
  };
  const Row rows[] = {
      {"Download failed: https://cdn.vorlane.test/f/scene.tar?X-Amz-Signature=abc123&Expires=9", "abc123",
       "https://cdn.vorlane.test/f/scene.tar?"},
      {"Request refused (Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl)", "eyJhbGci",
       "Request refused"},
      {"login_token=s3cr3tvalue was rejected", "s3cr3tvalue", "was rejected"},
      {"Could not write " + home + "/Vorlane/Scenes/a.blend", nullptr, "~/Vorlane/Scenes/a.blend"},
  };
  for (const Row& r : rows) {
    for (const ToastHandle h : {spawnGeneralToast(page, r.message), spawnErrorToast(page, r.message, "Export Error")}) {
      const std::string shown = stack()->message(h).toStdString();
      if (r.secret) {
        EXPECT_EQ(shown.find(r.secret), std::string::npos) << shown;
      }
      EXPECT_NE(shown.find(r.kept), std::string::npos) << shown;
      if (home.size() > 1) {
        EXPECT_EQ(shown.find(home.toStdString()), std::string::npos) << shown;
      }
    }
  }
}

// A holder's failure text starts "Exception: "; a toast shows the words after it.
TEST_F(KitToasts, ToastsShowFailureTextsWithoutTheExceptionPrefix) {
  struct Row {
    QString message, shown;
  };
  const Row rows[] = {
      {"Exception: Not enough room to unpack a.zip", "Not enough room to unpack a.zip"},
      {"Failed to build blend scene: Exception: disk full", "Failed to build blend scene: Exception: disk full"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(stack()->message(spawnErrorToast(page, r.message, "Take Error")), r.shown);
    EXPECT_EQ(stack()->message(showErrorMessageDialog(page, r.message, "Creation Error")), r.shown);
    EXPECT_EQ(stack()->message(spawnGeneralToast(page, r.message)), r.shown);
  }
}

// Toasts sit above an open dialog and take the pointer there.
TEST_F(KitToasts, ToastOverADialogCanBeClosed) {
  QVariant route;
  ASSERT_TRUE(QMetaObject::invokeMethod(page, "confirmation", Q_RETURN_ARG(QVariant, route)));
  v.settle();
  const ToastHandle h = spawnErrorToast(page, "Could not delete the asset", "Delete Error");
  settleToasts();
  click(item("toastClose"));
  EXPECT_FALSE(stack()->contains(h));
  EXPECT_TRUE(item("confirmationDialogPage")) << "the dialog stays open";
}

}  // namespace
