// What the program keeps for itself, on real files: its folders, the cache database and the box
// store with their journals, and the settings file are the user's alone whatever the umask, also
// when an older run left them open; the scene folders keep the umask's modes.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "app/platform/platform_directories.h"
#include "app/platform/preferences_store.h"
#include "app/state/directories/directory_providers.h"
#include "app/storage/box_store.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/storage/on_disk_layout.h"

namespace vorlane {
namespace {

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 01;
}

struct Umask {
  mode_t old = ::umask(022);
  ~Umask() { ::umask(old); }
};

// One run of the program's keepers over the folders below `root`; what each path should be.
struct Keepers {
  RootedPlatformDirectories dirs;
  OnDiskLayout layout{layoutRootsOf(dirs)};
  std::unique_ptr<LocalCacheDatabase> db;
  std::unique_ptr<BoxStore> box;
  std::unique_ptr<QtPreferencesStore> settings;
  std::vector<std::pair<QString, mode_t>> expected;

  explicit Keepers(const QString& root) : dirs(root) {
    for (const QString& folder :
         {layout.depsPath(), layout.blenderFilePath(), layout.persistedLogDirectory(), layout.localDatabaseDirectory(),
          layout.boxStorePath(), layout.tmpDownloadDirectory(), layout.tmpLogDirectory(), dirs.applicationSupport(),
          dirs.caches(), layout.tmpDirectory()}) {
      expected.push_back({QDir::cleanPath(folder), 0700});
    }
    expected.push_back({layout.scenesFolder(), 0755});
    expected.push_back({layout.backupScenesFolder(), 0755});

    db = std::make_unique<LocalCacheDatabase>(layout.localDatabaseDirectory());
    db->writeTxn([&] {
      CreatorFullWrapper me;
      me.id = 1;
      me.uid = "cr_1";
      me.username = "me";
      me.createdAt = Instant::fromCivil(2024, 1, 1);
      me.updatedAt = Instant::fromCivil(2024, 1, 2);
      me.data = R"({"email":"me@example.com"})";
      me.firebaseUid = "fb_1";
      db->creatorFullWrappers().put(me);
    });
    box = std::make_unique<BoxStore>(layout.boxStorePath(), "graphql");
    box->put("signed", Json("https://storage.example.com/file?Signature=abc"));
    box->flush();
    const QString ini = QDir(root).filePath("Preferences/settings.ini");
    settings = std::make_unique<QtPreferencesStore>(ini);
    settings->setString("localSettings_v1", "{}");
    settings->sync();
    const QString dbFile = QDir(layout.localDatabaseDirectory()).filePath("db");
    const QString boxFile = QDir(layout.boxStorePath()).filePath("graphql/graphql.box");
    for (const QString& file :
         {dbFile, dbFile + "-wal", dbFile + "-shm", boxFile, boxFile + "-wal", boxFile + "-shm", ini}) {
      expected.push_back({file, 0600});
    }
    expected.push_back({QFileInfo(boxFile).absolutePath(), 0700});
  }

  void check() const {
    for (const auto& [path, mode] : expected) EXPECT_EQ(modeOf(path), mode) << path.toStdString();
  }
};

TEST(PrivateFiles, WhatTheProgramKeepsIsClosedToOthersAndTheSceneFoldersAreNot) {
  const Umask umask;
  QTemporaryDir root;
  std::vector<std::pair<QString, mode_t>> paths;
  {
    SCOPED_TRACE("made new");
    const Keepers run(root.path());
    run.check();
    paths = run.expected;
  }
  // What an older run left open to all (the journals went with its closing) is closed again.
  for (const auto& [path, mode] : paths) {
    if (QFileInfo::exists(path)) {
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode == 0600 ? 0644 : 0755), 0);
    }
  }
  SCOPED_TRACE("made by an older run");
  Keepers(root.path()).check();
}

}  // namespace
}  // namespace vorlane
