/*
 * Names the backup of a scene folder after its last path part.
 */
#include "app/state/composables/scene_backup.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace vorlane::scene_backup {

QString backupTarget(const QString& sceneFolder, const QString& backupsFolder, std::int64_t nowMs) {
  // cleanPath drops a trailing slash, which would leave fileName() empty: "/s/Room/" at 1700 gives
  // "Room_backup_1700".
  QString base = QFileInfo(QDir::cleanPath(sceneFolder)).fileName();
  if (base.isEmpty()) throw std::runtime_error("the scene folder has no name: " + sceneFolder.toStdString());
  return QDir(backupsFolder).filePath(base + QStringLiteral("_backup_") + QString::number(nowMs));
}

}  // namespace vorlane::scene_backup
