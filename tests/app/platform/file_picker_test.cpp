/*
 * Drives the real file picker in a window and checks which folder its dialog opens in. A pick is
 * launched as a task, the test waits until the dialog is shown, reads its folder, and then accepts
 * a file or cancels. The three picks depend on their order: the first sets the folder for models,
 * the second must not be affected by it, and the third must find it again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "app/main.h"
#include "app/platform/file_picker.h"
#include "app/utils/async.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/screen_view.h"

using namespace vorlane;

namespace {

// Qt's own file dialog: a popup of the window, not an item; one that is closing is not counted.
QObject* shownFileDialog(QQuickWindow& window) {
  for (QObject* o : window.findChildren<QObject*>()) {
    // The dialog's class is private to Qt, so it is recognised by its name and read through
    // properties. The window's object tree owns it; callers must not keep the pointer beyond the
    // pick.
    if (o->inherits("QQuickFileDialogImpl") && o->property("opened").toBool()) return o;
  }
  return nullptr;
}

// The home folder of the test for as long as it lives.
struct HomeAt {
  // The old value is saved in the initializer, before the body overwrites it.
  explicit HomeAt(const QString& home) : previous_(qgetenv("HOME")) { qputenv("HOME", home.toUtf8()); }
  ~HomeAt() { qputenv("HOME", previous_); }
  QByteArray previous_;
};

// The real picker opens in the home folder, not the working folder; once a model is picked, the
// next model pick opens in its folder, while a thumbnail's pick still opens at home.
TEST(QtFilePickerInAView, StartsInTheLastFolderOfItsKindElseAtHome) {
  auto crashes = fakes::FakeCrashReporter::install();
  QTemporaryDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.filePath("home")));
  ASSERT_TRUE(QDir().mkpath(dir.filePath("Models")));
  // Resolves symbolic links, which temporary folders may contain, and shownFolder does the same,
  // so the two can be compared as text. The folders must exist by now, as canonicalPath() is empty
  // for a missing one.
  const QString home = QDir(dir.filePath("home")).canonicalPath();
  const QString models = QDir(dir.filePath("Models")).canonicalPath();
  const QString chair = models + "/chair.blend";
  QFile file(chair);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QFile window(dir.filePath("window.qml"));
  ASSERT_TRUE(window.open(QIODevice::WriteOnly));
  window.write("import QtQuick\nRectangle { color: \"#121316\" }\n");
  window.close();
  HomeAt at(home);

  QQuickView view;
  prepareEngine(*view.engine());
  view.setSource(QUrl::fromLocalFile(window.fileName()));
  view.resize(900, 600);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QtFilePicker picker(view.engine(), &view);
  // The outer optional says whether the pick has finished, the inner one whether a file was chosen
  // or the dialog cancelled.
  std::optional<std::optional<QString>> result;
  const auto pick = [&](QStringList filters) {
    result.reset();
    // The lambda takes parameters and captures nothing, because the task outlives this temporary
    // lambda. Parameters are kept with the coroutine, while captures would dangle at its first
    // wait.
    launch([](QtFilePicker* p, QStringList filters, std::optional<std::optional<QString>>* out) -> QCoro::Task<> {
      *out = co_await p->pickFile(QStringLiteral("Choose a file"), filters);
    }(&picker, filters, &result));
  };
  const auto shownFolder = [&] {
    QObject* d = shownFileDialog(view);
    return d ? QDir(d->property("currentFolder").toUrl().toLocalFile()).canonicalPath() : QString();
  };
  const QStringList modelFilters{QStringLiteral("3D models (*.blend *.glb *.usdz *.zip)")};
  const QStringList pngFilters{QStringLiteral("PNG images (*.png)")};
  const auto cancel = [&] {
    QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_TRUE(fakes::processEventsUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
  };

  pick(modelFilters);
  // Also stops on a captured crash, so a picker that throws is reported with its message and not
  // as a timeout.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !shownFolder().isEmpty() || !crashes->captured.empty(); }));
  ASSERT_TRUE(crashes->captured.empty()) << crashes->captured[0].message;
  EXPECT_EQ(shownFolder(), home);
  QObject* dialog = shownFileDialog(view);
  // Chooses the file as a user would, but through the meta-object, since the class has no public
  // header.
  dialog->setProperty("selectedFile", QUrl::fromLocalFile(chair));
  QMetaObject::invokeMethod(dialog, "accept");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(*result);
  EXPECT_EQ(**result, chair);

  pick(pngFilters);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !shownFolder().isEmpty(); }));
  EXPECT_EQ(shownFolder(), home) << "another kind of file";
  cancel();

  pick(modelFilters);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !shownFolder().isEmpty(); }));
  EXPECT_EQ(shownFolder(), models);
  cancel();
  EXPECT_TRUE(crashes->captured.empty());
}

}  // namespace
