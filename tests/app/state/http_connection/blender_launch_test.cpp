/*
 * Launches real shell scripts in Blender's place and checks what a launch leaves behind: the table
 * entry, the error, and the files in the running and kept log folders. openBlenderScene() returns
 * while the child may still be running, so a test takes the entry's id right after the call and
 * then processes events until the entry is gone. startWithLogs() has to come before a launch; the
 * test of the uninitialised state skips it on purpose.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QUuid>

#include <csignal>
#include <optional>
#include <string>

#include "tests/app/state/http_connection/launch_fixture.h"

using namespace vorlane;
using vorlane::test::LaunchFixture;

namespace {

constexpr std::int64_t kScene = 301;

// A file that cannot be opened gives the same empty result as an empty file, so compare against
// expected text that is not empty.
QByteArray readAllOf(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How each way of ending leaves the entry, the error and the two log folders.
TEST(BlenderLaunch, EachEndLeavesTheLogAndTheErrorItDeserves) {
  struct Case {
    const char* name;
    QByteArray script;
    std::optional<std::string> message;  // none: no error
    QByteArray keptLog;                  // empty: no log kept
  };
  // A child ended by a signal is reported in the form of an exit code, following the shell's
  // convention of 128 plus the signal number: SIGTERM is 15, hence 143.
  const Case cases[] = {
      {"clean exit", "#!/bin/sh\necho opened \"$1\"\nexit 0\n", std::nullopt, {}},
      {"exit 1 after printing, both streams in order", "#!/bin/sh\necho one\necho two >&2\necho three\nexit 1\n",
       "blender-open failed with exit code 1", "one\ntwo\nthree\n"},
      {"silent exit 3", "#!/bin/sh\nexit 3\n", "blender-open failed with exit code 3", {}},
      {"ended by a signal", "#!/bin/sh\necho going\nkill -TERM $$\n", "blender-open failed with exit code 143",
       "going\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh fixture per case, so a log kept by one case cannot be counted in the next.
    LaunchFixture t;
    ASSERT_TRUE(t.startWithLogs());
    // An earlier failure is cleared by the next launch.
    t.endpoint().setLaunchError(PluginError{"earlier", Instant::fromMillis(1), std::nullopt});
    t.endpoint().openBlenderScene(t.blendFile("scene.blend"), t.script("blender", k.script), kScene);
    EXPECT_FALSE(t.error());
    // The id has to be read now, while the entry exists; afterwards it is still needed to wait for
    // the end and to find the kept log.
    const std::string id = t.idOf(kScene);
    ASSERT_FALSE(id.empty());
    // The entry is made by the launch itself, before anything has connected, and these scripts
    // never do connect.
    EXPECT_FALSE(t.table().findId(id)->connected());
    ASSERT_TRUE(t.waitGone(id));
    // However the child ended, the running folder must be empty. A log is kept only if the launch
    // failed and printed something: the clean exit prints a line too, and its log is dropped.
    EXPECT_TRUE(t.files(t.runningLogs).isEmpty()) << t.files(t.runningLogs).join(",").toStdString();
    const std::optional<PluginError> error = t.error();
    ASSERT_EQ(error.has_value(), k.message.has_value());
    if (!error) {
      EXPECT_TRUE(t.files(t.keptLogs).isEmpty());
      continue;
    }
    EXPECT_EQ(error->message, *k.message);
    if (k.keptLog.isEmpty()) {
      EXPECT_FALSE(error->pluginLogPath);
      EXPECT_TRUE(t.files(t.keptLogs).isEmpty());
    } else {
      ASSERT_TRUE(error->pluginLogPath);
      EXPECT_EQ(*error->pluginLogPath, (t.keptLogs + "/" + QString::fromStdString(id) + ".txt").toStdString());
      EXPECT_EQ(readAllOf(*error->pluginLogPath), k.keptLog);
    }
  }
}

TEST(BlenderLaunch, TheChildGetsOneCanonicalPathAndTheEndpointsEnvironment) {
  LaunchFixture t;
  ASSERT_TRUE(t.startWithLogs());
  // A file named like an option, reached through a relative-looking detour.
  QDir(t.dir.path()).mkpath("sub");
  const QString blend = t.blendFile("-b.blend");
  const QString record = t.dir.filePath("args.txt");
  const QString blender = t.script(
      "blender", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" \"$VORLANE_APP_PORT\" \"$VORLANE_APP_CONNECTION_ID\" > '" +
                     record.toUtf8() + "'\n");
  t.endpoint().openBlenderScene(t.dir.filePath("sub/../-b.blend"), blender, kScene);
  const std::string id = t.idOf(kScene);
  ASSERT_TRUE(t.waitGone(id));
  const QStringList lines = QString::fromUtf8(readAllOf(record.toStdString())).split('\n');
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], "1");
  // The canonical path is absolute and so begins with a slash; passed on as it stands, "-b.blend"
  // could be taken for an option. It also no longer contains the "sub/.." detour.
  EXPECT_EQ(lines[1], QFileInfo(blend).canonicalFilePath());
  EXPECT_EQ(lines[2].toLongLong(), t.state().initialisedOrNull()->appPort);
  EXPECT_EQ(lines[3].toStdString(), id);
  const QUuid uuid(lines[3]);
  EXPECT_EQ(uuid.version(), QUuid::Random);
  EXPECT_EQ(uuid.variant(), QUuid::DCE);
}

TEST(BlenderLaunch, AStartFailureDropsTheEntryAndSaysWhyWithoutALog) {
  struct Case {
    const char* name;
    QString program;  // relative to the temporary folder unless absolute
    bool blendExists;
    const char* reason;
  };
  LaunchFixture t;
  ASSERT_TRUE(t.startWithLogs());
  t.script("bad_interpreter", "#!/nowhere/sh\nexit 0\n");
  t.script("plain", "#!/bin/sh\nexit 0\n");
  // Removing the execute bit leaves a readable and otherwise valid script, so the permission is
  // the only possible reason for the refusal.
  QFile(t.dir.filePath("plain")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  t.script("fine", "#!/bin/sh\nexit 0\n");
  const Case cases[] = {
      {"missing program", "missing", true, "no executable file at "},
      {"no execute bit", "plain", true, "no executable file at "},
      {"a folder", "/tmp", true, "no executable file at "},
      {"relative path", "blender", true, "not an absolute path"},
      {"exec fails", "bad_interpreter", true, ""},
      {"missing blend file", "fine", false, "no blend file at "},
  };
  // Every case gets its own scene number, 401 to 406, so idOf() cannot pick up an entry of the
  // case before.
  std::int64_t scene = 400;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ++scene;
    // "blender" is passed on unchanged because being relative is what its case tests; the other
    // bare names are completed with the temporary folder.
    const QString program = k.program.startsWith('/') || k.program == "blender" ? k.program : t.dir.filePath(k.program);
    const QString blend = k.blendExists ? t.blendFile("scene.blend") : t.dir.filePath("gone.blend");
    t.endpoint().openBlenderScene(blend, program, scene);
    // A failed start may show only after the call has returned, so both signs are awaited. The
    // error of the previous case does not satisfy the wait early, because a launch clears it
    // first.
    ASSERT_TRUE(fakes::processEventsUntil([&] { return t.idOf(scene).empty() && t.error(); }));
    EXPECT_TRUE(t.error()->message.starts_with("blender-open could not start: ")) << t.error()->message;
    EXPECT_NE(t.error()->message.find(k.reason), std::string::npos) << t.error()->message;
    EXPECT_FALSE(t.error()->pluginLogPath);
    EXPECT_TRUE(t.files(t.runningLogs).isEmpty());
    EXPECT_TRUE(t.files(t.keptLogs).isEmpty());
  }
}

TEST(BlenderLaunch, UninitialisedStartsNothing) {
  LaunchFixture t;
  // Swaps in a container that startWithLogs() has not prepared, so the controller is observed but
  // uninitialised. The log folder is still overridden, which keeps the test inside its own files.
  t.c = t.f.makeContainer({fakes::folderAt(tmpLogDirectoryProvider, t.runningLogs)});
  t.sub = t.c->listen(pluginControllerProvider, [](const PluginState&, const PluginState&) {});
  const QString marker = t.dir.filePath("ran");
  const QString blender = t.script("blender", "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
  try {
    t.endpoint().openBlenderScene(t.blendFile("scene.blend"), blender, kScene);
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "uninitialised");
  }
  // Gives a child started by mistake the time to create its marker before the marker is expected
  // to be absent.
  fakes::settleFor(300);
  EXPECT_FALSE(QFile::exists(marker));
}

// One Blender's end touches only its own launch: the other Blender and a process the application
// never started keep running, and launches outlive the endpoint.
TEST(BlenderLaunch, LaunchesEndAloneAndOutliveTheEndpoint) {
  LaunchFixture t;
  ASSERT_TRUE(t.startWithLogs());
  // Started by the test and unknown to the endpoint, this process would reveal a cleanup that
  // reaches beyond the endpoint's own launches.
  QProcess ours;
  ours.start("/bin/sleep", {"60"});
  ASSERT_TRUE(ours.waitForStarted());
  // Runs until a file beside its blend file says so, then exits 0.
  const QString blender = t.script(
      "blender", "#!/bin/sh\necho $$ > \"$1.pid\"\nwhile [ ! -e \"$1.release\" ]; do sleep 0.05; done\necho bye\n");
  const QString first = t.blendFile("first.blend");
  const QString second = t.blendFile("second.blend");
  t.endpoint().openBlenderScene(first, blender, 301);
  t.endpoint().openBlenderScene(second, blender, 302);
  const std::string firstId = t.idOf(301);
  const std::string secondId = t.idOf(302);
  // The script writes its own process id beside its blend file, so having the pid also shows that
  // the script is past its first line.
  const qint64 secondPid = test::readPid(second + ".pid");
  ASSERT_TRUE(test::processAlive(secondPid));
  ASSERT_NE(test::readPid(first + ".pid"), 0);

  // Creating the file is the whole signal: the script looks for it every 0.05 s, and its contents
  // do not matter.
  QFile(first + ".release").open(QIODevice::WriteOnly);
  ASSERT_TRUE(t.waitGone(firstId));
  // Leaves time for a stray signal to reach the second Blender before it is checked.
  fakes::settleFor(300);
  EXPECT_TRUE(t.table().findId(secondId));
  EXPECT_TRUE(test::processAlive(secondPid));
  EXPECT_EQ(ours.state(), QProcess::Running);
  EXPECT_FALSE(t.error());

  // The endpoint goes; the second Blender runs on, and nobody signalled it.
  t.recorder.close();
  // The subscriptions are closed before the container they listen to is destroyed; reset() then
  // takes the endpoint with it.
  t.sub.close();
  t.c.reset();
  fakes::settleFor(300);
  EXPECT_TRUE(test::processAlive(secondPid));
  // Ending on its own release file shows that the second script was still running its loop
  // normally after the endpoint had gone.
  QFile(second + ".release").open(QIODevice::WriteOnly);
  EXPECT_TRUE(fakes::processEventsUntil([&] { return !test::processAlive(secondPid); }));
  EXPECT_EQ(ours.state(), QProcess::Running);
  // Ends the helper and waits for it, so that the QProcess is not destroyed while its process is
  // still running.
  ours.kill();
  ours.waitForFinished();
}

}  // namespace
