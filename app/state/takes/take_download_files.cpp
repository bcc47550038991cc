#include "app/state/takes/take_download_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include "app/state/common/file_transfers.h"
#include "app/storage/archive/archive_extractor.h"
#include "app/storage/archive/work_folders.h"
#include "app/storage/file_into_place.h"
#include "app/utils/path_helpers.h"

namespace vorlane {

std::int64_t takeUnpackCap(std::int64_t archiveBytes) {
  constexpr std::int64_t kFloor = std::int64_t{1} << 30;
  constexpr std::int64_t kRatio = 32;
  return std::max(kFloor, archiveBytes * kRatio);
}

namespace {

void extractInto(const QString& zip, const QString& folder, const QString& parent) {
  // Whatever fails, the folder being filled goes with this.
  WorkFolder staged(parent, kTakeUnpackWorkPrefix);
  ArchiveLimits limits;
  limits.createFolders = true;
  limits.maxBytes = takeUnpackCap(QFileInfo(zip).size());
  ArchiveExtractor::extract(zip, staged.path(), limits);
  const QFileInfo old(folder);
  if (old.exists() || old.isSymLink()) {
    // A link goes as a link; a folder with its content.
    const bool removed = old.isDir() && !old.isSymLink() ? QDir(folder).removeRecursively() : QFile::remove(folder);
    if (!removed) throw FileSystemError("Cannot delete " + folder.toStdString());
  }
  moveFolderIntoPlace(staged.path(), folder);
  staged.release();
}

}  // namespace

void _extractZipRoutine(const QStringList& paths) {
  if (paths.size() != 2) throw std::invalid_argument("an extraction takes an archive and a folder");
  const QString zip = paths[0];
  const QString folder = QDir::cleanPath(paths[1]);
  const QString parent = QFileInfo(folder).absolutePath();
  if (!QDir().mkpath(parent)) throw FileSystemError("Cannot create folder " + parent.toStdString());
  // The archive's own path lies in the download folder; the disk that is full is the parent's.
  try {
    extractInto(zip, folder, parent);
  } catch (const ArchiveNoSpaceError&) {
    throw FileSystemError(downloadedArchiveNoSpaceError(parent.toStdString()), ENOSPC);
  } catch (const FileSystemError& e) {
    if (!e.noSpace()) throw;
    throw FileSystemError(downloadedArchiveNoSpaceError(parent.toStdString()), ENOSPC);
  }
}

std::string moveTakeFilesIntoDeps(std::vector<TakeFileMove> moves, std::string depsFolder) {
  std::string error;
  for (const TakeFileMove& m : moves) {
    const QString from = QString::fromStdString(m.from);
    if (error.empty()) {
      try {
        moveIntoPlace(from, QString::fromStdString(m.to));
        continue;
      } catch (const FileSystemError& e) {
        error = downloadedFileMoveError(e, depsFolder);
      }
    }
    // After a failure the rest of the downloads go too.
    QFile::remove(from);
  }
  return error;
}

}  // namespace vorlane
