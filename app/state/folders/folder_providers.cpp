/*
 * Works out three folders from the platform's standard locations, each made when its provider is
 * first read; a missing location or a failed creation throws out of that read.
 */
#include "app/state/folders/folder_providers.h"

#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace vorlane {

namespace {

// TODO(shell): read these through the shared on-disk layout once it is on main.
QString platformFolder(QStandardPaths::StandardLocation location) {
  const QString path = QStandardPaths::writableLocation(location);
  // An empty answer would turn the cache path into "/tmp", and a relative one would depend on the
  // working directory; both are refused before a folder is created or emptied.
  if (path.isEmpty() || QDir::isRelativePath(path)) throw std::runtime_error("no platform folder");
  return path;
}

QString created(const QString& path) {
  // mkpath() also succeeds when the folder already exists.
  if (!QDir().mkpath(path)) throw std::runtime_error("cannot create folder " + path.toStdString());
  return path;
}

}  // namespace

const state::Provider<QString> depsPathProvider(
    "depsPathProvider",
    [](state::Ref&) { return created(platformFolder(QStandardPaths::AppDataLocation) + "/deps") + "/"; },
    state::Lifetime::KeepAlive);

const state::Provider<QString> tmpDirectoryProvider(
    "tmpDirectoryProvider",
    [](state::Ref&) {
      const QString path = platformFolder(QStandardPaths::CacheLocation) + "/tmp";
      QDir(path).removeRecursively();
      return created(path);
    },
    state::Lifetime::KeepAlive);

const state::Provider<QString> scenesFolderProvider(
    "scenesFolderProvider",
    [](state::Ref&) { return created(platformFolder(QStandardPaths::DocumentsLocation) + "/Vorlane/Scenes"); },
    state::Lifetime::KeepAlive);

}  // namespace vorlane
