/*
 * Works out where the program's folders lie below the three platform roots and makes them when
 * they are first asked for. Most getters hand a path to one of two helpers, own for folders closed
 * to other users and created for the scene folders, and each helper fills an optional slot once.
 * Later calls answer from the slot without looking at the disk, so a folder deleted during the run
 * is not made again. The tmp folder differs: it is wiped before it is made, and its subfolders are
 * reached through it.
 */
#include "app/storage/on_disk_layout.h"

#include <QDir>
#include <QFileInfo>

#include "app/utils/path_helpers.h"
#include "app/utils/private_files.h"

namespace vorlane {

namespace {

// Refuses an empty or relative root before a path is built on it. The cleaned form has no trailing
// slash and no "..": "/a/b/../c/" becomes "/a/c".
QString checkedRoot(const QString& path, const char* what) {
  if (path.isEmpty() || QDir::isRelativePath(path)) {
    throw FileSystemError(std::string("The platform's ") + what + " folder is unknown (\"" + path.toStdString() +
                          "\")");
  }
  return QDir::cleanPath(path);
}

// A folder of the program's own below `root` (the support or the caches folder, also its own).
void makeOwnPath(const QString& root, const QString& path) {
  // The root comes first and is named by itself so that it is closed to others too; the first
  // failure stops the pair, and its text is the one raised.
  std::string error;
  if (!makePrivateFolder(root, &error) || !makePrivateFolder(path, &error)) throw FileSystemError(error);
}

// Removes a folder and what it holds; links are removed, never followed.
void removeTree(const QString& path) {
  const QFileInfo info(path);
  // exists() follows links and is false for a broken one, so the link test comes first: a dangling
  // link is removed as well. A path with nothing at it passes through untouched.
  if (info.isSymLink() || (info.exists() && !info.isDir())) {
    if (!QFile::remove(path)) throw FileSystemError("Cannot remove " + path.toStdString());
    return;
  }
  if (info.exists() && !QDir(path).removeRecursively()) {
    throw FileSystemError("Cannot empty folder " + path.toStdString());
  }
}

}  // namespace

OnDiskLayout::OnDiskLayout(LayoutRoots roots) : roots_(std::move(roots)) {}

QString OnDiskLayout::applicationSupportPath() const {
  return checkedRoot(roots_.applicationSupport, "application support");
}
QString OnDiskLayout::cachePath() const { return checkedRoot(roots_.caches, "caches"); }
QString OnDiskLayout::documentsPath() const { return checkedRoot(roots_.documents, "documents"); }
// In the per-user caches folder: the temporary folder may be one folder for every user of the
// machine (/tmp), where cached images would be readable, and replaceable, by all of them.
QString OnDiskLayout::imageCachePath() const { return QDir(cachePath()).filePath("cacheimage"); }

// The slot is set only after the folder was made, so a call that raised is tried afresh by the
// next one.
QString OnDiskLayout::created(std::optional<QString>& slot, const QString& path, bool trailingSlash) {
  if (!slot) {
    if (!makeSceneFolder(path)) throw FileSystemError("Cannot create folder " + path.toStdString());
    slot = trailingSlash ? path + '/' : path;
  }
  return *slot;
}

QString OnDiskLayout::own(std::optional<QString>& slot, const QString& root, const QString& path, bool trailingSlash) {
  if (!slot) {
    makeOwnPath(root, path);
    slot = trailingSlash ? path + '/' : path;
  }
  return *slot;
}

QString OnDiskLayout::depsPath() {
  return own(deps_, applicationSupportPath(), QDir(applicationSupportPath()).filePath("deps"), true);
}
QString OnDiskLayout::blenderFilePath() {
  return own(blendFiles_, applicationSupportPath(), QDir(applicationSupportPath()).filePath("blend_files"), true);
}
QString OnDiskLayout::persistedLogDirectory() {
  return own(logs_, applicationSupportPath(), QDir(applicationSupportPath()).filePath("logs"), true);
}
QString OnDiskLayout::localDatabaseDirectory() {
  return own(database_, applicationSupportPath(), QDir(applicationSupportPath()).filePath(kDatabaseFolderName), false);
}
QString OnDiskLayout::temporaryListDirectory() {
  return own(temporaryList_, applicationSupportPath(), QDir(applicationSupportPath()).filePath("temporaries_in_flight"),
             false);
}
QString OnDiskLayout::boxStorePath() {
  return own(boxStore_, cachePath(), QDir(cachePath()).filePath(kBoxStoreFolderName), true);
}

// Wiping a second time would delete files in use and the subfolders whose slots are already
// filled, hence the slot check around both steps. If making the folder raises, the slot stays
// empty and the next call wipes again.
QString OnDiskLayout::tmpDirectory() {
  if (!tmp_) {
    const QString path = QDir(cachePath()).filePath("tmp");
    removeTree(path);
    makeOwnPath(cachePath(), path);
    tmp_ = path;
  }
  return *tmp_;
}

// The arguments call tmpDirectory() before own runs, so the wipe has happened before the subfolder
// is made, whichever getter is called first.
QString OnDiskLayout::tmpDownloadDirectory() {
  return own(tmpDownloads_, tmpDirectory(), QDir(tmpDirectory()).filePath("downloads"), false);
}
QString OnDiskLayout::tmpLogDirectory() {
  return own(tmpLogs_, tmpDirectory(), QDir(tmpDirectory()).filePath("logs"), false);
}

// The scene folders, opened in Blender (private_files.h).
QString OnDiskLayout::scenesFolder() {
  return created(scenes_, QDir(documentsPath()).filePath("Vorlane/Scenes"), false);
}
QString OnDiskLayout::backupScenesFolder() {
  return created(backups_, QDir(documentsPath()).filePath("Vorlane/Scene Backups"), false);
}

}  // namespace vorlane
