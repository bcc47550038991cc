// The one way a finished file goes into place, against real files: what lands (a copy, a move,
// bytes, a batch), what a failure leaves (the old target, no temporary), a missing folder, and a
// move across file systems.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "app/storage/file_into_place.h"
#include "app/utils/path_helpers.h"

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
  QStringList names() const { return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name); }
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
  { StagedFile dropped(fx.dir + "/target", [](int fd) { ASSERT_EQ(::write(fd, "x", 1), 1); }); }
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
      EXPECT_NE(std::string(e.what()).find("the folder " + fx.dir.toStdString() + "/nowhere does not exist"), std::string::npos)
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
  EXPECT_EQ(QDir(fx.dir + "/sub").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"two"});
}

TEST(FileIntoPlace, AMoveAcrossFileSystemsCopiesAndRemovesTheSource) {
  IntoPlaceFixture fx;
  QTemporaryDir other(QStringLiteral("/dev/shm/vorlane-into-place-XXXXXX"));
  struct stat a {}, b {};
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

}  // namespace
}  // namespace vorlane
