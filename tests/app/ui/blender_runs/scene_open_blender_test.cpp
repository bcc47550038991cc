// Open on a scene page runs the installed Blender, headless in a home of its own, on the scene's
// unpacked blend file; a client in it does what the link add-on does. A wrapper sets the version
// it reports (the installed Blender is older than the range the hub accepts) and, since the fake's
// scene file holds no real scene, notes the file it was handed and opens a real one.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "app/state/blender_executable/blender_executable_controller.h"
#include "tests/app/ui/scene_detail/scene_page_fixture.h"

using namespace vorlane;

namespace {

struct SceneOpenBlender : test::ScenePageFixture {
  QString installed = QStandardPaths::findExecutable("blender");
  QString quitFile = home.filePath("quit");
  QString launchedFile = home.filePath("launched");
  const QByteArray realBlend = VORLANE_TEST_DATA_DIR "/../../app/assets/blend_files/vorlane_compositing.blend";

  // The wrapper: "--version" reports 4.4.3; a launch by the hub (it names a connection) runs
  // `launch`; anything else (the add-on probes) goes to the installed Blender as it is.
  void chooseWrappedBlender(const QByteArray& launch) {
    QDir().mkpath(home.filePath("blender-home"));
    const QString path = home.filePath("blender");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexport HOME='" + home.filePath("blender-home").toUtf8() +
            "'\n"
            "if [ \"$1\" = \"--version\" ]; then echo 'Blender 4.4.3'; exit 0; fi\n"
            "if [ -n \"$VORLANE_APP_CONNECTION_ID\" ]; then\n"
            "  export VORLANE_TEST_QUIT_FILE='" +
            quitFile.toUtf8() + "' VORLANE_TEST_SCENE_UID='" + kWorkshopUid().toUtf8() +
            "'\n"
            "  printf '%s' \"$1\" > '" +
            launchedFile.toUtf8() +
            "'\n"
            "  " +
            launch +
            "\nfi\n"
            "exec '" +
            installed.toUtf8() + "' \"$@\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fakes::runTask(e.c->notifier(blenderExecutableControllerProvider).setExecutablePath(path));
    ASSERT_TRUE(until([&] { return e.c->read(blenderExecutableControllerProvider).versionValid(); }));
  }
  QString keptLog() {
    const auto* on = e.c->read(pluginControllerProvider).initialisedOrNull();
    if (!on || !on->error || !on->error->pluginLogPath) return {};
    QFile log(QString::fromStdString(*on->error->pluginLogPath));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(3000)) : QString();
  }
  static QString kWorkshopUid() { return test::kWorkshopUid; }
  // The Open button's control, seen at every turn of the loop until `done`.
  bool watchUntil(QStringList& seen, const QString& done, int ms) {
    return fakes::processEventsUntil(
        [&] {
          const QString now = openControl();
          if (seen.isEmpty() || seen.back() != now) seen << now;
          return now == done;
        },
        ms);
  }
};

TEST_F(SceneOpenBlender, OpenFollowsBlenderFromLaunchToExit) {
  ASSERT_FALSE(installed.isEmpty());
  openScene(test::kWorkshop, test::kWorkshopUid);
  downloadWorkshop();
  chooseWrappedBlender("exec '" + installed.toUtf8() + "' -b '" + realBlend +
                       "' --python-exit-code 1 --python '" VORLANE_TEST_DATA_DIR
                       "/blender/vorlane_test_open_client.py'");
  ASSERT_TRUE(until([&] { return openControl() == "Open"; }));

  QStringList seen{"Open"};
  click(button("Open"));
  ASSERT_TRUE(watchUntil(seen, "Opened", fakes::kBlenderPatienceMs))
      << seen.join(" > ").toStdString() << "\n"
      << e.c->read(pluginControllerProvider).toString() << "\n"
      << toastTitles().join(", ").toStdString() << "\n"
      << keptLog().toStdString();
  shot("scene_open_blender_opened");
  QFile(quitFile).open(QIODevice::WriteOnly);
  ASSERT_TRUE(watchUntil(seen, "Open", fakes::kBlenderPatienceMs)) << seen.join(" > ").toStdString();
  EXPECT_EQ(seen, (QStringList{"Open", "Opening", "Opened", "Open"}));
  QFile launched(launchedFile);
  ASSERT_TRUE(launched.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(launched.readAll()), scenesRoot() + "/Blender Workshop/scene.blend");
  EXPECT_TRUE(toastTitles().isEmpty()) << toastTitles().join(", ").toStdString();
}

TEST_F(SceneOpenBlender, AFailedBlenderIsOnePluginError) {
  ASSERT_FALSE(installed.isEmpty());
  openScene(test::kWorkshop, test::kWorkshopUid);
  downloadWorkshop();
  chooseWrappedBlender("exec '" + installed.toUtf8() + "' -b '" + realBlend +
                       "' --python-exit-code 1 --python-expr 'raise RuntimeError(\"the scene would not load\")'");
  ASSERT_TRUE(until([&] { return openControl() == "Open"; }));

  QStringList seen{"Open"};
  click(button("Open"));
  ASSERT_TRUE(fakes::processEventsUntil(
      [&] { return e.c->read(pluginControllerProvider).initialisedOrNull()->error.has_value(); },
      fakes::kBlenderPatienceMs));
  ASSERT_TRUE(watchUntil(seen, "Open", fakes::kPatienceMs)) << seen.join(" > ").toStdString();
  EXPECT_EQ(toastTitles(), QStringList{"Plugin Error"});
  // Later changes of the endpoint's state carry the same error: no second toast.
  e.endpoint().addConnecting("k-other", 301);
  e.endpoint().removeConnection("k-other");
  pump();
  EXPECT_EQ(toastTitles(), QStringList{"Plugin Error"});
  shot("scene_open_blender_plugin_error");
}

}  // namespace
