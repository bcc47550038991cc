#include "app/storage/archive/work_folders.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/utils/path_helpers.h"

namespace vorlane {

namespace work_folders {
namespace {

// Deep enough for any real tree; a deeper one is left as it is rather than walked without end.
constexpr int kMaxDepth = 128;

// A folder is named and locked under this, so no sweep of this process ever sees it unheld while
// it is being made.
std::mutex& folderMutex() {
  static std::mutex m;
  return m;
}

bool isFolderName(const char* name) {
  for (const char* prefix : kWorkFolderPrefixes) {
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

std::vector<std::string> entriesOf(int dirFd) {
  std::vector<std::string> names;
  const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  return names;
}

// Removes the entry `name` of the folder `dirFd` with all it holds; a link goes as a link, never
// followed. False when something stayed.
bool removeTreeAt(int dirFd, const char* name, int depth) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    if (errno != ENOTDIR && errno != ELOOP) return false;
    return ::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;
  }
  bool whole = depth < kMaxDepth;
  if (whole) {
    for (const std::string& entry : entriesOf(fd)) whole = removeTreeAt(fd, entry.c_str(), depth + 1) && whole;
  }
  ::close(fd);
  return whole && (::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// The unheld work folders directly in `dirFd`.
int sweepAt(int dirFd) {
  const std::lock_guard<std::mutex> lock(folderMutex());
  int removed = 0;
  for (const std::string& name : entriesOf(dirFd)) {
    if (!isFolderName(name.c_str())) continue;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // A run that holds it is still at work (where locks are not supported, nothing is taken).
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && removeTreeAt(dirFd, name.c_str(), 0)) ++removed;
    ::close(fd);
  }
  return removed;
}

int sweepBelow(int dirFd, int depth) {
  int removed = sweepAt(dirFd);
  if (depth >= kMaxDepth) return removed;
  for (const std::string& name : entriesOf(dirFd)) {
    if (isFolderName(name.c_str())) continue;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    removed += sweepBelow(fd, depth + 1);
    ::close(fd);
  }
  return removed;
}

int openFolder(const QString& path) {
  return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace
}  // namespace work_folders

WorkFolder::WorkFolder(const QString& parent, const char* prefix, const QString& name) {
  QString leaf = QString::fromLatin1(prefix);
  if (!name.isEmpty()) leaf += name.left(64) + QStringLiteral("-");
  QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/") + leaf + QStringLiteral("XXXXXX"));
  const std::lock_guard<std::mutex> lock(work_folders::folderMutex());
  if (!::mkdtemp(pattern.data())) {
    throw FileSystemError("cannot create a folder in " + parent.toStdString() + ": " + std::strerror(errno));
  }
  fd_ = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    ::rmdir(pattern.constData());
    throw FileSystemError("cannot open " + pattern.toStdString() + ": " + std::strerror(error));
  }
  // Unsupported locks (some network disks) leave the folder unheld; the sweeps then take nothing
  // of it either, as they cannot lock it.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  path_ = QFile::decodeName(pattern);
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : path_(std::exchange(other.path_, QString())), fd_(std::exchange(other.fd_, -1)) {}

WorkFolder::~WorkFolder() {
  if (!path_.isEmpty()) {
    const int parent = work_folders::openFolder(path_.section(QLatin1Char('/'), 0, -2));
    if (parent >= 0) {
      work_folders::removeTreeAt(parent, QFile::encodeName(path_.section(QLatin1Char('/'), -1)).constData(), 0);
      ::close(parent);
    }
  }
  if (fd_ >= 0) ::close(fd_);
}

int removeWorkLeftovers(const QString& parent) {
  const int fd = work_folders::openFolder(parent);
  if (fd < 0) return 0;
  const int removed = work_folders::sweepAt(fd);
  ::close(fd);
  return removed;
}

int removeWorkLeftoversBelow(const QString& root) {
  const int fd = work_folders::openFolder(root);
  if (fd < 0) return 0;
  const int removed = work_folders::sweepBelow(fd, 0);
  ::close(fd);
  return removed;
}

}  // namespace vorlane
