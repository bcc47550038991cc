/*
 * Checks that a backup path joins the backup folder, the scene folder's base name and the
 * milliseconds, with or without a trailing slash, and throws for a nameless root.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/state/composables/scene_backup.h"

using namespace vorlane;

namespace {

TEST(SceneBackup, TargetIsTheBaseNameThenBackupThenMillis) {
  EXPECT_EQ(scene_backup::backupTarget("/scenes/Kitchen", "/docs/Vorlane/Scene Backups", 1700000000123),
            "/docs/Vorlane/Scene Backups/Kitchen_backup_1700000000123");
  EXPECT_EQ(scene_backup::backupTarget("/scenes/Kitchen/", "/b", 7), "/b/Kitchen_backup_7");
  EXPECT_THROW(scene_backup::backupTarget("/", "/b", 7), std::runtime_error);
}

}  // namespace
