/*
 * Answers where the application's folders lie, from QStandardPaths or as fixed names below a given
 * root. Both only work out paths and create nothing, so a folder may not exist yet.
 */
#include "app/platform/platform_directories.h"

#include <QDir>
#include <QStandardPaths>

namespace vorlane {

// Qt builds this path from the organisation and application names, so they must be set before the
// call.
QString QtPlatformDirectories::applicationSupport() const {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
QString QtPlatformDirectories::caches() const {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}
QString QtPlatformDirectories::documents() const {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
QString QtPlatformDirectories::temporary() const {
  return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

// With the root "/tmp/demo" this gives "/tmp/demo/Application Support"; a relative root gives a
// relative path.
QString RootedPlatformDirectories::applicationSupport() const { return QDir(root_).filePath("Application Support"); }
QString RootedPlatformDirectories::caches() const { return QDir(root_).filePath("Caches"); }
QString RootedPlatformDirectories::documents() const { return QDir(root_).filePath("Documents"); }
QString RootedPlatformDirectories::temporary() const { return QDir(root_).filePath("tmp"); }

}  // namespace vorlane
