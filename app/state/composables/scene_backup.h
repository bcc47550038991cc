#pragma once

// Moving a scene folder into the backups folder before its version is reset, and back when the
// reset fails. Blocking: callers run these on a worker.

#include <QString>

#include <cstdint>

namespace vorlane::scene_backup {

// "<backups>/<base name of the scene folder>_backup_<ms since the epoch>".
QString backupTarget(const QString& sceneFolder, const QString& backupsFolder, std::int64_t nowMs);

// Moves the folder `from` to `to`, which must not exist yet (nothing is ever overwritten). Across
// file systems it copies, then deletes the original; a failed copy removes what it wrote and
// leaves the original in place. Throws std::runtime_error with a readable text.
void moveFolder(const QString& from, const QString& to);

}  // namespace vorlane::scene_backup
