#include "app/utils/private_files.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace vorlane {

namespace {

// Takes the group's and others' bits away from what `fd` is open on.
bool closeFdToOthers(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return (st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 07700) == 0;
}

}  // namespace

bool makePrivateFolder(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
    if (errno != ENOENT || !QDir().mkpath(path)) return false;
  }
  // A folder the user put elsewhere behind a link is still the program's own.
  const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool closed = closeFdToOthers(fd);
  ::close(fd);
  return closed;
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
