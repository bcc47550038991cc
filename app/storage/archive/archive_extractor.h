#pragma once

// Unpacks tar and zip archives into a folder without ever writing outside it. Entries stream
// straight into their files, so memory stays flat whatever the archive's size. Blocking: callers
// run it on a worker.
//
// What is written: regular files only, at their normalised relative path, with the modes of what a
// scene folder holds (private_files.h).
// What is skipped: absolute names, names that climb out of the folder, directories (created only
// as parents of files, unless the limits ask for folders), symbolic and hard links with whatever
// the archive holds below their names, devices, fifos, and any entry whose parent inside the
// folder is a link or not a folder. A file already present is left as it is. A new
// file is written under a temporary name and renamed into place when complete, so no file ever
// lies half-written under its real name; files go into place in batches, flushed together.

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlane {

// The archive could not be read (missing, damaged, not a tar or zip).
class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The archive was refused because its files would not fit in the free space of the folder's disk.
class ArchiveNoSpaceError : public ArchiveError {
 public:
  using ArchiveError::ArchiveError;
};

struct ArchiveExtraction {
  struct Skipped {
    std::string name;
    std::string reason;
  };
  std::int64_t filesWritten = 0;
  std::int64_t filesKept = 0;
  std::int64_t bytesWritten = 0;
  // The first skipped entries, in archive order (at most kMaxListedSkips).
  std::vector<Skipped> skipped;
  std::int64_t skippedCount = 0;

  static constexpr std::size_t kMaxListedSkips = 64;
};

// What one extraction may do beyond the defaults.
struct ArchiveLimits {
  // Folder entries are created, empty ones too, not only as parents of files.
  bool createFolders = false;
  // The most content bytes the archive may unpack to; past it the extraction fails with
  // ArchiveError. Negative: no cap of its own.
  std::int64_t maxBytes = -1;

  // Every extraction also keeps within the free space of the folder's disk less this margin, and
  // within the ceiling, whatever maxBytes says. Sparse entries count at their full size: a file of
  // holes is still a file of that size to every later reader (a scene tar reads it whole).
  static constexpr std::int64_t kFreeSpaceMargin = std::int64_t{512} << 20;
  static constexpr std::int64_t kCeiling = std::int64_t{64} << 30;
};

class ArchiveExtractor {
 public:
  ArchiveExtractor() = delete;

  // Unpacks the archive into `folder`, which must exist. A failure to read the archive raises
  // ArchiveError; a failure to write raises FileSystemError. Either way, files completed before
  // stay and no temporary file is left behind. An archive whose entries announce more bytes than
  // the limits allow (files already there left out) is refused with ArchiveError, with
  // ArchiveNoSpaceError where the free space was the limit, before anything is written. Work folders that killed runs
  // left beside `folder` are removed first.
  static ArchiveExtraction extract(const QString& archivePath, const QString& folder);
  static ArchiveExtraction extract(const QString& archivePath, const QString& folder, const ArchiveLimits& limits);

  // Copies `source` to `relativePath` inside `folder` unless something is there already; parents
  // are created, links inside the folder are not followed, the copy goes through a temporary name.
  // False when kept (or the path is refused); raises FileSystemError on a read or write failure.
  static bool copyFileIfMissing(const QString& source, const QString& folder, const QString& relativePath);

  // The entry name as a relative path below the folder ("a/./b/../c" is "a/c"), or empty when it
  // is absolute, climbs out, or names the folder itself.
  static std::string normalisedEntryPath(const std::string& name);
};

}  // namespace vorlane
