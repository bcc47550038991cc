#include "app/state/storage/file_cleanup_controller.h"

#include <QCryptographicHash>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <chrono>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/state/directories/directory_providers.h"
#include "app/state/scene_location/scene_location_controller.h"
#include "app/storage/archive/work_folders.h"
#include "app/storage/file_into_place.h"
#include "app/storage/unique_fd.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace fs = std::filesystem;

namespace file_cleanup {
namespace {

Logger& log() { return Logger::get("file_cleanup"); }

bool isHexDigest(const std::string& s) {
  if (s.size() != 32) return false;
  for (char ch : s) {
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
  }
  return true;
}

// The name without its last extension and with every "[Vorlane]" removed.
std::string expectedChecksum(const std::string& name) {
  std::string stem = name;
  if (auto dot = stem.rfind('.'); dot != std::string::npos) stem.erase(dot);
  const std::string marker = "[Vorlane]";
  for (std::size_t at; (at = stem.find(marker)) != std::string::npos;) stem.erase(at, marker.size());
  return stem;
}

// The MD5 of what `fd` reads, as hex. Read straight into `buffer`: a dependency folder holds
// thousands of small files, where a buffered file's own copying and bookkeeping would cost as much
// as the hashing.
std::string md5Hex(int fd, const fs::path& path, std::vector<char>& buffer) {
  QCryptographicHash hash(QCryptographicHash::Md5);
  while (true) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("cannot read " + path.filename().string());
    if (n == 0) break;
    hash.addData(QByteArrayView(buffer.data(), n));
  }
  return hash.result().toHex().toStdString();
}

// One entry as the listing found it.
struct Listed {
  fs::path path;
  fs::file_status status;
  fs::file_time_type writeTime;
  std::uintmax_t size = 0;  // splits the reading evenly between the workers
};

struct Listing {
  std::vector<Listed> entries;
  bool exists = false;
  // The file clock's view of when the check started and when the listing was done.
  fs::file_time_type startedAt, listedAt;
  std::exception_ptr error;
};

// The file clock's reading of a modification time from stat, as the listing's last_write_time
// gives it.
fs::file_time_type fileTime(const struct timespec& t) {
  const auto since = std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  return std::chrono::file_clock::from_sys(
      std::chrono::sys_time<std::chrono::nanoseconds>(std::chrono::duration_cast<std::chrono::nanoseconds>(since)));
}

fs::file_type fileType(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return fs::file_type::regular;
    case S_IFDIR:
      return fs::file_type::directory;
    case S_IFLNK:
      return fs::file_type::symlink;
    case S_IFIFO:
      return fs::file_type::fifo;
    case S_IFSOCK:
      return fs::file_type::socket;
    case S_IFBLK:
      return fs::file_type::block;
    case S_IFCHR:
      return fs::file_type::character;
    default:
      return fs::file_type::unknown;
  }
}

Listing listFolder(const QString& depsFolder, const QDateTime& startedAt) {
  Listing listing;
  try {
    const fs::path root = fs::path(depsFolder.toStdString());
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(root, ec))) return listing;
    listing.exists = true;
    listing.startedAt = fs::file_time_type::clock::now() -
                        std::chrono::milliseconds(startedAt.msecsTo(QDateTime::currentDateTimeUtc()));
    for (const auto& entry : fs::directory_iterator(root)) {
      // One lstat for the kind, the time and the size: the entry's own symlink_status() and
      // last_write_time() would walk the path once each.
      Listed listed{entry.path(), fs::file_status(fs::file_type::not_found), {}};
      struct stat st {};
      if (::lstat(listed.path.c_str(), &st) == 0) {
        listed.status = fs::file_status(fileType(st.st_mode), fs::perms(st.st_mode & 07777));
        listed.writeTime = fileTime(st.st_mtim);
        listed.size = static_cast<std::uintmax_t>(st.st_size);
      } else if (errno != ENOENT && errno != ENOTDIR) {
        // Gone since it was listed is not found, as symlink_status has it; anything else raises.
        const std::error_code error(errno, std::generic_category());
        throw fs::filesystem_error("symlink_status", listed.path, error);
      }
      listing.entries.push_back(std::move(listed));
    }
    listing.listedAt = fs::file_time_type::clock::now();
  } catch (...) {
    listing.error = std::current_exception();
  }
  return listing;
}

enum class Verdict { keep, spare, corrupted };

struct Examined {
  Verdict verdict = Verdict::keep;
  std::exception_ptr error;
};

// A change after the check started shows as a modification time between the start and the
// listing, or as one that moved since the listing (also while the file was read). A time later
// than the listing that stays put says nothing about a change: skewed clocks and restored backups
// leave such times on finished files.
bool changedSinceStart(const Listed& entry, fs::file_time_type startedAt, fs::file_time_type listedAt, bool& vanished) {
  std::error_code ec;
  const fs::file_time_type now = fs::last_write_time(entry.path, ec);
  vanished = ec == std::errc::no_such_file_or_directory;
  if (ec && !vanished) throw fs::filesystem_error("cannot read", entry.path, ec);
  if (vanished || now != entry.writeTime) return true;
  return entry.writeTime >= startedAt && entry.writeTime <= listedAt;
}

Examined examine(const Listed& entry, fs::file_time_type startedAt, fs::file_time_type listedAt,
                 std::vector<char>& buffer) {
  Examined out;
  try {
    bool vanished = false;
    // A name that promises no checksum fails the comparison like damaged content does.
    const std::string expected = expectedChecksum(entry.path.filename().string());
    if (!isHexDigest(expected)) {
      out.verdict = changedSinceStart(entry, startedAt, listedAt, vanished) ? Verdict::spare : Verdict::corrupted;
      return out;
    }
    // The first look is at the opened file, which is the one read.
    UniqueFd fd(::open(entry.path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat opened {};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0) {
      // Gone, or unreadable: judged by its name as before it was opened.
      if (changedSinceStart(entry, startedAt, listedAt, vanished)) {
        out.verdict = Verdict::spare;
        return out;
      }
      throw std::runtime_error("cannot read " + entry.path.filename().string());
    }
    const fs::file_time_type openedTime = fileTime(opened.st_mtim);
    if (openedTime != entry.writeTime || (entry.writeTime >= startedAt && entry.writeTime <= listedAt)) {
      out.verdict = Verdict::spare;
      return out;
    }
    const bool matches = md5Hex(fd.get(), entry.path, buffer) == expected;
    fd.reset();
    // Written to while it was read, or replaced: judge it in a later run.
    if (changedSinceStart(entry, startedAt, listedAt, vanished)) {
      out.verdict = Verdict::spare;
    } else {
      out.verdict = matches ? Verdict::keep : Verdict::corrupted;
    }
  } catch (...) {
    out.error = std::current_exception();
  }
  return out;
}

// One trip to the worker examines files until their listed sizes reach this much or this many: the
// hand-off then costs little beside small files, and the loop still hears back every few
// milliseconds.
constexpr std::uintmax_t kBatchBytes = 8u << 20;
constexpr std::size_t kBatchFiles = 256;
// Trips under way at once, each on its own worker: hashing is bound by one core.
constexpr std::size_t kWorkers = 2;
// Each read's size: large files go in few reads, small ones in one.
constexpr std::size_t kReadBytes = 256u << 10;

// Where the batch from `first` ends, by the listed sizes.
std::size_t batchEnd(const Listing& listing, std::size_t first) {
  std::uintmax_t bytes = 0;
  std::size_t files = 0;
  std::size_t i = first;
  for (; i < listing.entries.size() && files < kBatchFiles && bytes < kBatchBytes; ++i) {
    if (!fs::is_regular_file(listing.entries[i].status)) continue;
    bytes += listing.entries[i].size;
    ++files;
  }
  return i;
}

// The verdicts on the entries from `first` to `end`, one per entry in listing order (only those on
// regular files mean anything). The batch ends early after the first failed read.
std::vector<Examined> examineBatch(std::shared_ptr<const Listing> listing, std::size_t first, std::size_t end) {
  std::vector<Examined> out;
  out.reserve(end - first);
  std::vector<char> buffer(kReadBytes);
  for (std::size_t i = first; i < end; ++i) {
    const Listed& entry = listing->entries[i];
    out.emplace_back();
    if (!fs::is_regular_file(entry.status)) continue;
    out.back() = examine(entry, listing->startedAt, listing->listedAt, buffer);
    if (out.back().error) break;
  }
  return out;
}

// A file judged corrupted earlier in its batch is looked at again just before it goes, so that
// one replaced since (a download moved in) is spared as it would have been when read.
Examined stillCorrupted(const Listed& entry, fs::file_time_type startedAt, fs::file_time_type listedAt) {
  Examined out;
  try {
    bool vanished = false;
    out.verdict = changedSinceStart(entry, startedAt, listedAt, vanished) ? Verdict::spare : Verdict::corrupted;
  } catch (...) {
    out.error = std::current_exception();
  }
  return out;
}

std::exception_ptr removeCorrupted(const fs::path& root, const fs::path& file) {
  try {
    fs::remove(file);
    // Only a digest names an unpack folder: "..", "" or a path must never reach a folder.
    const std::string expected = expectedChecksum(file.filename().string());
    if (!isHexDigest(expected)) return {};
    const fs::path unpacked = root / expected;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(unpacked, ec))) fs::remove_all(unpacked);
  } catch (...) {
    return std::current_exception();
  }
  return {};
}

}  // namespace
}  // namespace file_cleanup

QCoro::Task<IntegrityCheckReport> checkDependencyFolder(QString depsFolder, QDateTime startedAt) {
  IntegrityCheckReport report;
  // Named futures: g++ 12 may destroy a temporary inside a co_await expression twice.
  QFuture<file_cleanup::Listing> listingWork = QtConcurrent::run(file_cleanup::listFolder, depsFolder, startedAt);
  file_cleanup::Listing listed = co_await listingWork;
  if (listed.error) std::rethrow_exception(listed.error);
  if (!listed.exists) co_return IntegrityCheckReport(report);
  // Shared with the workers, which may outlive this frame.
  const auto listing = std::make_shared<const file_cleanup::Listing>(std::move(listed));
  const fs::path root = fs::path(depsFolder.toStdString());
  // Batches under way, in listing order, the next one from `launchFirst`; each runs on its own
  // worker and is awaited in turn, whichever ends first.
  struct Trip {
    std::size_t first;
    QFuture<std::vector<file_cleanup::Examined>> verdicts;
  };
  std::deque<Trip> underWay;
  std::size_t launchFirst = 0;
  // The verdicts of the last batch awaited, on the entries from `batchFirst` on.
  std::vector<file_cleanup::Examined> batch;
  std::size_t batchFirst = 0;
  for (std::size_t i = 0; i < listing->entries.size(); ++i) {
    const file_cleanup::Listed& entry = listing->entries[i];
    if (fs::is_directory(entry.status)) continue;
    const std::string name = entry.path.filename().string();
    if (!fs::is_regular_file(entry.status)) {
      report.skipped.push_back(name);
      file_cleanup::log().fine(name + " left alone by the integrity check");
      continue;
    }
    if (i >= batchFirst + batch.size()) {
      const auto refill = [&] {
        while (underWay.size() < file_cleanup::kWorkers && launchFirst < listing->entries.size()) {
          const std::size_t end = file_cleanup::batchEnd(*listing, launchFirst);
          underWay.push_back({launchFirst, QtConcurrent::run(file_cleanup::examineBatch, listing, launchFirst, end)});
          launchFirst = end;
        }
      };
      refill();
      QFuture<std::vector<file_cleanup::Examined>> examining = underWay.front().verdicts;
      batchFirst = underWay.front().first;
      underWay.pop_front();
      batch = co_await examining;
      // The worker just freed starts on the next batch while this one's verdicts are carried out.
      refill();
    }
    file_cleanup::Examined examined = batch[i - batchFirst];
    if (examined.error) std::rethrow_exception(examined.error);
    if (examined.verdict == file_cleanup::Verdict::keep) continue;
    if (examined.verdict == file_cleanup::Verdict::corrupted) {
      QFuture<file_cleanup::Examined> rechecking =
          QtConcurrent::run(file_cleanup::stillCorrupted, entry, listing->startedAt, listing->listedAt);
      examined = co_await rechecking;
      if (examined.error) std::rethrow_exception(examined.error);
    }
    if (examined.verdict == file_cleanup::Verdict::spare) {
      report.skipped.push_back(name);
      file_cleanup::log().fine(name + " left alone by the integrity check");
      continue;
    }
    // Logged first, so that a deletion that fails or never ends still leaves its line.
    file_cleanup::log().warning(name + " corrupted, deleting...");
    QFuture<std::exception_ptr> removing = QtConcurrent::run(file_cleanup::removeCorrupted, root, entry.path);
    const std::exception_ptr removeError = co_await removing;
    if (removeError) std::rethrow_exception(removeError);
    report.deleted.push_back(name);
  }
  co_return IntegrityCheckReport(report);
}

QCoro::Task<> depsIntegrityCheck(state::Container& container) {
  const QString deps = container.read(depsPathProvider);
  co_await checkDependencyFolder(deps, QDateTime::currentDateTimeUtc());
}

QCoro::Task<> removeWorkLeftoversIn(QString folder, bool below) {
  QFuture<int> sweeping = QtConcurrent::run(below ? &removeWorkLeftoversBelow : &removeWorkLeftovers, folder);
  const int removed = co_await sweeping;
  if (removed > 0) {
    file_cleanup::log().info(redactForLog("removed " + std::to_string(removed) + " unfinished unpacking folders in " +
                                          folder.toStdString()));
  }
}

QCoro::Task<> removeListedTemporariesIn(QString listFolder) {
  QFuture<int> sweeping = QtConcurrent::run(removeListedTemporaries, listFolder);
  const int removed = co_await sweeping;
  if (removed > 0) file_cleanup::log().info("removed " + std::to_string(removed) + " temporaries a killed run left");
}

bool FileCleanupController::build() {
  launch(depsIntegrityCheck(ref().container()), "deps integrity check");
  launch(removeListedTemporariesIn(ref().read(temporaryListDirectoryProvider)), "listed temporaries sweep");
  launch(removeWorkLeftoversIn(ref().read(depsPathProvider), false), "deps work folder sweep");
  // The scenes folder is known once the settings are; each folder the run uses is swept once.
  ref().listen(sceneLocationControllerProvider, [this](const SceneLocationState&, const SceneLocationState& next) {
    if (next.kind != SceneLocationState::Kind::uninitialized) sweepScenes(next.defaultSceneLocationPath);
  });
  const SceneLocationState& location = ref().read(sceneLocationControllerProvider);
  if (location.kind != SceneLocationState::Kind::uninitialized) sweepScenes(location.defaultSceneLocationPath);
  return false;
}

void FileCleanupController::sweepScenes(const std::string& root) {
  if (root.empty() || !sweptScenes_.insert(root).second) return;
  launch(removeWorkLeftoversIn(QString::fromStdString(root), true), "scenes work folder sweep");
}

const state::NotifierProvider<FileCleanupController> fileCleanupControllerProvider("fileCleanupControllerProvider",
                                                                                   state::Lifetime::KeepAlive);

}  // namespace vorlane
