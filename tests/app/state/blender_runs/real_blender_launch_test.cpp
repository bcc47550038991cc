#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include "tests/app/state/http_connection/launch_fixture.h"
#include "tests/support/run_task.h"

using namespace vorlane;

namespace {

// The installed Blender, headless in a home of its own, runs a client that does what the link
// add-on does first: it connects with the id it was given and beats once, then Blender quits.
TEST(RealBlenderLaunch, ConnectsBeatsAndIsRemovedAtItsCleanExit) {
  const QString installed = QStandardPaths::findExecutable("blender");
  ASSERT_FALSE(installed.isEmpty());
  test::LaunchFixture t;
  ASSERT_TRUE(t.startWithLogs());
  t.seedComposables();
  QDir(t.dir.path()).mkpath("home");
  const QString blender =
      t.script("blender", "#!/bin/sh\nHOME='" + t.dir.filePath("home").toUtf8() + "' exec '" + installed.toUtf8() +
                              "' -b \"$1\" --python-exit-code 1 --python '" VORLANE_TEST_DATA_DIR
                              "/blender/vorlane_test_launch_client.py'\n");
  const QString blend = t.dir.filePath("scene.blend");
  ASSERT_TRUE(QFile::copy(
      QStringLiteral(VORLANE_TEST_DATA_DIR "/../../app/assets/blend_files/vorlane_compositing.blend"), blend));

  t.endpoint().openBlenderScene(blend, blender, 301);
  const std::string id = t.idOf(301);
  ASSERT_FALSE(id.empty());
  EXPECT_FALSE(t.table().findId(id)->connected());
  ASSERT_TRUE(t.waitGone(id, fakes::kBlenderPatienceMs));
  EXPECT_TRUE(t.wentConnectingThenConnected(id));
  EXPECT_FALSE(t.error()) << t.error()->toString();
  EXPECT_TRUE(t.files(t.runningLogs).isEmpty());
  EXPECT_TRUE(t.files(t.keptLogs).isEmpty());
}

}  // namespace
