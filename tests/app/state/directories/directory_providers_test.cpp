/*
 * Checks that the directory providers derive their paths from the platform directories and compute
 * them once per container, with the tmp folder emptied the first time and left alone afterwards.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/platform/platform_directories.h"
#include "app/state/container.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/platform_directories_provider.h"
#include "tests/support/test_files.h"

using namespace vorlane;

using fakes::touchFile;

TEST(DirectoryProviders, ComputeOnceAndKeepForTheRun) {
  QTemporaryDir root;
  auto dirs = std::make_shared<RootedPlatformDirectories>(root.path());
  const QString tmp = dirs->caches() + "/tmp";
  touchFile(tmp + "/old.bin");
  state::Container container({state::overrideWithValue(platformDirectoriesProvider, dirs)});

  EXPECT_EQ(container.read(depsPathProvider), dirs->applicationSupport() + "/deps/");
  EXPECT_EQ(container.read(tmpLogDirectoryProvider), tmp + "/logs");
  // tmpDirectoryProvider has not been read directly yet; reading a path below it was enough to
  // clear the folder.
  EXPECT_FALSE(QFileInfo::exists(tmp + "/old.bin"));
  // If collecting dropped the unobserved tmp path, the next read would compute it again and delete
  // this file.
  touchFile(tmp + "/new.bin");
  container.collectUnobserved();
  EXPECT_EQ(container.read(tmpDirectoryProvider), tmp);
  EXPECT_EQ(container.read(tmpDownloadDirectoryProvider), tmp + "/downloads");
  EXPECT_TRUE(QFileInfo::exists(tmp + "/new.bin"));
  EXPECT_EQ(container.read(scenesFolderProvider), dirs->documents() + "/Vorlane/Scenes");
  EXPECT_EQ(container.read(imageCachePathProvider), dirs->caches() + "/cacheimage");
}
