#include "app/storage/file_into_place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "app/storage/archive/work_folders.h"
#include "app/storage/unique_fd.h"

namespace vorlane {

namespace into_place {
namespace {

// The failure `what` with the reason errno gives, which callers may tell apart (a full disk).
FileSystemError errnoError(const std::string& what) {
  const int code = errno;
  return FileSystemError(what + ": " + std::strerror(code), code);
}

// A single file's temporary is held, by an exclusive lock on it, from its creation until it is
// renamed or removed, so a temporary that no one holds was left by a killed writer. A batch's
// temporaries are closed as they are written and go by another name, which no sweep takes.
constexpr char kHeldTempInfix[] = "part-";
constexpr char kBatchTempInfix[] = "batch-";

std::string tempName(const char* infix) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%s%016llx", kWorkEntryPrefix, infix, static_cast<unsigned long long>(rng()));
  return buf;
}

bool isHeldTempName(const char* name) {
  const std::string prefix = std::string(kWorkEntryPrefix) + kHeldTempInfix;
  return std::strncmp(name, prefix.c_str(), prefix.size()) == 0;
}

// Removes the held temporaries in `folder` that no writer holds any more: those of killed runs.
// Never raises; what cannot be locked or removed stays.
void sweepUnheldTemps(int folder) {
  const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    if (isHeldTempName(e->d_name)) names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    struct stat byName {};
    if (::fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(byName.st_mode)) continue;
    // Write access: an exclusive lock needs it where flock is carried by byte-range locks (NFS).
    UniqueFd fd(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) continue;
    // Held: its writer is at work. Where locks are not supported nothing is taken.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat locked {
    }, now{};
    if (::fstat(fd.get(), &locked) != 0 || ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (locked.st_dev == now.st_dev && locked.st_ino == now.st_ino) ::unlinkat(folder, name.c_str(), 0);
  }
}

// The first temporary of a run in a folder clears what killed runs left there; later ones need
// not read the folder again. A folder is known by its birth time too where the file system keeps
// one, as a removed folder's number goes to the next one made.
void sweepOnce(int folder) {
  static std::mutex m;
  static std::set<std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::uint32_t>> swept;
  std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::uint32_t> key;
#if defined(__linux__) && defined(STATX_BTIME)
  struct statx stx {};
  if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &stx) != 0) return;
  key = {makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino, 0, 0};
  if (stx.stx_mask & STATX_BTIME) {
    std::get<2>(key) = stx.stx_btime.tv_sec;
    std::get<3>(key) = stx.stx_btime.tv_nsec;
  }
#else
  struct stat st {};
  if (::fstat(folder, &st) != 0) return;
  key = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), 0, 0};
#endif
  const std::lock_guard<std::mutex> lock(m);
  if (!swept.insert(key).second) return;
  sweepUnheldTemps(folder);
}

// The folder a target goes into, open; a clear error when it is missing.
int openParent(const QString& target) {
  const QString parent = QFileInfo(target).absolutePath();
  const int fd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) return fd;
  if (errno == ENOENT)
    throw FileSystemError("cannot write " + target.toStdString() + ": the folder " + parent.toStdString() +
                          " does not exist");
  throw errnoError("cannot open the folder " + parent.toStdString());
}

void writeAll(int fd, const char* p, std::size_t size, const std::string& what) {
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw errnoError("cannot write " + what);
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

StagedFile::Fill copyFrom(const QString& source, const std::string& what) {
  return [source, what](int out) {
    UniqueFd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw errnoError("cannot read " + source.toStdString());
    copyFileContent(in.get(), out, source.toStdString(), what);
  };
}

enum class Flush { now, later };

constexpr off_t kEarlyWriteBack = off_t{1} << 20;

// Whether syncfs reports the write-back errors met since the descriptor was opened (Linux 5.8 on);
// before, it answered success whatever happened.
bool syncfsReportsErrors() {
#if defined(__linux__)
  static const bool reports = [] {
    struct utsname u {};
    int major = 0, minor = 0;
    if (::uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &major, &minor) != 2) return false;
    return major > 5 || (major == 5 && minor >= 8);
  }();
  return reports;
#else
  return false;
#endif
}

// A new temporary in `folder`, open for writing; its name. With `hold` it is locked for as long as
// the descriptor stays open. Raises FileSystemError.
UniqueFd createTemp(int folder, const std::string& what, bool hold, std::string& temp) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = tempName(hold ? kHeldTempInfix : kBatchTempInfix);
    UniqueFd fd(::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      break;
    }
    if (!hold) return fd;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      // A sweep took the new file for a leftover before it was locked: it removes it.
      if (errno == EWOULDBLOCK) continue;
      // Locks not supported: the sweeps cannot lock it either, so they leave it alone.
      return fd;
    }
    // Or a sweep removed it and let go before the lock was taken.
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && st.st_nlink == 0) continue;
    return fd;
  }
  throw errnoError("cannot create " + what);
}

// A new temporary in `folder` holding what `fill` writes; its name. With `later` the bytes are
// only sent on their way to the disk, for a flush of many files at once, and the file is closed;
// otherwise it is flushed and `held` keeps it open and locked. Raises FileSystemError and leaves
// no temporary.
std::string writeTemp(int folder, const std::string& what, const StagedFile::Fill& fill, Flush flush,
                      UniqueFd* held = nullptr, const std::function<void(int fd, const std::string&)>& created = {}) {
  std::string temp;
  UniqueFd out = createTemp(folder, what, held != nullptr, temp);
  try {
    if (created) created(out.get(), temp);
    fill(out.get());
    if (flush == Flush::now) {
      if (::fsync(out.get()) != 0) throw errnoError("cannot write " + what);
    } else {
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
      // A large file starts its write-back now, beside the next file's writing; small ones cost
      // more started one by one than written together by the batch's flush.
      struct stat st {};
      if (::fstat(out.get(), &st) == 0 && st.st_size >= kEarlyWriteBack) {
        ::sync_file_range(out.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
      }
#endif
    }
    if (held) {
      *held = std::move(out);
    } else if (!out.closeChecked()) {
      throw errnoError("cannot write " + what);
    }
  } catch (...) {
    ::unlinkat(folder, temp.c_str(), 0);
    throw;
  }
  return temp;
}

// Renames `temp` in `from` to `name` in `to`; 0, or the errno of the failure (EEXIST: `keep` met
// a taken name). The temporary is gone on success.
int renameTemp(int from, const std::string& temp, int to, const std::string& name, StagedFile::Existing existing) {
  int r = 0;
  if (existing == StagedFile::Existing::replace) {
    r = ::renameat(from, temp.c_str(), to, name.c_str());
  } else {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    r = ::renameat2(from, temp.c_str(), to, name.c_str(), RENAME_NOREPLACE);
#else
    // A hard link fails on an existing name, which is the check needed.
    r = ::linkat(from, temp.c_str(), to, name.c_str(), 0);
    if (r == 0) ::unlinkat(from, temp.c_str(), 0);
#endif
  }
  return r == 0 ? 0 : errno;
}

// Renames the folder `from` to `to` unless `to` exists; 0, or the errno of the failure.
int renameFolderNoReplace(const QByteArray& from, const QByteArray& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
#else
  struct stat st {};
  errno = 0;
  if (::lstat(to.constData(), &st) != 0 && errno == ENOENT && ::rename(from.constData(), to.constData()) == 0) return 0;
  if (errno == 0) errno = EEXIST;
#endif
  return errno;
}

// A copy of the folder `source` under `target` (absent), across file systems: filled and flushed
// in a work folder beside `target`, renamed into place. Raises FileSystemError; the work folder
// goes with its content.
void copyFolderIntoPlace(const QString& source, const QString& target) {
  namespace fs = std::filesystem;
  const QFileInfo place(target);
  WorkFolder work(place.absolutePath(), kMovingWorkPrefix, place.fileName());
  const fs::path from(QFile::encodeName(source).toStdString());
  const fs::path to(QFile::encodeName(work.path()).toStdString());
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (!ec) {
    // The work folder was made private; the folder keeps the modes it had.
    const fs::perms modes = fs::status(from, ec).permissions();
    if (!ec) fs::permissions(to, modes, ec);
  }
  if (ec) {
    throw FileSystemError("cannot copy " + source.toStdString() + " to " + target.toStdString() + ": " + ec.message(),
                          ec.value());
  }
#if defined(__linux__)
  if (::syncfs(work.fd()) != 0) throw errnoError("cannot write " + target.toStdString());
#else
  ::sync();
#endif
  errno = renameFolderNoReplace(QFile::encodeName(work.path()), QFile::encodeName(target));
  if (errno != 0) throw errnoError("cannot move " + source.toStdString() + " to " + target.toStdString());
  work.release();
}

// An entry of a list of temporaries in flight: the folder by its path, both by device and inode.
struct ListedTemp {
  QString folder;
  std::string name;
  dev_t folderDevice = 0;
  ino_t folderInode = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

constexpr char kListEntrySuffix[] = ".listed";

// The path of the folder open as `fd`, without links; empty where the system does not tell.
QString pathOfFolder(int fd) {
#if defined(__linux__)
  char buf[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  return QFile::decodeName(QByteArray(buf, static_cast<qsizetype>(n)));
#elif defined(F_GETPATH)
  char buf[MAXPATHLEN];
  if (::fcntl(fd, F_GETPATH, buf) != 0) return {};
  return QFile::decodeName(buf);
#else
  (void)fd;
  return {};
#endif
}

// Writes the entry of the temporary `name`, open as `fd` in the folder open as `folder`; the
// entry's path, or empty when the list did not take it.
QString writeListEntry(const QString& listFolder, int folder, int fd, const std::string& name) {
  struct stat dir {
  }, file{};
  const QString path = pathOfFolder(folder);
  if (path.isEmpty() || ::fstat(folder, &dir) != 0 || ::fstat(fd, &file) != 0) return {};
  const std::string line = std::to_string(dir.st_dev) + ' ' + std::to_string(dir.st_ino) + ' ' +
                           std::to_string(file.st_dev) + ' ' + std::to_string(file.st_ino) + ' ' + name + '\n' +
                           QFile::encodeName(path).toStdString();
  const QString entry = QDir(listFolder).filePath(QString::fromStdString(name) + QLatin1String(kListEntrySuffix));
  const QByteArray entryName = QFile::encodeName(entry);
  UniqueFd out(::open(entryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return {};
  try {
    writeAll(out.get(), line.data(), line.size(), entry.toStdString());
  } catch (const FileSystemError&) {
    ::unlink(entryName.constData());
    return {};
  }
  if (!out.closeChecked()) {
    ::unlink(entryName.constData());
    return {};
  }
  return entry;
}

std::optional<ListedTemp> readListEntry(const QString& entry) {
  QFile file(entry);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = file.read(8192);
  const qsizetype end = text.indexOf('\n');
  if (end < 0) return std::nullopt;
  const QList<QByteArray> fields = text.left(end).split(' ');
  if (fields.size() != 5) return std::nullopt;
  ListedTemp listed;
  bool ok[4] = {};
  listed.folderDevice = static_cast<dev_t>(fields[0].toULongLong(&ok[0]));
  listed.folderInode = static_cast<ino_t>(fields[1].toULongLong(&ok[1]));
  listed.device = static_cast<dev_t>(fields[2].toULongLong(&ok[2]));
  listed.inode = static_cast<ino_t>(fields[3].toULongLong(&ok[3]));
  listed.name = fields[4].toStdString();
  listed.folder = QFile::decodeName(text.mid(end + 1));
  if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || listed.folder.isEmpty()) return std::nullopt;
  // Only a name this code gives: nothing else in the folder, and nothing below it.
  if (!isHeldTempName(listed.name.c_str()) || listed.name.find('/') != std::string::npos) return std::nullopt;
  return listed;
}

enum class ListedOutcome { removed, gone, held };

// Removes the listed temporary if it is still the one listed and no writer holds it.
ListedOutcome removeListed(const ListedTemp& listed) {
  UniqueFd folder(
      ::open(QFile::encodeName(listed.folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat dir {};
  if (!folder.valid() || ::fstat(folder.get(), &dir) != 0) return ListedOutcome::gone;
  if (dir.st_dev != listed.folderDevice || dir.st_ino != listed.folderInode) return ListedOutcome::gone;
  struct stat byName {};
  if (::fstatat(folder.get(), listed.name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) != 0) return ListedOutcome::gone;
  if (!S_ISREG(byName.st_mode) || byName.st_uid != ::geteuid() || byName.st_dev != listed.device ||
      byName.st_ino != listed.inode) {
    return ListedOutcome::gone;
  }
  UniqueFd fd(::openat(folder.get(), listed.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return ListedOutcome::gone;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK ? ListedOutcome::held : ListedOutcome::gone;
  struct stat locked {
  }, now{};
  if (::fstat(fd.get(), &locked) != 0 || ::fstatat(folder.get(), listed.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      locked.st_dev != now.st_dev || locked.st_ino != now.st_ino) {
    return ListedOutcome::gone;
  }
  return ::unlinkat(folder.get(), listed.name.c_str(), 0) == 0 ? ListedOutcome::removed : ListedOutcome::gone;
}

}  // namespace
}  // namespace into_place

void copyFileContent(int in, int out, const std::string& source, const std::string& what) {
  std::vector<char> buf(1 << 20);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw into_place::errnoError("cannot read " + source);
    }
    if (n == 0) return;
    into_place::writeAll(out, buf.data(), static_cast<std::size_t>(n), what);
  }
}

StagedFile::StagedFile(const QString& target, const Fill& fill, const QString& listFolder) : target_(target) {
  const UniqueFd parent(into_place::openParent(target));
  folder_ = ::fcntl(parent.get(), F_DUPFD_CLOEXEC, 0);
  what_ = target.toStdString();
  if (folder_ < 0) throw into_place::errnoError("cannot write " + what_);
  into_place::sweepOnce(folder_);
  try {
    // Listed before the content is written: a kill comes most likely while it is.
    const auto list = [&](int fd, const std::string& name) {
      if (!listFolder.isEmpty()) listEntry_ = into_place::writeListEntry(listFolder, folder_, fd, name);
    };
    temp_ = into_place::writeTemp(folder_, what_, fill, into_place::Flush::now, &held_, list);
  } catch (...) {
    discard();
    throw;
  }
}

StagedFile::StagedFile(int folderFd, const std::string& what, const Fill& fill) : what_(what) {
  folder_ = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (folder_ < 0) throw into_place::errnoError("cannot write " + what);
  into_place::sweepOnce(folder_);
  try {
    temp_ = into_place::writeTemp(folder_, what, fill, into_place::Flush::now, &held_);
  } catch (...) {
    discard();
    throw;
  }
}

StagedFile::~StagedFile() { discard(); }

StagedFile::StagedFile(StagedFile&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)),
      temp_(std::move(other.temp_)),
      listEntry_(std::exchange(other.listEntry_, QString())),
      held_(std::move(other.held_)),
      what_(std::move(other.what_)),
      target_(std::move(other.target_)) {
  other.temp_.clear();
}

void StagedFile::discard() {
  if (folder_ < 0) return;
  // Removed before its lock goes, so that no sweep ever sees it unheld.
  if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
  temp_.clear();
  held_.reset();
  ::close(std::exchange(folder_, -1));
  if (!listEntry_.isEmpty()) ::unlink(QFile::encodeName(std::exchange(listEntry_, QString())).constData());
}

void StagedFile::place() {
  if (target_.isEmpty()) throw FileSystemError("cannot place " + what_ + ": no target beside it");
  const std::string leaf = QFile::encodeName(QFileInfo(target_).fileName()).toStdString();
  placeAt(folder_, leaf, Existing::replace);
}

bool StagedFile::placeAt(int dirFd, const std::string& name, Existing existing) {
  if (folder_ < 0 || temp_.empty()) throw FileSystemError("cannot place " + what_ + " twice");
  const int error = into_place::renameTemp(folder_, temp_, dirFd, name, existing);
  if (error == 0) temp_.clear();
  discard();
  if (error == 0) return true;
  if (existing == Existing::keep && error == EEXIST) return false;
  errno = error;
  throw into_place::errnoError("cannot move " + what_ + " into place");
}

StagedBatch::~StagedBatch() { discard(); }

std::size_t StagedBatch::folderIndex(int fd, const std::string& what) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw into_place::errnoError("cannot write " + what);
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    if (folders_[i].dev == st.st_dev && folders_[i].ino == st.st_ino) return i;
  }
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) throw into_place::errnoError("cannot write " + what);
  folders_.push_back({copy, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
  return folders_.size() - 1;
}

void StagedBatch::add(int folderFd, const std::string& what, const Fill& fill, int dirFd, const std::string& name,
                      Existing existing) {
  const std::size_t from = folderIndex(folderFd, what);
  const std::size_t to = folderIndex(dirFd, what);
  std::string temp = into_place::writeTemp(folders_[from].fd, what, fill, into_place::Flush::later);
  files_.push_back({from, std::move(temp), to, name, what, existing});
}

std::vector<bool> StagedBatch::place() {
  const auto fail = [this](const FileSystemError& error) {
    discard();
    throw error;
  };
  // A file system's flush names no file: the error names the batch.
  const auto failAll = [&](const std::string& what) {
    const int error = errno;
    std::string text = what + files_.front().what;
    if (files_.size() > 1) text += " and the " + std::to_string(files_.size() - 1) + " other files of its batch";
    errno = error;
    fail(into_place::errnoError(text));
  };
  const bool whole = !files_.empty() && into_place::syncfsReportsErrors();
  // Every file reaches the disk before any name points at it: one flush of each file system
  // rather than one per file, each of which costs a journal commit.
  if (whole) {
    if (!syncFileSystems()) failAll("cannot write ");
  } else {
    for (Staged& f : files_) {
      UniqueFd fd(::openat(folders_[f.from].fd, f.temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
      if (!fd.valid() || ::fdatasync(fd.get()) != 0) fail(into_place::errnoError("cannot write " + f.what));
    }
  }
  std::vector<bool> placed;
  placed.reserve(files_.size());
  std::vector<bool> touched(folders_.size(), false);
  for (Staged& f : files_) {
    const int error = into_place::renameTemp(folders_[f.from].fd, f.temp, folders_[f.to].fd, f.name, f.existing);
    if (error == 0) {
      f.temp.clear();
      touched[f.to] = true;
      placed.push_back(true);
    } else if (f.existing == Existing::keep && error == EEXIST) {
      placed.push_back(false);
    } else {
      errno = error;
      fail(into_place::errnoError("cannot move " + f.what + " into place"));
    }
  }
  // The new names themselves reach the disk.
  if (whole) {
    if (!syncFileSystems()) failAll("cannot write the folders of ");
  } else {
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      if (touched[i] && ::fsync(folders_[i].fd) != 0) {
        fail(into_place::errnoError("cannot write the folder of " + files_.front().what));
      }
    }
  }
  discard();
  return placed;
}

bool StagedBatch::syncFileSystems() const {
#if defined(__linux__)
  // The first folder of each file system was open before any file of the batch was written there,
  // so its descriptor sees every write-back error since.
  std::vector<std::uint64_t> done;
  for (const Folder& folder : folders_) {
    if (std::find(done.begin(), done.end(), folder.dev) != done.end()) continue;
    done.push_back(folder.dev);
    if (::syncfs(folder.fd) != 0) return false;
  }
  return true;
#else
  errno = ENOSYS;
  return false;
#endif
}

void StagedBatch::discard() {
  for (const Staged& f : files_) {
    if (!f.temp.empty()) ::unlinkat(folders_[f.from].fd, f.temp.c_str(), 0);
  }
  files_.clear();
  for (const Folder& folder : folders_) ::close(folder.fd);
  folders_.clear();
}

StagedFile StagedFile::copyOf(const QString& source, const QString& target, const QString& listFolder) {
  return StagedFile(target, into_place::copyFrom(source, target.toStdString()), listFolder);
}

void writeIntoPlace(const QString& target, QByteArrayView bytes) {
  StagedFile(target, [&](int fd) {
    into_place::writeAll(fd, bytes.data(), static_cast<std::size_t>(bytes.size()), target.toStdString());
  }).place();
}

void writeIntoPlaceAs(const QString& target, QByteArrayView bytes, mode_t mode) {
  StagedFile(target, [&](int fd) {
    into_place::writeAll(fd, bytes.data(), static_cast<std::size_t>(bytes.size()), target.toStdString());
    if (::fchmod(fd, mode) != 0) throw into_place::errnoError("cannot write " + target.toStdString());
  }).place();
}

void copyIntoPlace(const QString& source, const QString& target, const QString& listFolder) {
  StagedFile::copyOf(source, target, listFolder).place();
}

int removeListedTemporaries(const QString& listFolder) {
  int removed = 0;
  const QStringList entries = QDir(listFolder)
                                  .entryList({QStringLiteral("*") + QLatin1String(into_place::kListEntrySuffix)},
                                             QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : entries) {
    const QString entry = QDir(listFolder).filePath(name);
    const std::optional<into_place::ListedTemp> listed = into_place::readListEntry(entry);
    const into_place::ListedOutcome outcome =
        listed ? into_place::removeListed(*listed) : into_place::ListedOutcome::gone;
    if (outcome == into_place::ListedOutcome::held) continue;
    if (outcome == into_place::ListedOutcome::removed) ++removed;
    ::unlink(QFile::encodeName(entry).constData());
  }
  return removed;
}

void moveIntoPlace(const QString& source, const QString& target) {
  const QByteArray from = QFile::encodeName(source);
  {
    UniqueFd in(::open(from.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw into_place::errnoError("cannot read " + source.toStdString());
    if (::fsync(in.get()) != 0) throw into_place::errnoError("cannot write " + source.toStdString());
  }
  if (::rename(from.constData(), QFile::encodeName(target).constData()) == 0) return;
  if (errno != EXDEV) {
    const int error = errno;
    // A missing folder, the common cause, gets its own words.
    const UniqueFd parent(into_place::openParent(target));
    errno = error;
    throw into_place::errnoError("cannot move " + source.toStdString() + " to " + target.toStdString());
  }
  copyIntoPlace(source, target);
  QFile::remove(source);
}

void moveFolderIntoPlace(const QString& source, const QString& target) {
  const QByteArray from = QFile::encodeName(source);
  struct stat st {};
  if (::lstat(from.constData(), &st) != 0) throw into_place::errnoError("cannot move " + source.toStdString());
  if (!S_ISDIR(st.st_mode)) {
    throw FileSystemError("cannot move " + source.toStdString() + ": " + std::strerror(ENOTDIR), ENOTDIR);
  }
  errno = into_place::renameFolderNoReplace(from, QFile::encodeName(target));
  if (errno == 0) return;
  if (errno != EXDEV) {
    throw into_place::errnoError("cannot move " + source.toStdString() + " to " + target.toStdString());
  }
  into_place::copyFolderIntoPlace(source, target);
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(from.toStdString()), ec);
  if (ec) {
    throw FileSystemError("copied " + source.toStdString() + " to " + target.toStdString() +
                              " but could not remove the original: " + ec.message(),
                          ec.value());
  }
}

}  // namespace vorlane
