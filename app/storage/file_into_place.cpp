#include "app/storage/file_into_place.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/storage/unique_fd.h"

namespace vorlane {

namespace into_place {
namespace {

// The failure `what` with the reason errno gives, which callers may tell apart (a full disk).
FileSystemError errnoError(const std::string& what) {
  const int code = errno;
  return FileSystemError(what + ": " + std::strerror(code), code);
}

std::string tempName() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%spart-%016llx", kWorkEntryPrefix, static_cast<unsigned long long>(rng()));
  return buf;
}

// The folder a target goes into, open; a clear error when it is missing.
int openParent(const QString& target) {
  const QString parent = QFileInfo(target).absolutePath();
  const int fd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) return fd;
  if (errno == ENOENT) throw FileSystemError("cannot write " + target.toStdString() + ": the folder " + parent.toStdString() + " does not exist");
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

// A new temporary in `folder` holding what `fill` writes, closed; its name. With `later` the
// bytes are only sent on their way to the disk, for a flush of many files at once. Raises
// FileSystemError and leaves no temporary.
std::string writeTemp(int folder, const std::string& what, const StagedFile::Fill& fill, Flush flush) {
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    temp = tempName();
    fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw errnoError("cannot create " + what);
  UniqueFd out(fd);
  try {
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
    if (!out.closeChecked()) throw errnoError("cannot write " + what);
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

StagedFile::StagedFile(const QString& target, const Fill& fill) : target_(target) {
  const UniqueFd parent(into_place::openParent(target));
  StagedFile staged(parent.get(), target.toStdString(), fill);
  folder_ = std::exchange(staged.folder_, -1);
  temp_ = std::move(staged.temp_);
  what_ = std::move(staged.what_);
}

StagedFile::StagedFile(int folderFd, const std::string& what, const Fill& fill) : what_(what) {
  folder_ = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (folder_ < 0) throw into_place::errnoError("cannot write " + what);
  try {
    temp_ = into_place::writeTemp(folder_, what, fill, into_place::Flush::now);
  } catch (...) {
    discard();
    throw;
  }
}

StagedFile::~StagedFile() { discard(); }

StagedFile::StagedFile(StagedFile&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)),
      temp_(std::move(other.temp_)),
      what_(std::move(other.what_)),
      target_(std::move(other.target_)) {
  other.temp_.clear();
}

void StagedFile::discard() {
  if (folder_ < 0) return;
  if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
  temp_.clear();
  ::close(std::exchange(folder_, -1));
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

StagedFile StagedFile::copyOf(const QString& source, const QString& target) {
  return StagedFile(target, into_place::copyFrom(source, target.toStdString()));
}

void writeIntoPlace(const QString& target, QByteArrayView bytes) {
  StagedFile(target, [&](int fd) {
    into_place::writeAll(fd, bytes.data(), static_cast<std::size_t>(bytes.size()), target.toStdString());
  }).place();
}

void copyIntoPlace(const QString& source, const QString& target) { StagedFile::copyOf(source, target).place(); }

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

}  // namespace vorlane
