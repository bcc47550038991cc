/*
 * Unpacks a downloaded archive into a folder and moves downloaded files to their final names. Both
 * build the result under a temporary name first and rename it at the end, so a failure midway
 * leaves no half-written folder or file at the final path. The unpacking throws when it fails; the
 * moving returns an error text, which is empty when all went well.
 */
#include "app/state/take/take_download_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/storage/archive/archive_extractor.h"
#include "app/storage/archive/work_folders.h"
#include "app/utils/path_helpers.h"

namespace vorlane {

namespace {

QString takeWorkName(const char* kind) {
  return QString::fromLatin1(kWorkEntryPrefix) + QLatin1String(kind) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

// The larger of 1 GiB and 32 times the archive: 10 MiB gives 320 MiB, so the 1 GiB floor applies,
// while 100 MiB gives 3200 MiB.
std::int64_t takeUnpackCap(std::int64_t archiveBytes) {
  constexpr std::int64_t kFloor = std::int64_t{1} << 30;
  constexpr std::int64_t kRatio = 32;
  return std::max(kFloor, archiveBytes * kRatio);
}

void _extractZipRoutine(const QStringList& paths) {
  if (paths.size() != 2) throw std::invalid_argument("an extraction takes an archive and a folder");
  const QString zip = paths[0];
  // With a trailing slash, absolutePath() would return the folder itself instead of its parent.
  const QString folder = QDir::cleanPath(paths[1]);
  const QString parent = QFileInfo(folder).absolutePath();
  if (!QDir().mkpath(parent)) throw FileSystemError("Cannot create folder " + parent.toStdString());
  // Whatever fails, the folder being filled goes with this.
  WorkFolder staged(parent, kTakeUnpackWorkPrefix);
  ArchiveLimits limits;
  limits.createFolders = true;
  limits.maxBytes = takeUnpackCap(QFileInfo(zip).size());
  ArchiveExtractor::extract(zip, staged.path(), limits);
  const QFileInfo old(folder);
  // exists() follows links and is false for a dangling one, hence the second test.
  if (old.exists() || old.isSymLink()) {
    // A link goes as a link; a folder with its content.
    const bool removed = old.isDir() && !old.isSymLink() ? QDir(folder).removeRecursively() : QFile::remove(folder);
    if (!removed) throw FileSystemError("Cannot delete " + folder.toStdString());
  }
  ArchiveExtractor::moveFolderIntoPlace(staged.path(), folder);
  staged.release();
}

std::string moveTakeFilesIntoDeps(std::vector<TakeFileMove> moves, std::string depsFolder) {
  namespace fs = std::filesystem;
  std::string error;
  for (const TakeFileMove& m : moves) {
    std::error_code ec;
    // After the first error the remaining downloads are deleted instead of moved; files moved
    // before it stay in place.
    if (!error.empty()) {
      fs::remove(m.from, ec);
      continue;
    }
    const fs::path staged = fs::path(depsFolder) / takeWorkName("part-").toStdString();
    fs::rename(m.from, staged, ec);
    // A rename cannot cross file systems, so the file is then copied and its source deleted.
    if (ec) {
      ec.clear();
      fs::copy_file(m.from, staged, fs::copy_options::overwrite_existing, ec);
      std::error_code ignored;
      fs::remove(m.from, ignored);
      if (ec) {
        fs::remove(staged, ignored);
        error = "Cannot move a downloaded file into " + depsFolder + ": " + ec.message();
        continue;
      }
    }
    fs::rename(staged, m.to, ec);
    if (ec) {
      std::error_code ignored;
      fs::remove(staged, ignored);
      error = "Cannot move a downloaded file to " + m.to + ": " + ec.message();
    }
  }
  return error;
}

}  // namespace vorlane
