/*
 * Checks which paths OnDiskLayout derives from the support, caches and documents roots, and what
 * asking for them does on disk. A PlatformDirectories gives the roots, layoutRootsOf collects
 * them, and the layout is built from the result. Asking for a folder can change the disk: those in
 * the first test's table exist once asked for, and the first request for tmp empties it. The image
 * cache path is only worked out, without making the folder. Roots that are empty or relative are
 * refused when a path is requested, not when the layout is built.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/platform/platform_directories.h"
#include "app/state/directories/directory_providers.h"
#include "app/storage/on_disk_layout.h"
#include "app/utils/path_helpers.h"
#include "tests/support/test_files.h"

using namespace vorlane;

namespace {

using fakes::touchFile;

// Two users of one machine: their own folders, one temporary folder.
class UserDirectories final : public PlatformDirectories {
 public:
  // The temporary folder is passed apart from the home, so that two users can share one.
  UserDirectories(QString home, QString temporary) : home_(std::move(home)), temporary_(std::move(temporary)) {}
  QString applicationSupport() const override { return home_ + "/.local/share/Vorlane Hub"; }
  QString caches() const override { return home_ + "/.cache/Vorlane Hub"; }
  QString documents() const override { return home_ + "/Documents"; }
  QString temporary() const override { return temporary_; }

 private:
  QString home_, temporary_;
};

class EmptyDirectories final : public PlatformDirectories {
 public:
  QString applicationSupport() const override { return {}; }
  // A relative path would depend on the directory the program was started in, so it has to be
  // refused just like an empty one.
  QString caches() const override { return "relative/caches"; }
  QString documents() const override { return {}; }
  QString temporary() const override { return {}; }
};

}  // namespace

TEST(OnDiskLayout, FoldersBelowThePlatformFolders) {
  QTemporaryDir root;
  auto dirs = std::make_shared<RootedPlatformDirectories>(root.path());
  OnDiskLayout layout(layoutRootsOf(*dirs));
  const QString support = dirs->applicationSupport();
  const QString caches = dirs->caches();
  const QString docs = dirs->documents();
  struct Case {
    QString value;
    QString expected;
  };
  // The getters run while this table is filled, so the folders exist by the time the loop looks
  // for them. The comparison is of text, so a trailing slash counts: depsPath has one,
  // tmpDirectory has none.
  const Case cases[] = {
      {layout.depsPath(), support + "/deps/"},
      {layout.blenderFilePath(), support + "/blend_files/"},
      {layout.persistedLogDirectory(), support + "/logs/"},
      {layout.localDatabaseDirectory(), PathHelpers::localSupportPath(dirs->applicationSupport()) + "local_database"},
      {layout.boxStorePath(), caches + "/box_store/"},
      {layout.tmpDirectory(), caches + "/tmp"},
      {layout.tmpDownloadDirectory(), caches + "/tmp/downloads"},
      {layout.tmpLogDirectory(), caches + "/tmp/logs"},
      {layout.scenesFolder(), docs + "/Vorlane/Scenes"},
      {layout.backupScenesFolder(), docs + "/Vorlane/Scene Backups"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value, c.expected);
    EXPECT_TRUE(QFileInfo(c.value).isDir()) << c.value.toStdString();
  }
  EXPECT_EQ(layout.applicationSupportPath(), support);
  EXPECT_EQ(layout.imageCachePath(), caches + "/cacheimage");
  // Checked after the path was asked for, so the getter itself must not have made the folder.
  EXPECT_FALSE(QFileInfo::exists(layout.imageCachePath()));
  EXPECT_EQ(PathHelpers::localSupportPath(dirs->applicationSupport()), support + "/");
}

TEST(OnDiskLayout, TmpIsEmptiedOnlyOnFirstUse) {
  QTemporaryDir root;
  auto dirs = std::make_shared<RootedPlatformDirectories>(root.path());
  const QString tmp = dirs->caches() + "/tmp";
  touchFile(tmp + "/left/over.bin");
  touchFile(tmp + "/stale.txt");
  // A link inside tmp is removed, not followed.
  const QString outside = root.filePath("outside/keep.txt");
  touchFile(outside);
  // The link points to the folder holding keep.txt. A recursive removal that went through it would
  // delete that file.
  ASSERT_TRUE(QFile::link(root.filePath("outside"), tmp + "/link"));

  OnDiskLayout layout(layoutRootsOf(*dirs));
  EXPECT_EQ(layout.tmpDirectory(), tmp);
  // Hidden and System are named so that dot files and broken links count as leftovers too.
  EXPECT_TRUE(QDir(tmp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
  EXPECT_TRUE(QFileInfo::exists(outside));

  // Written after the first use, so it belongs to this run. Neither asking for tmp again nor
  // asking for a folder below it may empty tmp a second time.
  touchFile(tmp + "/this_run.bin");
  EXPECT_EQ(layout.tmpDirectory(), tmp);
  EXPECT_EQ(layout.tmpDownloadDirectory(), tmp + "/downloads");
  EXPECT_TRUE(QFileInfo::exists(tmp + "/this_run.bin"));
}

TEST(OnDiskLayout, UnknownPlatformFoldersAreRefused) {
  OnDiskLayout layout(layoutRootsOf(EmptyDirectories()));
  EXPECT_THROW(layout.depsPath(), FileSystemError);
  EXPECT_THROW(layout.tmpDirectory(), FileSystemError);
  EXPECT_THROW(layout.scenesFolder(), FileSystemError);
}

TEST(OnDiskLayout, ImageCacheBelongsToOneUser) {
  struct Case {
    QString home;
    QString temporary;
    QString imageCache;
  };
  // Ada and Bob share /tmp yet get different paths, since only the home decides.
  const Case cases[] = {
      {"/home/ada", "/tmp", "/home/ada/.cache/Vorlane Hub/cacheimage"},
      {"/home/bob", "/tmp", "/home/bob/.cache/Vorlane Hub/cacheimage"},
      {"/home/eve", "/var/tmp/", "/home/eve/.cache/Vorlane Hub/cacheimage"},
      // Even without a temporary folder.
      {"/home/cy", "", "/home/cy/.cache/Vorlane Hub/cacheimage"},
  };
  for (const auto& c : cases) {
    const OnDiskLayout layout(layoutRootsOf(UserDirectories(c.home, c.temporary)));
    EXPECT_EQ(layout.imageCachePath(), c.imageCache);
    EXPECT_EQ(getCachedImagePath(layout.imageCachePath(), "cdn.x.app_a_b.png_render_thumbnail"),
              c.imageCache + "/cdn.x.app_a_b.png_render_thumbnail");
  }
}
