/*
 * Checks two clean-ups: the integrity check of the dependency folder, and the removal of leftover
 * work folders at start. The integrity check takes the MD5 in a file's name as a promise about its
 * content, deletes what breaks it and reports what it deleted and skipped. Its start time decides
 * whether a file counts as written meanwhile, so tests set file times or shift the start to choose
 * the outcome. The sweep has no direct call here: it is set going through a state container and
 * watched on disk.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>

#include "app/platform/preferences_store.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/state/storage/file_cleanup_controller.h"
#include "app/storage/archive/work_folders.h"
#include "app/utils/logging.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

// Replaces existing content, and the file is closed when the function returns. A failed open marks
// the test as failed but only leaves this helper, so the caller runs on.
void write(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

// Lower-case hex, the form in which the checksum stands at the front of a dependency's file name.
QString md5(const QByteArray& content) {
  return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

IntegrityCheckReport check(const QString& deps, const QDateTime& startedAt) {
  return fakes::runTask(checkDependencyFolder(deps, startedAt));
}

// Puts one file of each sort into the folder: good, damaged, oddly named, linked and still being
// written.
TEST(IntegrityCheck, KeepsGoodFilesAndDeletesOnlyWhatItShould) {
  QTemporaryDir root;
  const QString deps = root.filePath("deps") + "/";
  QDir().mkpath(deps);
  // A folder the check must never reach through a crafted name.
  write(root.filePath("precious.db"), "db");

  const QByteArray good = "glTF good";
  write(deps + md5(good) + "[Vorlane].glb", good);
  const QByteArray zip = "zip content";
  // Same length as the promised content and only one letter different, so the size cannot give it
  // away.
  write(deps + md5(zip) + "[Vorlane].zip", "zip contenT");  // damaged
  QDir().mkpath(deps + md5(zip) + "/frames");
  write(deps + md5(zip) + "/frames/0001.exr", "x");
  const QByteArray other = "other";
  write(deps + md5(other) + "[Vorlane].tar_zst", "othe");  // damaged, no unpack folder
  write(deps + ".DS_Store", "meta");
  // Without its suffix this name is two dots and the next one is empty. Taken as unpack folders,
  // they would mean the parent folder and the dependency folder itself.
  write(deps + "..[Vorlane].zip", "x");
  write(deps + "[Vorlane].zip", "x");
  fs::create_symlink(root.filePath("precious.db").toStdString(), (deps + md5("db") + "[Vorlane].glb").toStdString());
  // All of these were written a day ago.
  for (const auto& entry : fs::directory_iterator(deps.toStdString())) {
    // is_regular_file follows links, so links are excluded separately. Otherwise the time of the
    // file outside the folder would be changed.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(24));
    }
  }
  // Being written by a download since the check started.
  write(deps + md5("partial") + "[Vorlane].glb", "parti");
  // One second old against a start five seconds ago: this file counts as written since the check
  // began, although its content does not match its name.
  fs::last_write_time((deps + md5("partial") + "[Vorlane].glb").toStdString(),
                      fs::file_time_type::clock::now() - std::chrono::seconds(1));

  const auto report = check(deps, QDateTime::currentDateTimeUtc().addSecs(-5));

  EXPECT_TRUE(QFile::exists(deps + md5(good) + "[Vorlane].glb"));
  EXPECT_FALSE(QFile::exists(deps + md5(zip) + "[Vorlane].zip"));
  EXPECT_FALSE(QDir(deps + md5(zip)).exists());
  EXPECT_FALSE(QFile::exists(deps + md5(other) + "[Vorlane].tar_zst"));
  // Names that promise no checksum are deleted as files, never as the folder their name spells.
  EXPECT_FALSE(QFile::exists(deps + ".DS_Store"));
  EXPECT_FALSE(QFile::exists(deps + "..[Vorlane].zip"));
  EXPECT_FALSE(QFile::exists(deps + "[Vorlane].zip"));
  // The zip, the tar_zst, .DS_Store and the two names without a checksum. The unpack folder goes
  // with its zip and has no entry of its own.
  EXPECT_EQ(report.deleted.size(), 5u);
  // Links and files in use are left alone.
  EXPECT_TRUE(fs::is_symlink((deps + md5("db") + "[Vorlane].glb").toStdString()));
  EXPECT_TRUE(QFile::exists(deps + md5("partial") + "[Vorlane].glb"));
  EXPECT_TRUE(QFile::exists(root.filePath("precious.db")));
  EXPECT_TRUE(QDir(deps).exists());
}

TEST(IntegrityCheck, OneByteChangeIsDetectedAndMissingFolderIsFine) {
  QTemporaryDir root;
  EXPECT_TRUE(check(root.filePath("absent"), QDateTime::currentDateTimeUtc()).deleted.empty());
  const QString deps = root.path() + "/";
  const QByteArray content = "abc";
  // The checksum of "abc" is written out so that this test does not depend on the md5 helper,
  // which is itself compared with it at the end.
  write(deps + "900150983cd24fb0d6963f7d28e17f72[Vorlane].glb", "abd");
  // A start five seconds ahead makes the file just written count as older than the check, so it is
  // judged and not spared.
  check(deps, QDateTime::currentDateTimeUtc().addSecs(5));
  EXPECT_FALSE(QFile::exists(deps + "900150983cd24fb0d6963f7d28e17f72[Vorlane].glb"));
  EXPECT_EQ(md5(content), "900150983cd24fb0d6963f7d28e17f72");
}

// A damaged file is spared only if its time lies between the start and now. With the start 60 s
// back, an age of 30 s is inside and is kept, 90 s is before it and is judged, and a time ahead of
// the clock is judged too.
TEST(IntegrityCheck, OnlyAChangeAfterTheStartSparesAFile) {
  using namespace std::chrono;
  struct Case {
    const char* label;
    bool damaged;
    // A negative age puts the file's time in the future.
    fs::file_time_type::duration age;  // now minus the file's modification time
    bool kept;
  };
  // The check starts a minute ago.
  const Case cases[] = {
      {"old good", false, hours(24), true},
      {"old damaged", true, hours(24), false},
      {"future good", false, -hours(1), true},
      {"future damaged", true, -hours(1), false},
      {"far future damaged", true, -hours(24 * 365 * 10), false},
      {"just ahead damaged", true, -seconds(2), false},
      {"written since the start", true, seconds(30), true},
      {"written just before the start", true, seconds(90), false},
  };
  QTemporaryDir root;
  const QString deps = root.path() + "/";
  const auto now = fs::file_time_type::clock::now();
  std::vector<QString> paths;
  for (const auto& c : cases) {
    // The label makes each content, and with it each checksum and path, different.
    const QByteArray content = QByteArray("content of ") + c.label;
    const QString path = deps + md5(content) + "[Vorlane].glb";
    write(path, c.damaged ? content + "!" : content);
    fs::last_write_time(path.toStdString(), now - c.age);
    paths.push_back(path);
  }
  const auto report = check(deps, QDateTime::currentDateTimeUtc().addSecs(-60));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(QFile::exists(paths[i]), cases[i].kept) << cases[i].label;
  }
  // Only the damaged file written since the start is listed as skipped. Good files that stay are
  // not.
  EXPECT_EQ(report.skipped.size(), 1u);
}

// Records what is on disk at the moment of each log line, which is the only way to tell a line
// written before the deletion from one written after it.
TEST(IntegrityCheck, EachDeletionIsLoggedBeforeItHappens) {
  struct Case {
    QString name;
    QByteArray content;
    // Whether the folder named by the checksum, holding the unpacked content, exists beside the
    // file.
    bool unpackFolder;
  };
  const Case cases[] = {
      {md5("zip") + "[Vorlane].zip", "zap", true},
      {md5("glb") + "[Vorlane].glb", "glb!", false},
      {".DS_Store", "meta", false},
      {"partial.download", "x", false},
  };
  QTemporaryDir root;
  const QString deps = root.path() + "/";
  for (const auto& c : cases) {
    write(deps + c.name, c.content);
    if (c.unpackFolder) {
      QDir().mkpath(deps + md5("zip") + "/frames");
      write(deps + md5("zip") + "/frames/0001.exr", "x");
    }
  }
  write(deps + md5("good") + "[Vorlane].glb", "good");

  struct Line {
    std::string message;
    LogLevel level;
    bool fileThere;
    bool folderThere;
  };
  std::vector<Line> lines;
  // What is on disk when each deletion is logged.
  const test::LogCapture log(
      {.logger = "file_cleanup", .onRecord = [&](const LogRecord& r) {
         const std::string suffix = " corrupted, deleting...";
         // Lets other messages of this logger pass, and makes sure that a name is left once the
         // suffix is cut off.
         if (r.message.size() <= suffix.size() || !r.message.ends_with(suffix)) return;
         const QString name = QString::fromStdString(r.message.substr(0, r.message.size() - suffix.size()));
         // The disk is looked at inside the callback because after the check has returned the
         // files are gone in either case.
         lines.push_back({r.message, r.level, QFile::exists(deps + name), QDir(deps + md5("zip")).exists()});
       }});
  const auto report = check(deps, QDateTime::currentDateTimeUtc().addSecs(5));

  ASSERT_EQ(lines.size(), std::size(cases));
  ASSERT_EQ(report.deleted.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines come in the order of the deletions, each while its file (and unpack folder) still exists.
    EXPECT_EQ(lines[i].message, report.deleted[i] + " corrupted, deleting...");
    EXPECT_EQ(lines[i].level, LogLevel::Warning);
    EXPECT_TRUE(lines[i].fileThere) << lines[i].message;
    // The folder's state is noted with each line, but it means something only for the zip it
    // belongs to: other lines may come after that folder was deleted.
    if (report.deleted[i] == (md5("zip") + "[Vorlane].zip").toStdString()) {
      EXPECT_TRUE(lines[i].folderThere);
    }
  }
  for (const auto& c : cases) EXPECT_FALSE(QFile::exists(deps + c.name)) << c.name.toStdString();
  EXPECT_FALSE(QDir(deps + md5("zip")).exists());
  EXPECT_TRUE(QFile::exists(deps + md5("good") + "[Vorlane].glb"));
}

// Far more files than one trip to a worker reads: every verdict still lands on its own file, and
// the report names them in listing order, also when a later trip ends first.
TEST(IntegrityCheck, ManyFilesAreJudgedEachAndReportedInListingOrder) {
  QTemporaryDir root;
  const QString deps = root.path() + "/";
  // Of the 700 entries, 8 become dangling links (5, 102 and so on up to 684) and 54 get content
  // that does not match their name (the multiples of 13). The two groups do not overlap.
  for (int i = 0; i < 700; ++i) {
    const QByteArray content = "file " + QByteArray::number(i);
    const QString name = md5(content) + "[Vorlane].glb";
    if (i % 97 == 5) {
      fs::create_symlink("/nonexistent", (deps + name).toStdString());
    } else {
      write(deps + name, i % 13 == 0 ? content + "!" : content);
    }
  }
  // The first file listed fills its trip alone and takes longest to read; the next trip's many
  // small files are done well before it.
  for (const auto& entry : fs::directory_iterator(deps.toStdString())) {
    // Writing through a dangling link would try to create its target, so the first real file is
    // taken.
    if (entry.is_symlink()) continue;
    // The 12 MiB no longer match the name, so this file joins the damaged ones. Rewriting an
    // existing file adds no entry to the folder.
    write(QString::fromStdString(entry.path().string()), QByteArray(12 << 20, 'x'));
    break;
  }
  // The expected verdicts are worked out before the check, because it deletes files, and in
  // directory order, because the report is compared in that order.
  std::vector<std::string> damaged, links, good;
  for (const auto& entry : fs::directory_iterator(deps.toStdString())) {
    const std::string name = entry.path().filename().string();
    QFile f(QString::fromStdString(entry.path().string()));
    // Links are sorted out first: a dangling one cannot be opened and would otherwise land among
    // the damaged files.
    if (entry.is_symlink()) {
      links.push_back(name);
    } else if (f.open(QIODevice::ReadOnly) && md5(f.readAll()) + "[Vorlane].glb" == QString::fromStdString(name)) {
      good.push_back(name);
    } else {
      damaged.push_back(name);
    }
  }
  // Guards the test itself: with few damaged files the order of the report would show little.
  ASSERT_GT(damaged.size(), 40u);

  const auto report = check(deps, QDateTime::currentDateTimeUtc().addSecs(5));

  // Comparing the vectors checks the order as well as the names.
  EXPECT_EQ(report.deleted, damaged);
  EXPECT_EQ(report.skipped, links);
  for (const auto& name : damaged) EXPECT_FALSE(QFile::exists(deps + QString::fromStdString(name))) << name;
  for (const auto& name : good) EXPECT_TRUE(QFile::exists(deps + QString::fromStdString(name))) << name;
}

// At start, what killed unpacking runs left goes from the dependency folder and from anywhere in
// the scenes folder, once the settings say where that is; a folder a run holds stays.
TEST(WorkFolderSweep, TheStartRemovesLeftoversInTheDependencyAndScenesFolders) {
  QTemporaryDir root;
  const QString deps = root.filePath("deps");
  const QString scenes = root.filePath("Scenes");
  write(root.filePath("prefs.ini"), "");
  QDir().mkpath(deps + "/.vorlane-take-unpack-old/frames");
  write(deps + "/.vorlane-take-unpack-old/frames/1.exr", "half");
  QDir().mkpath(scenes + "/Clients/.vorlane-extracting-Hall-abcdef");
  write(scenes + "/Clients/.vorlane-extracting-Hall-abcdef/scene.blend", "half");
  // A finished scene next to the leftover, to show that the sweep goes by the folder's name and
  // does not clear the whole parent.
  QDir().mkpath(scenes + "/Clients/Hall");
  write(scenes + "/Clients/Hall/scene.blend", "whole");
  // Created before the container, so the sweep meets it, and held to the end of the test. Its
  // prefix alone must not be enough to get it deleted.
  const WorkFolder held(scenes, kUnpackWorkPrefix);

  state::Container c(
      {state::overrideWithValue(preferencesProvider, std::make_shared<QtPreferencesStore>(root.filePath("prefs.ini"))),
       fakes::folderAt(depsPathProvider, deps), fakes::folderAt(scenesFolderProvider, scenes)});
  // The subscription keeps the controller alive while the sweep runs, so it has to stay in scope
  // until the last check.
  const state::Subscription keep = c.listen(fileCleanupControllerProvider, [](const auto&, const auto&) {});
  c.read(localSettingsStateProvider);
  // The removal happens while the event loop runs, so the test polls until both leftovers are gone
  // before it looks at what must remain.
  ASSERT_TRUE(fakes::processEventsUntil([&] {
    return !QFileInfo::exists(deps + "/.vorlane-take-unpack-old") &&
           !QFileInfo::exists(scenes + "/Clients/.vorlane-extracting-Hall-abcdef");
  }));
  EXPECT_TRUE(QFile::exists(scenes + "/Clients/Hall/scene.blend"));
  EXPECT_TRUE(QFileInfo(held.path()).isDir());
}

}  // namespace
