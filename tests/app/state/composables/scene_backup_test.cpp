#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>
#include <sys/stat.h>

#include "app/state/composables/scene_backup.h"

using namespace vorlane;

namespace {

void writeSceneFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

QByteArray readSceneFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A scene folder with a nested file, as the add-on leaves it.
QString makeScene(const QString& root) {
  const QString scene = root + "/Kitchen";
  writeSceneFile(scene + "/scene.yaml", "composable_uid: \"c1\"\n");
  writeSceneFile(scene + "/assets/mesh.bin", QByteArray(4096, 'x'));
  return scene;
}

TEST(SceneBackup, TargetIsTheBaseNameThenBackupThenMillis) {
  EXPECT_EQ(scene_backup::backupTarget("/scenes/Kitchen", "/docs/Vorlane/Scene Backups", 1700000000123),
            "/docs/Vorlane/Scene Backups/Kitchen_backup_1700000000123");
  EXPECT_EQ(scene_backup::backupTarget("/scenes/Kitchen/", "/b", 7), "/b/Kitchen_backup_7");
  EXPECT_THROW(scene_backup::backupTarget("/", "/b", 7), std::runtime_error);
}

TEST(SceneBackup, MovesAWholeFolderAndBack) {
  QTemporaryDir dir;
  const QString scene = makeScene(dir.path());
  const QString target = dir.filePath("backups/Kitchen_backup_5");
  QDir().mkpath(dir.filePath("backups"));
  scene_backup::moveFolder(scene, target);
  EXPECT_FALSE(QFileInfo::exists(scene));
  EXPECT_EQ(readSceneFile(target + "/assets/mesh.bin").size(), 4096);
  scene_backup::moveFolder(target, scene);
  EXPECT_EQ(readSceneFile(scene + "/scene.yaml"), "composable_uid: \"c1\"\n");
}

TEST(SceneBackup, AnExistingTargetIsNeverReplaced) {
  QTemporaryDir dir;
  const QString scene = makeScene(dir.path());
  // An empty folder too: a plain rename would replace it without a word.
  for (const bool empty : {true, false}) {
    const QString target = dir.filePath(empty ? "empty_target" : "full_target");
    QDir().mkpath(target);
    if (!empty) writeSceneFile(target + "/keep.txt", "older backup");
    EXPECT_THROW(scene_backup::moveFolder(scene, target), std::runtime_error);
    EXPECT_EQ(readSceneFile(scene + "/scene.yaml"), "composable_uid: \"c1\"\n");
    if (!empty) {
      EXPECT_EQ(readSceneFile(target + "/keep.txt"), "older backup");
    }
  }
}

TEST(SceneBackup, MissingSourceFails) {
  QTemporaryDir dir;
  EXPECT_THROW(scene_backup::moveFolder(dir.filePath("nothing"), dir.filePath("t")), std::runtime_error);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("t")));
}

// /dev/shm is a file system of its own here: the move copies, then deletes.
TEST(SceneBackup, AcrossFileSystemsCopiesThenDeletes) {
  struct stat shm {}, tmp {};
  QTemporaryDir dir;
  if (stat("/dev/shm", &shm) != 0 || stat(dir.path().toLocal8Bit().constData(), &tmp) != 0 || shm.st_dev == tmp.st_dev) {
    GTEST_SKIP() << "no second file system to move across";
  }
  QTemporaryDir other(QStringLiteral("/dev/shm/scene_backup_XXXXXX"));
  ASSERT_TRUE(other.isValid());
  const QString scene = makeScene(dir.path());
  const QString target = other.filePath("Kitchen_backup_9");
  scene_backup::moveFolder(scene, target);
  EXPECT_FALSE(QFileInfo::exists(scene));
  EXPECT_EQ(readSceneFile(target + "/assets/mesh.bin").size(), 4096);
  EXPECT_EQ(readSceneFile(target + "/scene.yaml"), "composable_uid: \"c1\"\n");

  // A copy that cannot be written leaves nothing behind and the original whole.
  const QString scene2 = makeScene(dir.filePath("again"));
  QFile::setPermissions(scene2 + "/assets/mesh.bin", QFileDevice::WriteOwner);
  if (readSceneFile(scene2 + "/assets/mesh.bin").isEmpty()) {
    const QString target2 = other.filePath("Kitchen_backup_10");
    EXPECT_THROW(scene_backup::moveFolder(scene2, target2), std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(target2));
    EXPECT_TRUE(QFileInfo::exists(scene2 + "/scene.yaml"));
  }
}

}  // namespace
