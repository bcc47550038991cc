/*
 * Runs the hub's real binary as a child process and judges it from outside, by exit code, output
 * and memory map. The fixture gives each child a temporary home and the address of a fake cloud
 * held in the test process, and can put an empty libmpv ahead of the system's. One test runs the
 * check argument, which ends by itself; the other two start the hub normally, wait for a sign of
 * progress and end it with SIGTERM.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include "tests/host/hub_environment.h"
#include "tests/support/fake_crash_reporter.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace {

// The host's media player check against the library found on the loader's path: a folder with a
// broken libmpv in front of the system's makes it fail as a missing or damaged install does.
class MediaPlayerCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid() && broken.isValid());
    ASSERT_TRUE(cloud.start());
    // Opening for writing is enough to create the file. It stays empty, so the loader finds the
    // name but no library in it.
    QFile library(QDir(broken.path()).filePath(QStringLiteral("libmpv.so.2")));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
  }

  // A gtest ASSERT needs a function that returns void, so a failed start is only recorded here and
  // the caller still gets the process.
  std::unique_ptr<QProcess> startHub(const QStringList& arguments, bool brokenLibrary) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = vorlane::fakes::hubEnvironment(
        home.path(), QDir(home.path()).filePath(QStringLiteral("runtime")), cloud.baseUrl());
    if (brokenLibrary) env.insert("LD_LIBRARY_PATH", broken.path());
    process->setProcessEnvironment(env);
    process->setProgram(QStringLiteral(VORLANE_HUB_BINARY));
    process->setArguments(arguments);
    process->start();
    EXPECT_TRUE(process->waitForStarted(5000));
    return process;
  }

  // The test body's process object is destroyed before these members, so no child still uses the
  // folders when they are removed.
  QTemporaryDir home;
  QTemporaryDir broken;
  vorlane::fake_cloud::FakeCloud cloud;
};

TEST_F(MediaPlayerCheck, TheCheckArgumentEndsWithTheLibrarysVerdict) {
  struct Case {
    bool brokenLibrary;
    int exitCode;
    const char* output;
  };
  for (const Case& c : {Case{false, 0, ""}, Case{true, 1, "libmpv could not be loaded"}}) {
    SCOPED_TRACE(c.brokenLibrary ? "broken library" : "system library");
    auto child = startHub({QStringLiteral("--check-media-player")}, c.brokenLibrary);
    ASSERT_TRUE(child->waitForFinished(60000));
    // An exit code means something only after a normal exit, so a crash is told apart first.
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child->exitCode(), c.exitCode);
    const QString output = QString::fromUtf8(child->readAllStandardOutput());
    // Any text contains the empty string, so a case without expected text must ask for no output
    // at all.
    if (*c.output) {
      EXPECT_TRUE(output.contains(QLatin1String(c.output))) << output.toStdString();
    } else {
      EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    }
  }
}

TEST_F(MediaPlayerCheck, AStartWhoseLibraryFailsPrintsTheBannerWithTheReasonAndKeepsRunning) {
  auto hub = startHub({}, true);
  QByteArray err;
  const bool banner = vorlane::fakes::processEventsUntil(
      [&] {
        // Each read hands over only what is new, so the pieces are joined and a message split
        // between two reads is still found.
        err += hub->readAllStandardError();
        // A hub that stops also ends the wait, which spares the full minute; the checks after it
        // tell the two endings apart.
        return err.contains("could not initialise its media player") || hub->state() != QProcess::Running;
      },
      60000);
  ASSERT_TRUE(banner) << err.toStdString();
  EXPECT_TRUE(err.contains("libmpv could not be loaded")) << err.toStdString();
  // The error page is shown in a window that stays open.
  EXPECT_EQ(hub->state(), QProcess::Running) << err.toStdString();
  ::kill(static_cast<pid_t>(hub->processId()), SIGTERM);
  EXPECT_TRUE(hub->waitForFinished(15000));
}

// A start up to the sign-in page maps none of the libraries opened when a feature first needs
// them (the media player's check runs in a child).
TEST_F(MediaPlayerCheck, AStartToTheSignInPageMapsNoLibraryOpenedOnFirstUse) {
  bool asked = false;
  // Connected before the hub starts, so that an early request for a login token is not missed.
  QObject::connect(&cloud, &vorlane::fake_cloud::FakeCloud::loginTokenCreated, &cloud, [&] { asked = true; });
  auto hub = startHub({}, false);
  ASSERT_TRUE(vorlane::fakes::processEventsUntil([&] { return asked || hub->state() != QProcess::Running; }, 60000));
  ASSERT_EQ(hub->state(), QProcess::Running) << hub->readAllStandardError().toStdString();
  QFile maps(QStringLiteral("/proc/%1/maps").arg(hub->processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  // The leading slash ties each entry to the start of a file name, and the open end lets any
  // version suffix match: "/libmpv.so" also finds "/libmpv.so.2".
  for (const char* library :
       {"/libmpv.so", "/libarchive.so", "/libyaml-cpp.so", "/libQCoro6", "/libQt6Svg.so", "/libQt6HttpServer.so"})
    EXPECT_FALSE(mapped.contains(library)) << library;
  // An empty or foreign map would pass all the checks above, so one library that must be there is
  // looked for too.
  EXPECT_TRUE(mapped.contains("/libQt6Quick.so")) << "the maps of another process were read";
  ::kill(static_cast<pid_t>(hub->processId()), SIGTERM);
  EXPECT_TRUE(hub->waitForFinished(15000));
}

}  // namespace
