#include "app/storage/archive/archive_extractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/storage/archive/archive_library.h"
#include "app/storage/archive/work_folders.h"
#include "app/storage/file_into_place.h"
#include "app/storage/unique_fd.h"
#include "app/utils/path_helpers.h"
#include "app/utils/private_files.h"

namespace vorlane {

namespace extractor {
namespace {

constexpr std::size_t kArchiveReadBlock = 1 << 20;
// The pass over the headers reads little: the reader skips contents by seeking in whole blocks,
// so with large blocks it would read most of the archive.
constexpr std::size_t kHeaderReadBlock = 16 << 10;

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

struct ArchiveDeleter {
  void operator()(struct archive* a) const { archiveLibrary().read_free(a); }
};

// A folder that files are added to without ever leaving it or replacing anything in it.
class SafeFolder {
 public:
  explicit SafeFolder(const QString& folder) {
    const QByteArray root = QFile::encodeName(folder);
    root_ = UniqueFd(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root_.valid()) throw FileSystemError(errnoText("cannot open folder " + folder.toStdString()));
    openStaging(folder);
  }
  SafeFolder(const SafeFolder&) = delete;
  SafeFolder& operator=(const SafeFolder&) = delete;

  enum class Placed { staged, kept, refused };

  // Creates the folder at the normalised relative path `rel` with its parents; false when a part
  // of it is a link or not a folder.
  bool makeFolder(const std::string& rel) { return parentDir(rel) >= 0; }

  // Stages the file at the normalised relative path `rel` from `fill(fd)`, which returns the
  // bytes it wrote; it goes into place with its batch (`finish` places the last one).
  template <class Fill>
  Placed place(const std::string& rel, Fill&& fill) {
    // A name the archive holds twice keeps its first file, as a name already there does.
    if (pendingNames_.count(rel)) {
      ++kept_;
      return Placed::kept;
    }
    const std::size_t slash = rel.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : rel.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? rel : rel.substr(slash + 1);
    const int dir = parentDir(parent);
    if (dir < 0) return Placed::refused;
    struct stat st {};
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      ++kept_;
      return Placed::kept;
    }
    if (errno == ENAMETOOLONG) return Placed::refused;
    if (errno != ENOENT) throw FileSystemError(errnoText("cannot inspect " + rel));

    // Whatever fails from here leaves no temporary file.
    std::int64_t written = 0;
    batch_.add(
        staging_ ? staging_->fd() : dir, rel,
        [&](int fd) {
          written = fill(fd);
          if (::fchmod(fd, kSceneFileMode) != 0) throw FileSystemError(errnoText("cannot write " + rel));
        },
        dir, leaf, StagedFile::Existing::keep);
    pendingNames_.insert(rel);
    pendingBytes_.push_back(written);
    ++written_;
    bytes_ += written;
    if (batch_.size() >= kBatchFiles || batchBytes() >= kBatchBytes || batch_.folders() >= kBatchFolders) finish();
    return Placed::staged;
  }

  // Places the staged files. A name taken meanwhile keeps what it holds.
  void finish() {
    const std::vector<bool> placed = batch_.place();
    for (std::size_t i = 0; i < placed.size(); ++i) {
      if (placed[i]) continue;
      --written_;
      ++kept_;
      bytes_ -= pendingBytes_[i];
    }
    pendingNames_.clear();
    pendingBytes_.clear();
  }

  // What was written (staged files counted) and kept so far.
  std::int64_t filesWritten() const { return written_; }
  std::int64_t filesKept() const { return kept_; }
  std::int64_t bytesWritten() const { return bytes_; }

  // The bytes this folder's disk can still take, as an unprivileged user.
  std::int64_t freeBytes() const {
    struct statvfs vfs {};
    if (::fstatvfs(root_.get(), &vfs) != 0)
      throw FileSystemError(errnoText("cannot read the free space of the folder"));
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
  }

  // Whether something is at the normalised relative path `rel` (a file there is kept, not written).
  bool present(const std::string& rel) const {
    struct stat st {};
    return ::fstatat(root_.get(), rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

 private:
  // Temporary files are written beside the folder, so that an interrupted run leaves nothing
  // inside it; on another file system (the folder is a mount point) they go next to their file.
  void openStaging(const QString& folder) {
    const QString parent = QFileInfo(QDir::cleanPath(folder)).absolutePath();
    try {
      staging_.emplace(parent, kUnpackWorkPrefix);
    } catch (const FileSystemError&) {
      return;
    }
    struct stat a {
    }, b{};
    if (::fstat(staging_->fd(), &a) != 0 || ::fstat(root_.get(), &b) != 0 || a.st_dev != b.st_dev) staging_.reset();
  }

  // The folder of `parent` below the root, created where missing, reached without following any
  // link; -1 when a part of it is a link or not a folder.
  int parentDir(const std::string& parent) {
    if (parent.empty()) return root_.get();
    if (parent == cachedParent_ && cachedDir_.valid()) return cachedDir_.get();
    UniqueFd current;
    int at = root_.get();
    std::size_t start = 0;
    while (start <= parent.size()) {
      std::size_t end = parent.find('/', start);
      if (end == std::string::npos) end = parent.size();
      const std::string part = parent.substr(start, end - start);
      const bool made = ::mkdirat(at, part.c_str(), kSceneSubfolderMode) == 0;
      if (!made && errno != EEXIST) {
        if (errno == ENAMETOOLONG || errno == ENOTDIR || errno == ELOOP) return -1;
        throw FileSystemError(errnoText("cannot create folder " + parent.substr(0, end)));
      }
      UniqueFd next(::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid()) return -1;
      if (made && ::fchmod(next.get(), kSceneSubfolderMode) != 0) {
        throw FileSystemError(errnoText("cannot create folder " + parent.substr(0, end)));
      }
      current = std::move(next);
      at = current.get();
      start = end + 1;
    }
    cachedParent_ = parent;
    cachedDir_ = std::move(current);
    return cachedDir_.get();
  }

  std::int64_t batchBytes() const {
    std::int64_t total = 0;
    for (const std::int64_t b : pendingBytes_) total += b;
    return total;
  }

  // One flush for many small files (a flush costs about as much as writing hundreds of them);
  // bounded so that the names held, the descriptors and the unflushed bytes stay small, and files
  // keep landing as a long extraction goes.
  static constexpr std::size_t kBatchFiles = 4096;
  static constexpr std::int64_t kBatchBytes = std::int64_t{64} << 20;
  static constexpr std::size_t kBatchFolders = 64;

  UniqueFd root_;
  std::optional<WorkFolder> staging_;
  std::string cachedParent_;
  UniqueFd cachedDir_;
  // After the staging folder, so that its temporaries go before the folder does.
  StagedBatch batch_;
  std::unordered_set<std::string> pendingNames_;
  std::vector<std::int64_t> pendingBytes_;
  std::int64_t written_ = 0;
  std::int64_t kept_ = 0;
  std::int64_t bytes_ = 0;
};

std::int64_t writeAll(int fd, const char* p, size_t size, std::int64_t offset, const std::string& rel) {
  std::int64_t written = 0;
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, p, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileSystemError(errnoText("cannot write " + rel));
    }
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
    written += n;
  }
  return written;
}

class Unpacker {
 public:
  Unpacker(const QString& archivePath, const QString& folder, ArchiveLimits limits = {})
      : archivePath_(archivePath), folder_(folder), limits_(limits) {}

  ArchiveExtraction run() {
    const std::int64_t room = folder_.freeBytes() - ArchiveLimits::kFreeSpaceMargin;
    std::int64_t cap = ArchiveLimits::kCeiling;
    if (limits_.maxBytes >= 0) cap = std::min(cap, limits_.maxBytes);
    spaceBound_ = room < cap;
    limit_ = std::max<std::int64_t>(std::min(room, cap), 0);
    refuseOversized();
    std::unique_ptr<struct archive, ArchiveDeleter> a = openArchive(kArchiveReadBlock);
    for (;;) {
      struct archive_entry* entry = nullptr;
      const int r = la_.read_next_header(a.get(), &entry);
      if (r == ARCHIVE_EOF) break;
      if (r < ARCHIVE_WARN) throw ArchiveError("cannot read " + archivePath_.toStdString() + ": " + errorOf(a.get()));
      handle(a.get(), entry);
    }
    folder_.finish();
    result_.filesWritten = folder_.filesWritten();
    result_.filesKept = folder_.filesKept();
    result_.bytesWritten = folder_.bytesWritten();
    return std::move(result_);
  }

 private:
  static std::string errorOf(struct archive* a) {
    const char* e = archiveLibrary().error_string(a);
    return e ? e : "unknown archive error";
  }

  std::unique_ptr<struct archive, ArchiveDeleter> openArchive(std::size_t block) const {
    std::unique_ptr<struct archive, ArchiveDeleter> a(la_.read_new());
    if (!a) throw ArchiveError("out of memory");
    la_.read_support_filter_none(a.get());
    la_.read_support_format_tar(a.get());
    la_.read_support_format_gnutar(a.get());
    la_.read_support_format_zip(a.get());
    const QByteArray path = QFile::encodeName(archivePath_);
    if (la_.read_open_filename(a.get(), path.constData(), block) != ARCHIVE_OK) {
      throw ArchiveError("cannot read " + archivePath_.toStdString() + ": " + errorOf(a.get()));
    }
    return a;
  }

  // Reads the headers alone (contents are skipped) and refuses the archive when the files it would
  // write announce more than the limit: nothing is written for an archive that cannot fit. Notes
  // the link entries on the way, wherever they stand in the archive.
  void refuseOversized() {
    std::unique_ptr<struct archive, ArchiveDeleter> a = openArchive(kHeaderReadBlock);
    std::int64_t total = 0;
    for (;;) {
      struct archive_entry* entry = nullptr;
      const int r = la_.read_next_header(a.get(), &entry);
      if (r == ARCHIVE_EOF) break;
      if (r < ARCHIVE_WARN) throw ArchiveError("cannot read " + archivePath_.toStdString() + ": " + errorOf(a.get()));
      const char* name = la_.entry_pathname(entry);
      if (name && isLink(entry)) {
        const std::string link = ArchiveExtractor::normalisedEntryPath(name);
        if (!link.empty()) links_.insert(link);
        continue;
      }
      if (!name || la_.entry_filetype(entry) != AE_IFREG) continue;
      if (!la_.entry_size_is_set(entry)) continue;  // checked as its bytes come
      const std::string rel = ArchiveExtractor::normalisedEntryPath(name);
      if (rel.empty() || belowLink(rel) || folder_.present(rel)) continue;
      const std::int64_t size = std::max<std::int64_t>(la_.entry_size(entry), 0);
      total = size > limit_ - total ? limit_ + 1 : total + size;
      if (total > limit_) {
        const std::string text = "Not enough room to unpack " + archivePath_.toStdString() +
                                 ": its files take more than the " + std::to_string(limit_) + " bytes it may write (" +
                                 limitReason() + ")";
        if (spaceBound_) throw ArchiveNoSpaceError(text);
        throw ArchiveError(text);
      }
    }
  }

  std::string limitReason() const {
    return "free disk space less " + std::to_string(ArchiveLimits::kFreeSpaceMargin >> 20) + " MiB, at most " +
           std::to_string(limits_.maxBytes >= 0 ? std::min(limits_.maxBytes, ArchiveLimits::kCeiling)
                                                : ArchiveLimits::kCeiling) +
           " bytes";
  }

  void skip(const char* name, std::string reason) {
    ++result_.skippedCount;
    if (result_.skipped.size() < ArchiveExtraction::kMaxListedSkips) {
      result_.skipped.push_back({name ? name : "", std::move(reason)});
    }
  }

  // A symbolic or hard link entry; a hard link reads as a regular file of no content that names
  // another entry instead.
  bool isLink(struct archive_entry* entry) const {
    return la_.entry_hardlink(entry) || la_.entry_filetype(entry) == AE_IFLNK;
  }

  // Whether `rel` lies below the name of a link entry: it would be written through the link, which
  // is not made, so it is not written either, nor a folder of the link's name for it.
  bool belowLink(const std::string& rel) const {
    for (std::size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
      if (links_.count(rel.substr(0, slash))) return true;
    }
    return false;
  }

  void handle(struct archive* a, struct archive_entry* entry) {
    const char* name = la_.entry_pathname(entry);
    if (!name) return skip(name, "name not readable");
    if (la_.entry_hardlink(entry)) return skip(name, "hard link");
    if (la_.entry_filetype(entry) != AE_IFREG) {
      if (la_.entry_filetype(entry) != AE_IFDIR) return skip(name, "not a regular file");
      if (!limits_.createFolders) return;
      const std::string dir = ArchiveExtractor::normalisedEntryPath(name);
      if (dir.empty()) return skip(name, "outside the folder");
      if (belowLink(dir)) return skip(name, "below a link");
      if (!folder_.makeFolder(dir)) skip(name, "parent is a link or not a folder");
      return;
    }
    const std::string rel = ArchiveExtractor::normalisedEntryPath(name);
    if (rel.empty()) return skip(name, "outside the folder");
    if (belowLink(rel)) return skip(name, "below a link");
    const auto fill = [&](int fd) -> std::int64_t {
      // The announced size is checked first, the bytes as they come (the announcement may lie); a
      // file already there is kept and never gets here.
      if (la_.entry_size_is_set(entry)) overCap(rel, la_.entry_size(entry));
      std::int64_t written = 0;
      la_int64_t end = 0;
      for (;;) {
        const void* buf = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int r = la_.read_data_block(a, &buf, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
          throw ArchiveError("cannot read " + rel + " from " + archivePath_.toStdString() + ": " + errorOf(a));
        }
        overCap(rel, std::max<std::int64_t>(written, offset) + static_cast<std::int64_t>(size));
        written += writeAll(fd, static_cast<const char*>(buf), size, offset, rel);
        end = std::max(end, offset + static_cast<la_int64_t>(size));
      }
      // A sparse entry may end in a hole.
      if (la_.entry_size_is_set(entry) && end < la_.entry_size(entry) && ::ftruncate(fd, la_.entry_size(entry)) != 0) {
        throw FileSystemError(errnoText("cannot write " + rel));
      }
      return written;
    };
    if (folder_.place(rel, fill) == SafeFolder::Placed::refused) skip(name, "parent is a link or not a folder");
  }

  // Fails when `entryBytes` more content would take the extraction past its limit.
  void overCap(const std::string& rel, std::int64_t entryBytes) const {
    if (folder_.bytesWritten() + entryBytes <= limit_) return;
    const std::string text = archivePath_.toStdString() + " unpacks to more than " + std::to_string(limit_) +
                             " bytes (" + limitReason() + ", at " + rel + ")";
    if (spaceBound_) throw ArchiveNoSpaceError(text);
    throw ArchiveError(text);
  }

  // First, so that a library that cannot load fails before the folder is touched.
  const ArchiveLibrary& la_ = archiveLibrary();
  QString archivePath_;
  SafeFolder folder_;
  ArchiveLimits limits_;
  std::int64_t limit_ = 0;
  // The free space of the folder's disk is the limit, not a cap.
  bool spaceBound_ = false;
  // The normalised names of the archive's link entries, from the pass over the headers.
  std::unordered_set<std::string> links_;
  ArchiveExtraction result_;
};

}  // namespace
}  // namespace extractor

std::string ArchiveExtractor::normalisedEntryPath(const std::string& name) {
  if (name.empty() || name.front() == '/') return {};
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

ArchiveExtraction ArchiveExtractor::extract(const QString& archivePath, const QString& folder) {
  return extract(archivePath, folder, ArchiveLimits{});
}

ArchiveExtraction ArchiveExtractor::extract(const QString& archivePath, const QString& folder,
                                            const ArchiveLimits& limits) {
  // What a killed run left beside the folder goes before this run adds its own.
  removeWorkLeftovers(QFileInfo(QDir::cleanPath(folder)).absolutePath());
  const ArchiveUtf8Names names;
  extractor::Unpacker unpacker(archivePath, folder, limits);
  return unpacker.run();
}

bool ArchiveExtractor::copyFileIfMissing(const QString& source, const QString& folder, const QString& relativePath) {
  const std::string rel = normalisedEntryPath(relativePath.toStdString());
  if (rel.empty()) return false;
  const QByteArray from = QFile::encodeName(source);
  UniqueFd in(::open(from.constData(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) throw FileSystemError(extractor::errnoText("cannot open " + source.toStdString()));
  extractor::SafeFolder target(folder);
  const auto fill = [&](int fd) -> std::int64_t {
    copyFileContent(in.get(), fd, source.toStdString(), rel);
    return 0;  // the bytes of a copy are not counted
  };
  if (target.place(rel, fill) != extractor::SafeFolder::Placed::staged) return false;
  target.finish();
  return target.filesWritten() == 1;
}

}  // namespace vorlane
