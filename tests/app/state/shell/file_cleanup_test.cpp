/*
 * Checks the pass over the dependency folder that compares each file's MD5 with the checksum in
 * its name and deletes what doesn't match. The tests build a folder of good, damaged, oddly named,
 * linked and fresh files, run the check with a cutoff time, then look at what is left on disk.
 * Files changed after the cutoff are not touched.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>

#include "app/state/storage/file_cleanup_controller.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

// Returns void because ASSERT_TRUE can only be used in such a function.
void write(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

QString md5(const QByteArray& content) {
  return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

TEST(IntegrityCheck, KeepsGoodFilesAndDeletesOnlyWhatItShould) {
  QTemporaryDir root;
  const QString deps = root.filePath("deps") + "/";
  QDir().mkpath(deps);
  // A folder the check must never reach through a crafted name.
  write(root.filePath("precious.db"), "db");

  const QByteArray good = "glTF good";
  write(deps + md5(good) + "[Vorlane].glb", good);
  const QByteArray zip = "zip content";
  // Same length, last letter changed, so only the checksum can show the damage.
  write(deps + md5(zip) + "[Vorlane].zip", "zip contenT");  // damaged
  QDir().mkpath(deps + md5(zip) + "/frames");
  write(deps + md5(zip) + "/frames/0001.exr", "x");
  const QByteArray other = "other";
  write(deps + md5(other) + "[Vorlane].tar_zst", "othe");  // damaged, no unpack folder
  write(deps + ".DS_Store", "meta");
  // Without its suffix this name is "..", which as an unpack folder would be the parent of deps.
  write(deps + "..[Vorlane].zip", "x");
  write(deps + "[Vorlane].zip", "x");
  fs::create_symlink(root.filePath("precious.db").toStdString(), (deps + md5("db") + "[Vorlane].glb").toStdString());
  // Being written by a download right now.
  write(deps + md5("partial") + "[Vorlane].glb", "parti");
  // An hour ahead lies well past the cutoff of five seconds ahead, so this file counts as in use
  // although its content is incomplete.
  fs::last_write_time((deps + md5("partial") + "[Vorlane].glb").toStdString(),
                      fs::file_time_type::clock::now() + std::chrono::hours(1));

  // The cutoff lies slightly in the future so that the files written a moment ago count as old
  // enough to check.
  const auto report = checkDependencyFolder(deps, QDateTime::currentDateTimeUtc().addSecs(5));

  EXPECT_TRUE(QFile::exists(deps + md5(good) + "[Vorlane].glb"));
  EXPECT_FALSE(QFile::exists(deps + md5(zip) + "[Vorlane].zip"));
  // The unpacked folder goes with its damaged archive, since its content came from there.
  EXPECT_FALSE(QDir(deps + md5(zip)).exists());
  EXPECT_FALSE(QFile::exists(deps + md5(other) + "[Vorlane].tar_zst"));
  // Names that promise no checksum are deleted as files, never as the folder their name spells.
  EXPECT_FALSE(QFile::exists(deps + ".DS_Store"));
  EXPECT_FALSE(QFile::exists(deps + "..[Vorlane].zip"));
  EXPECT_FALSE(QFile::exists(deps + "[Vorlane].zip"));
  // The two damaged archives and the three odd names make five; the removed unpack folder adds no
  // entry.
  EXPECT_EQ(report.deleted.size(), 5u);
  // Links and files in use are left alone.
  EXPECT_TRUE(fs::is_symlink((deps + md5("db") + "[Vorlane].glb").toStdString()));
  EXPECT_TRUE(QFile::exists(deps + md5("partial") + "[Vorlane].glb"));
  EXPECT_TRUE(QFile::exists(root.filePath("precious.db")));
  EXPECT_TRUE(QDir(deps).exists());
}

TEST(IntegrityCheck, OneByteChangeIsDetectedAndMissingFolderIsFine) {
  QTemporaryDir root;
  EXPECT_TRUE(checkDependencyFolder(root.filePath("absent"), QDateTime::currentDateTimeUtc()).deleted.empty());
  const QString deps = root.path() + "/";
  const QByteArray content = "abc";
  // The name is the MD5 of "abc" and the content is "abd"; the last line confirms the name by
  // hashing "abc".
  write(deps + "900150983cd24fb0d6963f7d28e17f72[Vorlane].glb", "abd");
  checkDependencyFolder(deps, QDateTime::currentDateTimeUtc().addSecs(5));
  EXPECT_FALSE(QFile::exists(deps + "900150983cd24fb0d6963f7d28e17f72[Vorlane].glb"));
  EXPECT_EQ(md5(content), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
