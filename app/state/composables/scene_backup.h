#pragma once

// Where a scene folder goes before its version is reset (moved there, and back when the reset
// fails, by `moveFolderIntoPlace`, app/storage/file_into_place.h).

#include <QString>

#include <cstdint>

namespace vorlane::scene_backup {

// "<backups>/<base name of the scene folder>_backup_<ms since the epoch>".
QString backupTarget(const QString& sceneFolder, const QString& backupsFolder, std::int64_t nowMs);

}  // namespace vorlane::scene_backup
