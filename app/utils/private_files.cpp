#include "app/utils/private_files.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace vorlane {

namespace {

// Takes the group's and others' bits away from what `fd` is open on.
bool closeFdToOthers(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return (st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 07700) == 0;
}

// Makes the missing folders of the absolute, clean `path` from the top down, each with `mode`
// whatever the umask; errno tells why when false.
bool makeMissingFolders(const QString& path, mode_t mode) {
  QByteArray at;
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    at += '/' + QFile::encodeName(part);
    if (::mkdir(at.constData(), mode) == 0) {
      // A umask that takes more than the group's and others' bits would leave it unusable.
      if (::chmod(at.constData(), mode) != 0) return false;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  struct stat st {};
  if (::stat(at.constData(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

}  // namespace

bool makeSceneFolder(const QString& path) {
  return makeMissingFolders(QDir::cleanPath(QDir(path).absolutePath()), kSceneFolderMode);
}

bool makePrivateFolder(const QString& path, std::string* error) {
  const auto fail = [&](const char* what, const char* why) {
    if (error) *error = std::string(what) + " " + path.toStdString() + why;
    return false;
  };
  const auto failed = [&](const char* what) { return fail(what, (std::string(": ") + std::strerror(errno)).c_str()); };
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  const QByteArray name = QFile::encodeName(clean);
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
    // Each 0700 whatever the umask: a parent open to all would let another user rename the
    // program's folder away and put one of their own in its place.
    if (errno != ENOENT || !makeMissingFolders(clean, 0700)) return failed("Cannot create folder");
  }
  // A folder the user put elsewhere behind a link is still the program's own.
  const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failed("Cannot open folder");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    return fail("The folder", " belongs to another user");
  }
  const bool closed = closeFdToOthers(fd);
  ::close(fd);
  return closed || failed("Cannot close to others the folder");
}

bool makePrivateFile(const QString& path) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool closed = closeFdToOthers(fd);
  ::close(fd);
  return closed;
}

void closeToOthers(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  closeFdToOthers(fd);
  ::close(fd);
}

}  // namespace vorlane
