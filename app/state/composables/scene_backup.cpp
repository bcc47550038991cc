#include "app/state/composables/scene_backup.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vorlane::scene_backup {

namespace fs = std::filesystem;

QString backupTarget(const QString& sceneFolder, const QString& backupsFolder, std::int64_t nowMs) {
  QString base = QFileInfo(QDir::cleanPath(sceneFolder)).fileName();
  if (base.isEmpty()) throw std::runtime_error("the scene folder has no name: " + sceneFolder.toStdString());
  return QDir(backupsFolder).filePath(base + QStringLiteral("_backup_") + QString::number(nowMs));
}

void moveFolder(const QString& fromText, const QString& toText) {
  const fs::path from = fs::path(fromText.toStdString());
  const fs::path to = fs::path(toText.toStdString());
  std::error_code ec;
  if (!fs::is_directory(from, ec)) throw std::runtime_error("no folder to move at " + from.string());
  // rename() would silently replace an empty folder at the target.
  if (fs::exists(fs::symlink_status(to, ec))) throw std::runtime_error(to.string() + " already exists");
  fs::rename(from, to, ec);
  if (!ec) return;
  if (ec != std::errc::cross_device_link) {
    throw std::runtime_error("could not move " + from.string() + " to " + to.string() + ": " + ec.message());
  }
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(to, ignored);
    throw std::runtime_error("could not copy " + from.string() + " to " + to.string() + ": " + ec.message());
  }
  fs::remove_all(from, ec);
  if (ec) {
    throw std::runtime_error("copied " + from.string() + " to " + to.string() +
                             " but could not remove the original: " + ec.message());
  }
}

}  // namespace vorlane::scene_backup
