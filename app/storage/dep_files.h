#pragma once

// Whether a version's and a take's files lie in the dependencies folder, and which scene folder
// (found by its "scene.yaml") holds a version or a composable: the disk side of the file lists of
// DepHelpers. Stateless; whatever touches the disk runs on a worker and never follows a link.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/data_models/common/file_download_request.h"
#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_version.h"
#include "app/data_models/composables/dep_helpers.h"
#include "app/data_models/takes/take.h"

namespace vorlane {

// Raised by the scene-folder operations while no default scene location is set.
class SceneLocationNotInitialized : public std::runtime_error {
 public:
  SceneLocationNotInitialized() : std::runtime_error("Scene location not initialized") {}
};

class DepFiles {
 public:
  // The folders the disk operations look in, taken from the application's state when they are called.
  struct Folders {
    // The dependencies folder, ending in "/".
    QString deps;
    // The scenes root; none while the scene location is uninitialized.
    std::optional<QString> scenesRoot;
  };

  // Manifests larger than this are skipped as damaged, unread.
  static constexpr std::int64_t kMaxManifestBytes = 64 * 1024;

  DepFiles() = delete;

  static QCoro::Task<bool> depExists(FileDownloadRequest request, QString depsFolder);

  // Whether the version's files (when a version is given) and the take's are all in `depsFolder`,
  // with every zip unpacked; false for placeholder and unknown takes. On a worker.
  static QCoro::Task<bool> takeIsDownloaded(Take take, std::optional<ComposableVersion> version, QString depsFolder);
  // One take of takesAreDownloaded, with its version (none: the take's own files only).
  struct TakeOfVersion {
    std::shared_ptr<const Take> take;
    std::shared_ptr<const ComposableVersion> version;
  };
  // One take's answer of takesOnDisk, with the log line of takeIsDownloaded when a file of the
  // take's own is missing.
  struct TakeOnDisk {
    bool present = false;
    std::string missingLine;
  };
  // takeIsDownloaded of many takes, testing each version's files once: the same answers, in the
  // order given. A plain function for the caller's worker job, which logs each missing line.
  static std::vector<TakeOnDisk> takesOnDisk(const std::vector<TakeOfVersion>& takes, const QString& depsFolder);
  // Logs the missing lines of takesOnDisk's answers, back on the caller's thread.
  static void logTakesOnDisk(const std::vector<TakeOnDisk>& answers);

  // Whether the files exist, tested in list order up to the first missing one; an empty list is
  // false. On a worker.
  static QCoro::Task<bool> allDepsExist(std::vector<FileDownloadRequest> deps, QString depsFolder);
  static QCoro::Task<bool> composableVersionIsDownloaded(ComposableVersion version, Folders folders);
  // The presence test of a still or video take, given its lists: the version's files (`cvDeps`)
  // and then the take's own must exist, and every zip its unpack folder. The first missing file
  // of the take is logged as "<takeKind> take dep not found: <checksum><extension>".
  static QCoro::Task<bool> takeFilesPresent(std::vector<FileDownloadRequest> cvDeps,
                                            std::vector<FileDownloadRequest> takeDeps, std::string takeKind,
                                            QString depsFolder);
  // False, not a failure, while there is no scenes root.
  static QCoro::Task<bool> composableVersionIsExtracted(ComposableVersion version, Folders folders);

  // The folder of the first manifest (in path order) naming the uid, or none. Damaged manifests
  // are logged and skipped.
  static QCoro::Task<std::optional<QString>> getBlendSceneFolderByVersionUid(Folders folders, std::string versionUid);
  static QCoro::Task<std::optional<QString>> getBlendSceneFolderByComposableUid(std::string composableUid,
                                                                                Folders folders);
  static QCoro::Task<int> getBlendSceneFolderMatchCountByVersionUid(Folders folders, std::string versionUid);

  // The path of a new scene folder for the composable; neither created nor tested.
  static QString newBlenderSceneFolder(const Composable& composable, const Folders& folders);

  // Every "scene.yaml" below the root (not in the root itself), regular files only, in path order.
  // Blocking: the lookups call it on a worker.
  static std::vector<QString> listManifests(const QString& scenesRoot);

 private:
  static QCoro::Task<std::optional<QString>> _getBlendSceneFolder(Folders folders,
                                                                  std::optional<std::string> composableUid,
                                                                  std::optional<std::string> versionUid);
  static QCoro::Task<int> _getBlendSceneFolderMatchCount(Folders folders, std::string versionUid);
};

}  // namespace vorlane
