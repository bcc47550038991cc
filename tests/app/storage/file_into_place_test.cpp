// The one way a finished file goes into place, against real files: what lands (a copy, a move,
// bytes, a batch), what a failure leaves (the old target, no temporary), a missing folder, a
// move across file systems, and what a copy killed midway leaves for the next one; and the one
// way a finished folder goes into place, never over another.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/storage/file_into_place.h"
#include "app/utils/path_helpers.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/fake_crash_reporter.h"

namespace vorlane {
namespace {

struct IntoPlaceFixture {
  QTemporaryDir tmp;
  QString dir = tmp.path();

  static void put(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Every name in the folder, hidden ones too.
  QStringList names() const {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
};

TEST(FileIntoPlace, MovesAndCopiesReplaceTheTargetWhole) {
  IntoPlaceFixture fx;
  fx.put(fx.dir + "/a", "new bytes");
  fx.put(fx.dir + "/target", "old");
  copyIntoPlace(fx.dir + "/a", fx.dir + "/target");
  EXPECT_EQ(fx.read(fx.dir + "/target"), "new bytes");
  EXPECT_EQ(fx.read(fx.dir + "/a"), "new bytes");

  fx.put(fx.dir + "/b", "moved");
  moveIntoPlace(fx.dir + "/b", fx.dir + "/target");
  EXPECT_EQ(fx.read(fx.dir + "/target"), "moved");

  writeIntoPlace(fx.dir + "/target", QByteArrayView("written"));
  EXPECT_EQ(fx.read(fx.dir + "/target"), "written");
  writeIntoPlace(fx.dir + "/empty", QByteArrayView());
  EXPECT_EQ(fx.read(fx.dir + "/empty"), "");
  EXPECT_EQ(fx.names(), (QStringList{"a", "empty", "target"}));
}

TEST(FileIntoPlace, AFailureLeavesTheTargetAsItWasAndNoTemporary) {
  IntoPlaceFixture fx;
  fx.put(fx.dir + "/target", "old");
  // The writer dies half-way through.
  EXPECT_THROW(StagedFile(fx.dir + "/target",
                          [](int fd) {
                            ASSERT_EQ(::write(fd, "half", 4), 4);
                            throw FileSystemError("disk gone");
                          }),
               FileSystemError);
  // The source vanishes before the copy, and before the move.
  EXPECT_THROW(copyIntoPlace(fx.dir + "/gone", fx.dir + "/target"), FileSystemError);
  EXPECT_THROW(moveIntoPlace(fx.dir + "/gone", fx.dir + "/target"), FileSystemError);
  // A staged file dropped unplaced.
  {
    StagedFile dropped(fx.dir + "/target", [](int fd) { ASSERT_EQ(::write(fd, "x", 1), 1); });
  }
  EXPECT_EQ(fx.read(fx.dir + "/target"), "old");
  EXPECT_EQ(fx.names(), QStringList{"target"});
}

TEST(FileIntoPlace, AMissingFolderIsAClearError) {
  IntoPlaceFixture fx;
  fx.put(fx.dir + "/a", "bytes");
  const std::function<void(const QString&)> writers[] = {
      [&](const QString& target) { copyIntoPlace(fx.dir + "/a", target); },
      [&](const QString& target) { moveIntoPlace(fx.dir + "/a", target); },
      [](const QString& target) { writeIntoPlace(target, QByteArrayView("bytes")); },
  };
  for (const auto& write : writers) {
    try {
      write(fx.dir + "/nowhere/target");
      ADD_FAILURE() << "no error";
    } catch (const FileSystemError& e) {
      EXPECT_NE(std::string(e.what()).find("the folder " + fx.dir.toStdString() + "/nowhere does not exist"),
                std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(fx.read(fx.dir + "/a"), "bytes");
}

TEST(FileIntoPlace, KeepingAnExistingNameWritesNothingUnderIt) {
  IntoPlaceFixture fx;
  fx.put(fx.dir + "/taken", "first");
  const int dirFd = ::open(QFile::encodeName(fx.dir).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dirFd, 0);
  const auto fill = [](int fd) { ASSERT_EQ(::write(fd, "second", 6), 6); };
  EXPECT_FALSE(StagedFile(dirFd, "taken", fill).placeAt(dirFd, "taken", StagedFile::Existing::keep));
  EXPECT_TRUE(StagedFile(dirFd, "free", fill).placeAt(dirFd, "free", StagedFile::Existing::keep));
  ::close(dirFd);
  EXPECT_EQ(fx.read(fx.dir + "/taken"), "first");
  EXPECT_EQ(fx.read(fx.dir + "/free"), "second");
  EXPECT_EQ(fx.names(), (QStringList{"free", "taken"}));
}

// A batch flushes its files together, then renames each: taken names keep their bytes, a failure
// part-way leaves the names placed before it whole, and no temporary is left in any case.
TEST(FileIntoPlace, ABatchPlacesWholeFilesOrNoneAndLeavesNoTemporary) {
  IntoPlaceFixture fx;
  ASSERT_TRUE(QDir(fx.dir).mkpath("sub"));
  fx.put(fx.dir + "/taken", "old");
  ASSERT_TRUE(QDir(fx.dir).mkpath("a folder/inside"));  // a file cannot be renamed over it
  const int dirFd = ::open(QFile::encodeName(fx.dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int subFd = ::open(QFile::encodeName(fx.dir + "/sub").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirFd, 0);
  ASSERT_GE(subFd, 0);
  const auto bytes = [](const char* text) {
    return [text](int fd) { ASSERT_EQ(::write(fd, text, std::strlen(text)), static_cast<ssize_t>(std::strlen(text))); };
  };
  const auto failing = [](int fd) {
    ASSERT_EQ(::write(fd, "half", 4), 4);
    throw FileSystemError("disk gone");
  };
  using Existing = StagedBatch::Existing;
  {
    StagedBatch batch;
    batch.add(dirFd, "one", bytes("1"), dirFd, "one", Existing::keep);
    batch.add(dirFd, "taken", bytes("new"), dirFd, "taken", Existing::keep);
    // A writer dying mid-file drops that file alone; the batch goes on.
    EXPECT_THROW(batch.add(dirFd, "broken", failing, dirFd, "broken", Existing::keep), FileSystemError);
    batch.add(dirFd, "two", bytes("2"), subFd, "two", Existing::replace);
    EXPECT_EQ(batch.folders(), 2u);
    EXPECT_EQ(batch.place(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(batch.size(), 0u);
  }
  EXPECT_EQ(fx.read(fx.dir + "/one"), "1");
  EXPECT_EQ(fx.read(fx.dir + "/taken"), "old");
  EXPECT_EQ(fx.read(fx.dir + "/sub/two"), "2");
  EXPECT_FALSE(QFile::exists(fx.dir + "/broken"));
  {
    // A rename failing part-way: what came before is placed whole, what comes after is not.
    StagedBatch batch;
    batch.add(dirFd, "three", bytes("3"), dirFd, "three", Existing::replace);
    batch.add(dirFd, "a folder", bytes("x"), dirFd, "a folder", Existing::replace);
    batch.add(dirFd, "four", bytes("4"), dirFd, "four", Existing::replace);
    EXPECT_THROW(batch.place(), FileSystemError);
    EXPECT_EQ(batch.size(), 0u);
  }
  EXPECT_EQ(fx.read(fx.dir + "/three"), "3");
  EXPECT_TRUE(QFileInfo(fx.dir + "/a folder/inside").isDir());
  EXPECT_FALSE(QFile::exists(fx.dir + "/four"));
  {
    // Dropped unplaced: nothing lands, not even over a name it would replace.
    StagedBatch batch;
    batch.add(dirFd, "taken", bytes("dropped"), dirFd, "taken", Existing::replace);
    batch.add(dirFd, "five", bytes("5"), subFd, "five", Existing::replace);
  }
  ::close(dirFd);
  ::close(subFd);
  EXPECT_EQ(fx.read(fx.dir + "/taken"), "old");
  EXPECT_EQ(fx.names(), (QStringList{"a folder", "one", "sub", "taken", "three"}));
  EXPECT_EQ(QDir(fx.dir + "/sub").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"two"});
}

TEST(FileIntoPlace, AMoveAcrossFileSystemsCopiesAndRemovesTheSource) {
  IntoPlaceFixture fx;
  QTemporaryDir other(QStringLiteral("/dev/shm/vorlane-into-place-XXXXXX"));
  struct stat a {
  }, b{};
  if (!other.isValid() || ::stat(QFile::encodeName(fx.dir).constData(), &a) != 0 ||
      ::stat(QFile::encodeName(other.path()).constData(), &b) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "no second file system to move across";
  }
  fx.put(other.path() + "/a", "across");
  fx.put(fx.dir + "/target", "old");
  moveIntoPlace(other.path() + "/a", fx.dir + "/target");
  EXPECT_EQ(fx.read(fx.dir + "/target"), "across");
  EXPECT_FALSE(QFile::exists(other.path() + "/a"));
  EXPECT_EQ(fx.names(), QStringList{"target"});
}

// A finished folder, as a scene or a take's unpacked files: nested files, a link, a group's modes.
QString makeFinishedFolder(const QString& at) {
  QDir().mkpath(at + "/assets");
  IntoPlaceFixture::put(at + "/scene.yaml", "composable_uid: \"c1\"\n");
  IntoPlaceFixture::put(at + "/assets/mesh.bin", QByteArray(4096, 'x'));
  QFile::link("scene.yaml", at + "/current.yaml");
  QFile::setPermissions(at, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                QFileDevice::ReadGroup | QFileDevice::ExeGroup);
  return at;
}

int fileErrorCodeOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const FileSystemError& e) {
    return e.code();
  }
  return 0;
}

TEST(FolderIntoPlace, ARenameThatNeverReplacesAFolder) {
  IntoPlaceFixture fx;
  const QString source = makeFinishedFolder(fx.dir + "/Kitchen");
  const auto whole = folderSnapshot(source);
  QDir().mkpath(fx.dir + "/empty");
  QDir().mkpath(fx.dir + "/full");
  fx.put(fx.dir + "/full/keep.txt", "older backup");
  fx.put(fx.dir + "/a file", "a file");
  struct Refused {
    const char* what;
    QString source;
    QString target;
    int code;
  };
  // An empty folder too: a plain rename would replace it without a word.
  for (const Refused& r : std::vector<Refused>{{"an empty folder there", source, fx.dir + "/empty", EEXIST},
                                               {"a full folder there", source, fx.dir + "/full", EEXIST},
                                               {"no such parent", source, fx.dir + "/none/Kitchen", ENOENT},
                                               {"no source", fx.dir + "/nothing", fx.dir + "/t", ENOENT},
                                               {"a file as the source", fx.dir + "/a file", fx.dir + "/t", ENOTDIR}}) {
    EXPECT_EQ(fileErrorCodeOf([&] { moveFolderIntoPlace(r.source, r.target); }), r.code) << r.what;
    EXPECT_EQ(folderSnapshot(source), whole) << r.what;
    EXPECT_EQ(fx.names(), (QStringList{"Kitchen", "a file", "empty", "full"})) << r.what;
  }
  EXPECT_EQ(fx.read(fx.dir + "/full/keep.txt"), "older backup");
  EXPECT_TRUE(QDir(fx.dir + "/empty").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

  moveFolderIntoPlace(source, fx.dir + "/full/Kitchen_backup_5");
  EXPECT_FALSE(QFileInfo::exists(source));
  EXPECT_EQ(folderSnapshot(fx.dir + "/full/Kitchen_backup_5"), whole);
}

// /dev/shm is a file system of its own here: the folder is copied, then the source removed.
TEST(FolderIntoPlace, AcrossFileSystemsACopyComesWholeOrNotAtAll) {
  IntoPlaceFixture fx;
  QTemporaryDir other(QStringLiteral("/dev/shm/vorlane-folder-into-place-XXXXXX"));
  struct stat a {};
  struct stat b {};
  if (!other.isValid() || ::stat(QFile::encodeName(fx.dir).constData(), &a) != 0 ||
      ::stat(QFile::encodeName(other.path()).constData(), &b) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "no second file system to move across";
  }
  const auto namesIn = [](const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  };
  const QString source = makeFinishedFolder(fx.dir + "/Kitchen");
  const auto whole = folderSnapshot(source);

  // The copy fails midway (a pipe is no file to copy), or finds the name taken once made: the
  // source and the old folder stay as they were, and no work folder is left.
  QDir().mkpath(other.path() + "/taken");
  fx.put(other.path() + "/taken/keep.txt", "older backup");
  EXPECT_NE(fileErrorCodeOf([&] { moveFolderIntoPlace(source, other.path() + "/taken"); }), 0);
  EXPECT_EQ(folderSnapshot(other.path() + "/taken"), (std::map<QString, QByteArray>{{"keep.txt", "older backup"}}));
  ASSERT_EQ(::mkfifo(QFile::encodeName(source + "/assets/zz.pipe").constData(), 0600), 0);
  EXPECT_THROW(moveFolderIntoPlace(source, other.path() + "/Kitchen"), FileSystemError);
  EXPECT_EQ(namesIn(other.path()), QStringList{"taken"});
  ASSERT_TRUE(QFile::remove(source + "/assets/zz.pipe"));
  EXPECT_EQ(folderSnapshot(source), whole);

  const QFileDevice::Permissions modes = QFileInfo(source).permissions();
  moveFolderIntoPlace(source, other.path() + "/Kitchen");
  EXPECT_EQ(folderSnapshot(other.path() + "/Kitchen"), whole);
  EXPECT_EQ(QFileInfo(other.path() + "/Kitchen").permissions(), modes);
  EXPECT_FALSE(QFileInfo::exists(source));
  EXPECT_EQ(namesIn(other.path()), (QStringList{"Kitchen", "taken"}));
}

// Waits, without a fixed time, until `done` holds; false after the test's patience.
bool waitUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(fakes::kPatienceMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(2);
  }
  return true;
}

// A child copying from a pipe into the folder: it stays midway for as long as the pipe is open.
struct CopyingChild {
  QTemporaryDir home;
  QString fifo = home.filePath("source.fifo");
  QProcess process;
  int pipe = -1;

  explicit CopyingChild(const QString& target, const QString& list = {}) {
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    process.setProcessEnvironment(env);
    QStringList arguments{fifo, target};
    if (!list.isEmpty()) arguments << list;
    process.start(QStringLiteral(VORLANE_INTO_PLACE_CHILD), arguments);
    EXPECT_TRUE(process.waitForStarted());
    // The pipe opens for writing once the child opens it for reading.
    EXPECT_TRUE(waitUntil([&] {
      pipe = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return pipe >= 0;
    }));
    if (pipe >= 0) ::fcntl(pipe, F_SETFL, 0);
  }
  ~CopyingChild() {
    if (pipe >= 0) ::close(pipe);
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }
  void send(const QByteArray& bytes) const { EXPECT_EQ(::write(pipe, bytes.constData(), bytes.size()), bytes.size()); }
};

// A copy killed midway leaves its hidden temporary; the next copy into the folder removes it, but
// not the temporary of a copy another process is still making, which then lands whole.
TEST(FileIntoPlace, TheNextCopyRemovesWhatAKilledCopyLeftAndSparesALiveOne) {
  IntoPlaceFixture fx;
  const auto partials = [&] {
    return QDir(fx.dir).entryList({".vorlane-part-*"}, QDir::Files | QDir::Hidden, QDir::Name);
  };
  const QByteArray head(256 * 1024, 'k');

  CopyingChild killed(fx.dir + "/export.exr");
  killed.send(head);
  QString left;
  ASSERT_TRUE(waitUntil([&] {
    const QStringList p = partials();
    if (p.size() == 1 && QFileInfo(fx.dir + "/" + p[0]).size() == head.size()) left = p[0];
    return !left.isEmpty();
  }));

  // Another process's copy starts meanwhile, and its own start leaves the first one's temporary.
  CopyingChild live(fx.dir + "/other.exr");
  live.send("the first half, ");
  ASSERT_TRUE(waitUntil([&] { return partials().size() == 2; }));
  ASSERT_TRUE(partials().contains(left));

  ::kill(static_cast<pid_t>(killed.process.processId()), SIGKILL);
  ASSERT_TRUE(killed.process.waitForFinished());
  ASSERT_EQ(killed.process.exitStatus(), QProcess::CrashExit);
  ASSERT_TRUE(partials().contains(left));

  QTemporaryDir elsewhere;
  fx.put(elsewhere.filePath("small"), "small");
  copyIntoPlace(elsewhere.filePath("small"), fx.dir + "/small.txt");
  QStringList after = partials();
  EXPECT_FALSE(after.contains(left)) << "the killed copy's temporary stayed";
  EXPECT_EQ(after.size(), 1) << after.join(", ").toStdString();

  live.send("the second half");
  ::close(std::exchange(live.pipe, -1));
  ASSERT_TRUE(live.process.waitForFinished());
  EXPECT_EQ(live.process.exitCode(), 0) << live.process.readAllStandardError().toStdString();
  EXPECT_EQ(fx.read(fx.dir + "/other.exr"), "the first half, the second half");
  EXPECT_EQ(fx.names(), (QStringList{"other.exr", "small.txt"}));
}

// A copy killed midway into a user's folder leaves its temporary listed in the program's own
// folder: the next start removes it without another copy into that folder. What is listed but is
// no longer that temporary stays: a link put in its place (nor what it leads to), another file
// under its name, and the temporary of a copy still under way.
TEST(FileIntoPlace, TheNextStartRemovesTheListedTemporaryOfAKilledCopyAndNothingElse) {
  IntoPlaceFixture fx;
  QTemporaryDir state;
  const QString list = state.path();
  const auto partials = [&] {
    return QDir(fx.dir).entryList({".vorlane-part-*"}, QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
  };
  const auto entries = [&] { return QDir(list).entryList(QDir::Files | QDir::Hidden); };
  const auto killMidway = [&](const QString& target) {
    const qsizetype before = partials().size();
    CopyingChild child(target, list);
    child.send("half of it");
    EXPECT_TRUE(waitUntil([&] { return partials().size() == before + 1 && entries().size() == before + 1; }));
    ::kill(static_cast<pid_t>(child.process.processId()), SIGKILL);
    EXPECT_TRUE(child.process.waitForFinished());
  };

  killMidway(fx.dir + "/beauty.exr");
  ASSERT_EQ(partials().size(), 1);
  EXPECT_EQ(removeListedTemporaries(list), 1);
  EXPECT_TRUE(partials().isEmpty());
  EXPECT_TRUE(entries().isEmpty());

  // Swapped after the kill: a link to a file of the user's, and another file under the name.
  QTemporaryDir elsewhere;
  const QString precious = elsewhere.filePath("precious");
  fx.put(precious, "keep me");
  killMidway(fx.dir + "/one.exr");
  const QString linked = fx.dir + "/" + partials()[0];
  ASSERT_TRUE(QFile::remove(linked));
  ASSERT_TRUE(QFile::link(precious, linked));
  // One still being written (a start sweeps the temporaries no writer holds: it comes first).
  CopyingChild live(fx.dir + "/three.exr", list);
  live.send("the first half, ");
  ASSERT_TRUE(waitUntil([&] { return partials().size() == 2 && entries().size() == 2; }));
  const QStringList beforeTwo = partials();
  killMidway(fx.dir + "/two.exr");
  QStringList two = partials();
  for (const QString& p : beforeTwo) two.removeAll(p);
  ASSERT_EQ(two.size(), 1);
  const QString replaced = fx.dir + "/" + two[0];
  fx.put(fx.dir + "/other", "someone else's");
  ASSERT_EQ(::rename(QFile::encodeName(fx.dir + "/other").constData(), QFile::encodeName(replaced).constData()), 0);

  EXPECT_EQ(removeListedTemporaries(list), 0);
  EXPECT_TRUE(QFileInfo(linked).isSymLink());
  EXPECT_EQ(fx.read(precious), "keep me");
  EXPECT_EQ(fx.read(replaced), "someone else's");
  EXPECT_EQ(entries().size(), 1) << "the live copy's entry goes with its copy";

  live.send("the second half");
  ::close(std::exchange(live.pipe, -1));
  ASSERT_TRUE(live.process.waitForFinished());
  EXPECT_EQ(fx.read(fx.dir + "/three.exr"), "the first half, the second half");
  EXPECT_TRUE(entries().isEmpty());
}

}  // namespace
}  // namespace vorlane
