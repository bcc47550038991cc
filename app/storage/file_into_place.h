#pragma once

// A finished file moved into place. Every writer of a file that others read by its name goes
// through here: the bytes are written under a unique hidden temporary name beside the target,
// flushed to disk, then renamed over the target, so the name only ever holds a whole file and a
// failure at any step leaves the target as it was and no temporary behind. A move is a rename
// when source and target share a file system, a copy through the same temporary otherwise.
// A writer killed midway leaves its temporary: the first file this process stages in that folder
// removes such leftovers (a temporary is locked while its writer lives, so another run's stays).
//
// Blocking: callers run it on a worker where the files may be large.

#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/storage/unique_fd.h"
#include "app/utils/path_helpers.h"

namespace vorlane {

// A file written under a unique hidden temporary name in a folder, waiting to be renamed into
// place; removed when dropped unplaced.
//
// A temporary in a folder that is not the program's own (a user's export folder) may be listed,
// for as long as it lives, in a list folder of the program's state (`listFolder`, which must
// exist), one small entry each: a killed run leaves the entry, and removeListedTemporaries at the
// next start takes the temporary it names, rather than leave it until the next file staged in
// that very folder.
class StagedFile {
 public:
  // `fill(fd)` writes the content to the open temporary file.
  using Fill = std::function<void(int fd)>;

  // A temporary beside `target`, filled and flushed, listed in `listFolder` unless empty. Raises
  // FileSystemError (the target's folder missing among the causes); a list that cannot take the
  // entry leaves the temporary unlisted.
  StagedFile(const QString& target, const Fill& fill, const QString& listFolder = {});
  // A temporary in the folder open as `folderFd`, filled and flushed; `what` names the file in
  // errors. The descriptor is duplicated: the caller's may close. Raises FileSystemError.
  StagedFile(int folderFd, const std::string& what, const Fill& fill);
  // A copy of `source` beside `target`. Raises FileSystemError.
  static StagedFile copyOf(const QString& source, const QString& target, const QString& listFolder = {});
  ~StagedFile();
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Renames the file over the target it was made beside. Raises FileSystemError; the temporary
  // is gone either way.
  void place();

  enum class Existing { replace, keep };
  // Renames the file to `name` in the folder open as `dirFd` (on the same file system). With
  // `keep`, a name already taken is left as it is and the answer is false. Raises
  // FileSystemError; the temporary is gone either way.
  bool placeAt(int dirFd, const std::string& name, Existing existing);

 private:
  void discard();

  int folder_ = -1;
  std::string temp_;
  // The temporary's entry in its list, removed once the temporary is gone.
  QString listEntry_;
  // The temporary, open and locked until it is placed or removed.
  UniqueFd held_;
  std::string what_;
  QString target_;
};

// Many files placed together, flushed to disk at once rather than one flush each: every temporary
// is written and closed as it is added, and `place` flushes the file systems they are on, renames
// each into place, then flushes again for the names (on kernels whose whole-file-system flush
// does not report write errors, each file and folder is flushed by itself). The same guarantees as StagedFile: a name
// holds its old file or the whole new one, and no temporary outlives the batch. Open descriptors are one per folder
// involved, not one per file.
class StagedBatch {
 public:
  using Fill = StagedFile::Fill;
  using Existing = StagedFile::Existing;

  StagedBatch() = default;
  // Drops the temporaries not placed.
  ~StagedBatch();
  StagedBatch(const StagedBatch&) = delete;
  StagedBatch& operator=(const StagedBatch&) = delete;

  // Writes a temporary in the folder open as `folderFd`, to go to `name` in the folder open as
  // `dirFd` (the same file system); `what` names the file in errors. Descriptors are duplicated.
  // Raises FileSystemError, the batch staying as it was.
  void add(int folderFd, const std::string& what, const Fill& fill, int dirFd, const std::string& name,
           Existing existing);

  std::size_t size() const { return files_.size(); }
  // The folders the batch holds open.
  std::size_t folders() const { return folders_.size(); }

  // Flushes, renames and empties the batch. Answers, in the order added, whether each file was
  // placed (false: `keep` met a taken name). Raises FileSystemError: the files placed before the
  // failure are whole, the other temporaries are gone.
  std::vector<bool> place();

 private:
  struct Staged {
    std::size_t from;  // index in folders_ of the temporary's folder
    std::string temp;
    std::size_t to;  // index in folders_ of the target's folder
    std::string name;
    std::string what;
    Existing existing;
  };
  std::size_t folderIndex(int fd, const std::string& what);
  // Flushes each file system the batch's folders are on; false with errno set on failure.
  bool syncFileSystems() const;
  void discard();

  struct Folder {
    int fd;
    std::uint64_t dev;
    std::uint64_t ino;
  };
  std::vector<Folder> folders_;
  std::vector<Staged> files_;
};

// Copies what is left to read of `in` to `out`; `source` and `what` name them in errors. Raises
// FileSystemError.
void copyFileContent(int in, int out, const std::string& source, const std::string& what);

// `bytes` as the whole of `target`, replacing what is there. Raises FileSystemError.
void writeIntoPlace(const QString& target, QByteArrayView bytes);
// The same with `mode`, whatever the umask.
void writeIntoPlaceAs(const QString& target, QByteArrayView bytes, mode_t mode);

// A copy of `source` at `target`, replacing what is there; its temporary listed in `listFolder`
// unless empty. Raises FileSystemError.
void copyIntoPlace(const QString& source, const QString& target, const QString& listFolder = {});

// Removes the temporaries the entries of `listFolder` name, each only if it is still the one
// listed (the same file in the same folder, a regular file of this user's with a temporary's
// name, that no writer holds; links are never followed), and their entries. A temporary still
// held keeps its entry. The number of temporaries removed; never raises.
int removeListedTemporaries(const QString& listFolder);

// `source` moved to `target`, replacing what is there: flushed and renamed on one file system,
// else copied into place and removed. Raises FileSystemError; on failure `source` stays.
void moveIntoPlace(const QString& source, const QString& target);

// The finished folder `source` moved to `target`, which must not exist: a folder is never
// replaced, not even an empty one. On one file system one rename; across file systems a copy into
// a hidden work folder beside the target, flushed and renamed into place, then `source` removed.
// The target's name holds nothing or the whole folder. Raises FileSystemError, with the errno; on
// failure `source` and whatever is at `target` stay as they were and nothing is left beside them
// (but for a source that could not be removed after its copy was placed, which the error says).
void moveFolderIntoPlace(const QString& source, const QString& target);

}  // namespace vorlane
