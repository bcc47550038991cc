#pragma once

// The disk work of a take download, blocking: callers run it on a worker.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace vorlane {

// The most an archive of `archiveBytes` may unpack to: depth frames compress a few times at most,
// so anything far beyond that is a damaged or hostile archive, not a take.
std::int64_t takeUnpackCap(std::int64_t archiveBytes);

// Unpacks the zip at paths[0] into the folder paths[1]: regular files and folders only, never
// outside the folder, within takeUnpackCap. It unpacks into a hidden folder beside the target and
// renames that into place (replacing an older folder), so the target is either absent or whole.
// Raises ArchiveError or FileSystemError; nothing of a failed run stays.
void _extractZipRoutine(const QStringList& paths);

struct TakeFileMove {
  std::string from;
  std::string to;
};

// Moves verified files into the dependency folder: each under a hidden name inside it first (a
// copy when the folders lie on different disks), then renamed over its final name. On a failure
// the files not yet moved are deleted, and the error's text is returned; empty when all moved.
std::string moveTakeFilesIntoDeps(std::vector<TakeFileMove> moves, std::string depsFolder);

}  // namespace vorlane
