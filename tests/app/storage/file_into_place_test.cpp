// The one way a finished file goes into place, against real files: what lands (a copy, a move,
// bytes), what a failure leaves (the old target, no temporary), a missing folder, and a move
// across file systems.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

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
