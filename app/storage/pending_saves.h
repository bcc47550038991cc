#pragma once

// The saves whose version update is in flight. Before a save asks the service for its version,
// its delta and the archive of its new content leave the temporary folder (which every start
// empties) for a folder of their own beside the dependencies, with a record of the version they
// make. Whatever becomes of the answer (it comes, it is lost, the program is killed while the
// service answers), the next test of that version's files finds them: a version that holds the
// save's content takes them into the dependencies folder; one that moved past it drops them.
//
// Blocking: the callers run it on a worker.

#include <QString>

#include <cstdint>
#include <string>

#include "app/data_models/composables/composable_version.h"

namespace vorlane {

struct PendingSave {
  std::int64_t versionId = 0;
  // The content the save was made on; the service's answer makes the next one.
  std::int64_t baseContentVersion = 0;
  std::string deltaChecksum;  // Base64 MD5, as the version's file list names it
  std::string finalChecksum;  // of the new content's archive
};

class PendingSaves {
 public:
  PendingSaves() = delete;

  // The folder beside `depsFolder` (which ends in "/") that holds them.
  static QString folderOf(const QString& depsFolder);

  // Moves `delta` and `archive` into the pending folder under the save's record, replacing an
  // older save of the version; where they are now. Raises FileSystemError and then moves nothing.
  struct Kept {
    QString delta;
    QString archive;
  };
  static Kept keep(const QString& depsFolder, const PendingSave& save, const QString& delta, const QString& archive);

  // Takes the pending save of `version` into the dependencies folder when the version holds its
  // content (the next content version, naming its delta), drops it when the version moved past
  // it, and leaves it while the version is still the one it was made on. Whether it was taken.
  // Never raises: a file that cannot be moved stays pending, and the version is not downloaded.
  static bool settle(const QString& depsFolder, const ComposableVersion& version);

  // Drops the pending save of the version: the service refused it.
  static void forget(const QString& depsFolder, std::int64_t versionId);
};

}  // namespace vorlane
