// What the program keeps for itself, on real files: its folders, the cache database and the box
// store with their journals, and the settings file are the user's alone whatever the umask, also
// when an older run left them open; the scene folders and what is unpacked in them have the modes
// of their own rule whatever the umask.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/platform_directories.h"
#include "app/platform/preferences_store.h"
#include "app/state/directories/directory_providers.h"
#include "app/storage/archive/archive_extractor.h"
#include "app/storage/box_store.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/storage/on_disk_layout.h"
#include "app/utils/path_helpers.h"
#include "tests/support/archive_fixture.h"

namespace vorlane {
namespace {

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 01;
}

struct Umask {
  explicit Umask(mode_t mask = 022) : old(::umask(mask)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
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
    expected.push_back({layout.scenesFolder(), 0700});
    expected.push_back({layout.backupScenesFolder(), 0700});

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

TEST(PrivateFiles, WhatTheProgramKeepsIsClosedToOthers) {
  const Umask umask;
  QTemporaryDir root;
  std::vector<std::pair<QString, mode_t>> paths;
  {
    SCOPED_TRACE("made new");
    const Keepers run(root.path());
    run.check();
    paths = run.expected;
  }
  // What an older run left open to all (the journals went with its closing) is closed again; the
  // scene folders are the user's to open, and stay as they are.
  for (auto& [path, mode] : paths) {
    if (QFileInfo::exists(path)) {
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode == 0600 ? 0644 : 0755), 0);
    }
  }
  SCOPED_TRACE("made by an older run");
  Keepers again(root.path());
  for (auto& [path, mode] : again.expected) {
    if (path.contains("/Documents/")) mode = 0755;
  }
  again.check();
}

TEST(PrivateFiles, SceneFoldersAndWhatIsUnpackedInThemHaveTheirModesWhateverTheUmask) {
  for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    const Umask umask(mask);
    QTemporaryDir root;
    const QString documents = root.path() + "/Documents";
    OnDiskLayout layout(LayoutRoots{root.path() + "/support", root.path() + "/caches", documents});
    const QString scenes = layout.scenesFolder();
    for (const QString& folder : {documents, documents + "/Vorlane", scenes, layout.backupScenesFolder()}) {
      EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    }
    const QString archive = root.filePath("scene.tar");
    {
      fakes::ArchiveWriter writer(archive);
      writer.file("scene.blend", "blend").file("textures/wood/oak.png", "png");
      writer.close();
    }
    const QString scene = scenes + "/Stone Hall";
    ASSERT_TRUE(QDir().mkdir(scene));
    ArchiveExtractor::extract(archive, scene);
    EXPECT_EQ(modeOf(scene + "/scene.blend"), 0644u);
    EXPECT_EQ(modeOf(scene + "/textures/wood/oak.png"), 0644u);
    EXPECT_EQ(modeOf(scene + "/textures"), 0755u);
    EXPECT_EQ(modeOf(scene + "/textures/wood"), 0755u);
  }
}

TEST(PrivateFiles, MissingParentsAreMadeClosedWhateverTheUmaskAndThoseThereAreLeftAsTheyAre) {
  const Umask umask(0);
  QTemporaryDir root;
  ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0751), 0);
  // As ~/.local/share/Vorlane/Vorlane Hub: the folders between the one there and the program's own.
  const QString base = root.path() + "/share/Vorlane";
  RootedPlatformDirectories dirs(base);
  OnDiskLayout layout(layoutRootsOf(dirs));
  layout.depsPath();
  layout.boxStorePath();
  EXPECT_EQ(modeOf(root.path()), 0751u);
  for (const QString& folder : {root.path() + "/share", base, dirs.applicationSupport(), dirs.caches()}) {
    EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
  }
}

TEST(PrivateFiles, AProgramFolderOfAnotherUserIsRefusedAndLeftUntouched) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user here";
  const Umask umask;
  QTemporaryDir root;
  RootedPlatformDirectories dirs(root.path());
  // Swapped in by another user, open to all: nothing of the program's may go into it.
  for (const QString& folder : {dirs.applicationSupport(), dirs.caches()}) {
    const QByteArray name = QFile::encodeName(folder);
    ASSERT_EQ(::mkdir(name.constData(), 0777), 0);
    ASSERT_EQ(::chmod(name.constData(), 0777), 0);
    ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
  }
  OnDiskLayout layout(layoutRootsOf(dirs));
  for (const auto& make :
       std::vector<std::function<QString()>>{[&] { return layout.depsPath(); }, [&] { return layout.boxStorePath(); },
                                             [&] { return layout.tmpDirectory(); }}) {
    try {
      make();
      ADD_FAILURE() << "a folder of another user was used";
    } catch (const FileSystemError& e) {
      EXPECT_NE(std::string(e.what()).find("belongs to another user"), std::string::npos) << e.what();
    }
  }
  for (const QString& folder : {dirs.applicationSupport(), dirs.caches()}) {
    EXPECT_EQ(modeOf(folder), 0777u) << folder.toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty()) << folder.toStdString();
  }
}

}  // namespace
}  // namespace vorlane
