/*
 * Answers whether the files of takes and composable versions are on disk, and finds the unpacked
 * scene folder that belongs to a uid. Downloads are tested at paths that `DepHelpers` computes
 * under the deps folder; scenes are found by listing the manifests below the scenes root and
 * reading them. The coroutines prepare the paths, hand the blocking file work to worker threads
 * and write the log once they resume. They take their arguments by value, because a reference
 * could dangle while they are suspended. `takesOnDisk` is the synchronous counterpart and does its
 * file tests on the calling thread.
 */
#include "app/storage/dep_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/data_models/common/scene_file.h"
#include "app/storage/pending_saves.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"
#include "app/utils/yaml_map_converter.h"

namespace vorlane {

namespace {

Logger& depHelpersLog() { return Logger::get("DepHelpers"); }

constexpr char kManifestName[] = "scene.yaml";

// Workers get plain functions and run's own copies of the arguments: lambdas capturing inside
// these coroutines were destroyed twice by the compiler in use (GCC 12).
bool isPlainFile(const QString& path) { return QFileInfo(path).isFile(); }

// Index of the first path that is not a file, or the count when all are.
std::size_t firstMissingFile(const std::vector<QString>& paths) {
  // Stops at the first gap, so later paths go untested. An empty list returns 0, which equals its
  // size and so reads as "all present"; callers that want the opposite test for an empty list
  // first.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!QFileInfo(paths[i]).isFile()) return i;
  }
  return paths.size();
}

// Whether a version's files are all there; a save whose answer never came may hold them.
bool versionFilesPresent(const std::vector<QString>& paths, const ComposableVersion& version, const QString& deps) {
  // The plain test comes first, so `settle` is called only when a file is missing. The paths are
  // tested again afterwards, since the first result is out of date by then.
  if (firstMissingFile(paths) == paths.size()) return true;
  return PendingSaves::settle(deps, version) && firstMissingFile(paths) == paths.size();
}

// The first missing file of the take (or -1) and whether a zip lacks its unpack folder.
struct TakePresence {
  // An index into the list of files given to `checkTakeFiles`, not into the unpack folders.
  long missingFile = -1;
  bool missingUnpacked = false;
};

TakePresence checkTakeFiles(const std::vector<QString>& files, const std::vector<QString>& unpackFolders) {
  const std::size_t missing = firstMissingFile(files);
  // Files are tested before folders, so at most one of the two fields is set: a missing zip is
  // reported as a missing file, and its folder is not looked at.
  if (missing < files.size()) return {static_cast<long>(missing), false};
  for (const QString& folder : unpackFolders) {
    if (!QFileInfo(folder).isDir()) return {-1, true};
  }
  return {};
}

std::string missingTakeDepLine(const std::string& takeKind, const FileDownloadRequest& dep) {
  return takeKind + " take dep not found: " + dep.checksum + std::string(getExtension(dep.fileType));
}

// Holds either a manifest and an empty `error`, or no manifest and the reason it could not be
// read.
struct ManifestReading {
  std::optional<SceneFile> manifest;
  std::string error;
};

// Reads one manifest; a file over the size cap, or anything but a flat map of texts, is damaged.
ManifestReading readManifestChecked(const QString& path) {
  try {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      return {std::nullopt, "cannot open: " + file.errorString().toStdString()};
    }
    // Read one byte past the cap, so that a file grown since the listing is caught too.
    const QByteArray bytes = file.read(DepFiles::kMaxManifestBytes + 1);
    // A file of exactly the cap passes; one byte more fills the extra byte of the read and is
    // refused before the parser sees it.
    if (bytes.size() > DepFiles::kMaxManifestBytes) {
      return {std::nullopt, "manifest larger than " + std::to_string(DepFiles::kMaxManifestBytes) + " bytes"};
    }
    const YamlNode node = YamlMapConverter::parse(bytes.toStdString());
    if (node.kind != YamlNode::Kind::Map) return {std::nullopt, "manifest is not a map"};
    // `items` holds keys and values alike, so this one loop refuses a nested map or list on either
    // side.
    for (const YamlNode& keyOrValue : node.items) {
      if (keyOrValue.kind != YamlNode::Kind::Scalar) return {std::nullopt, "manifest is not a flat map of texts"};
    }
    return {SceneFile::fromJson(YamlMapConverter::toMap(node)), {}};
  } catch (const std::exception& e) {
    return {std::nullopt, e.what()};
  }
}

struct ManifestMatch {
  std::optional<QString> path;
  std::vector<std::pair<QString, std::string>> damaged;
};

// Returns the first manifest in list order that matches either uid; a uid that is not given is not
// compared. Reading stops at the match, so `damaged` names only the bad files met before it.
ManifestMatch findManifest(const std::vector<QString>& manifests, const std::optional<std::string>& composableUid,
                           const std::optional<std::string>& versionUid) {
  ManifestMatch result;
  for (const QString& path : manifests) {
    ManifestReading reading = readManifestChecked(path);
    if (!reading.manifest) {
      result.damaged.emplace_back(path, std::move(reading.error));
      continue;
    }
    if ((versionUid && reading.manifest->versionUid == *versionUid) ||
        (composableUid && reading.manifest->composableUid == *composableUid)) {
      result.path = path;
      break;
    }
  }
  return result;
}

struct ManifestCount {
  int count = 0;
  std::vector<std::pair<QString, std::string>> damaged;
};

// Unlike `findManifest`, this reads every manifest, because duplicates are what it counts. An
// empty `versionUid` gives 0 even if some manifests carry an empty one, but damaged files are
// still gathered.
ManifestCount countManifests(const std::vector<QString>& manifests, const std::string& versionUid) {
  ManifestCount result;
  for (const QString& path : manifests) {
    ManifestReading reading = readManifestChecked(path);
    if (!reading.manifest) {
      result.damaged.emplace_back(path, std::move(reading.error));
    } else if (!versionUid.empty() && reading.manifest->versionUid == versionUid) {
      ++result.count;
    }
  }
  return result;
}

void logDamaged(const std::vector<std::pair<QString, std::string>>& damaged) {
  for (const auto& [path, error] : damaged) {
    depHelpersLog().warning("error parsing " + path.toStdString() + " \n" + error);
  }
}

// Returns a reference into `folders`, valid only as long as that object lives. In a coroutine the
// exception reaches the caller when the task is awaited.
const QString& requireScenesRoot(const DepFiles::Folders& folders) {
  if (!folders.scenesRoot) throw SceneLocationNotInitialized();
  return *folders.scenesRoot;
}

enum class ExtractedCheck { ok, missingSceneFiles, missingMesh, missingHdri };

ExtractedCheck checkExtracted(const QString& folder, const std::optional<QString>& mesh,
                              const std::optional<QString>& hdri) {
  // The scene file and the manifest are required of every version; mesh and HDRI are tested only
  // when the version names them. The first failure decides the answer, so a folder lacking both
  // mesh and HDRI reports the mesh.
  if (!QFileInfo(sceneBlendLocator(folder)).isFile() || !QFileInfo(sceneManifestLocator(folder)).isFile()) {
    return ExtractedCheck::missingSceneFiles;
  }
  if (mesh && !QFileInfo(*mesh).isFile()) return ExtractedCheck::missingMesh;
  if (hdri && !QFileInfo(*hdri).isFile()) return ExtractedCheck::missingHdri;
  return ExtractedCheck::ok;
}

}  // namespace

QCoro::Task<bool> DepFiles::depExists(FileDownloadRequest request, QString depsFolder) {
  const QString path = DepHelpers::depPath(request, depsFolder);
  co_return co_await QtConcurrent::run(isPlainFile, path);
}

QCoro::Task<bool> DepFiles::allDepsExist(std::vector<FileDownloadRequest> deps, QString depsFolder) {
  // Without this test an empty list would count as complete, as `firstMissingFile` returns 0 and
  // the size is 0 too.
  if (deps.empty()) co_return false;
  std::vector<QString> paths;
  paths.reserve(deps.size());
  for (const FileDownloadRequest& dep : deps) paths.push_back(DepHelpers::depPath(dep, depsFolder));
  const std::size_t missing = co_await QtConcurrent::run(firstMissingFile, paths);
  co_return missing == paths.size();
}

// Tests the version's files first, then those of the take, each in its own worker call, so a
// missing version file saves the second trip. Empty lists pass: a take without deps counts as
// present.
QCoro::Task<bool> DepFiles::takeFilesPresent(std::vector<FileDownloadRequest> cvDeps,
                                             std::vector<FileDownloadRequest> takeDeps, std::string takeKind,
                                             QString depsFolder) {
  std::vector<QString> cvFiles;
  for (const FileDownloadRequest& dep : cvDeps) cvFiles.push_back(DepHelpers::depPath(dep, depsFolder));
  const std::size_t cvMissing = co_await QtConcurrent::run(firstMissingFile, cvFiles);
  if (cvMissing < cvFiles.size()) co_return false;

  std::vector<QString> files, unpackFolders;
  // Each dep adds exactly one entry to `files`, which keeps its index equal to that in `takeDeps`;
  // the log line below relies on this. `unpackFolders` grows only for zips, so its indexes do not
  // correspond.
  for (const FileDownloadRequest& dep : takeDeps) {
    files.push_back(DepHelpers::depPath(dep, depsFolder));
    if (dep.fileType == FileDownloadType::zip()) {
      unpackFolders.push_back(DepHelpers::getExtractedDepPath(QString::fromStdString(dep.checksum), depsFolder));
    }
  }
  const TakePresence presence = co_await QtConcurrent::run(checkTakeFiles, files, unpackFolders);
  if (presence.missingFile >= 0) {
    const FileDownloadRequest& dep = takeDeps[static_cast<std::size_t>(presence.missingFile)];
    depHelpersLog().finer(missingTakeDepLine(takeKind, dep));
    co_return false;
  }
  co_return !presence.missingUnpacked;
}

// Does the tests of `takeFilesPresent` for many takes at once. `out` runs parallel to `takes`, and
// a skipped take keeps its default entry. Nothing is logged here: missing files are returned as
// text for `logTakesOnDisk`. Each `take` pointer must be non-null, while `version` may be null.
std::vector<DepFiles::TakeOnDisk> DepFiles::takesOnDisk(const std::vector<TakeOfVersion>& takes,
                                                        const QString& depsFolder) {
  // Remembers the answer per version object, by address. Ten takes sharing one version with three
  // files cost at most three file tests instead of thirty; equal copies at different addresses are
  // tested separately.
  std::map<const ComposableVersion*, bool> versionsPresent;
  std::vector<TakeOnDisk> out(takes.size());
  for (std::size_t i = 0; i < takes.size(); ++i) {
    const Take& take = *takes[i].take;
    if (!take.isStill() && !take.isVideo()) continue;
    const ComposableVersion* version = takes[i].version.get();
    auto versionPresent = versionsPresent.find(version);
    if (versionPresent == versionsPresent.end()) {
      std::vector<QString> cvFiles;
      if (version) {
        for (const FileDownloadRequest& dep : DepHelpers::getTakeCvDeps(*version))
          cvFiles.push_back(DepHelpers::depPath(dep, depsFolder));
      }
      // A null version leaves `cvFiles` empty, so 0 == 0 marks it present and the take is judged
      // by its own files alone.
      versionPresent = versionsPresent.emplace(version, firstMissingFile(cvFiles) == cvFiles.size()).first;
    }
    // A missing version file skips the take without a `missingLine`; only the take's own missing
    // files produce one.
    if (!versionPresent->second) continue;
    const std::vector<FileDownloadRequest> takeDeps = DepHelpers::getTakeDeps(take, depsFolder);
    std::vector<QString> files, unpackFolders;
    for (const FileDownloadRequest& dep : takeDeps) {
      files.push_back(DepHelpers::depPath(dep, depsFolder));
      if (dep.fileType == FileDownloadType::zip()) {
        unpackFolders.push_back(DepHelpers::getExtractedDepPath(QString::fromStdString(dep.checksum), depsFolder));
      }
    }
    const TakePresence presence = checkTakeFiles(files, unpackFolders);
    if (presence.missingFile >= 0) {
      out[i].missingLine = missingTakeDepLine(take.isStill() ? "still" : "video",
                                              takeDeps[static_cast<std::size_t>(presence.missingFile)]);
    } else {
      // All files are there at this point, so only a zip without its unpack folder can still make
      // the take absent.
      out[i].present = !presence.missingUnpacked;
    }
  }
  return out;
}

void DepFiles::logTakesOnDisk(const std::vector<TakeOnDisk>& answers) {
  for (const TakeOnDisk& answer : answers) {
    // An empty line means that no missing file of the take itself was found; it does not mean the
    // take is present.
    if (!answer.missingLine.empty()) depHelpersLog().finer(answer.missingLine);
  }
}

QCoro::Task<bool> DepFiles::takeIsDownloaded(Take take, std::optional<ComposableVersion> version, QString depsFolder) {
  // Takes of any other kind are never reported as downloaded. For stills and videos a missing
  // `version` is accepted and simply adds no files to test.
  if (!take.isStill() && !take.isVideo()) co_return false;
  std::vector<FileDownloadRequest> cvDeps =
      version ? DepHelpers::getTakeCvDeps(*version) : std::vector<FileDownloadRequest>{};
  std::vector<FileDownloadRequest> takeDeps = DepHelpers::getTakeDeps(take, depsFolder);
  std::string kind = take.isStill() ? "still" : "video";
  co_return co_await takeFilesPresent(std::move(cvDeps), std::move(takeDeps), std::move(kind), std::move(depsFolder));
}

QCoro::Task<bool> DepFiles::composableVersionIsDownloaded(ComposableVersion version, Folders folders) {
  const std::vector<FileDownloadRequest> deps = DepHelpers::getComposableDeps(version);
  // A version without deps counts as not downloaded, whereas the file test alone would accept the
  // empty list.
  if (deps.empty()) co_return false;
  std::vector<QString> paths;
  paths.reserve(deps.size());
  for (const FileDownloadRequest& dep : deps) paths.push_back(DepHelpers::depPath(dep, folders.deps));
  // Named: g++ 12 may destroy a temporary inside a co_await expression twice.
  QFuture<bool> testing = QtConcurrent::run(versionFilesPresent, std::move(paths), std::move(version), folders.deps);
  const bool present = co_await testing;
  co_return present;
}

QCoro::Task<bool> DepFiles::composableVersionIsExtracted(ComposableVersion version, Folders folders) {
  // Without a scenes root no folder can hold the version: an answer, not a failure, so that a
  // version still loads before the scene location is known.
  if (!folders.scenesRoot) {
    depHelpersLog().finest("no scenes root for " + version.uid + ": not extracted");
    co_return false;
  }
  // The lookup throws when there is no scenes root, so the test above has to stay ahead of it.
  const std::optional<QString> folder = co_await getBlendSceneFolderByVersionUid(folders, version.uid);
  if (!folder) co_return false;
  // Both paths depend on the folder just found, and an empty one means there is nothing to test
  // for that part.
  const std::optional<QString> mesh = version.getBlendSceneEnvironmentMeshPath(*folder);
  const std::optional<QString> hdri = version.getBlendSceneHdriPath(*folder);
  const QString sceneFolder = *folder;
  const ExtractedCheck check = co_await QtConcurrent::run(checkExtracted, sceneFolder, mesh, hdri);
  switch (check) {
    case ExtractedCheck::ok:
      co_return true;
    case ExtractedCheck::missingSceneFiles:
      co_return false;
    case ExtractedCheck::missingMesh:
      // `mesh` can be dereferenced because `checkExtracted` gives this answer only when the path
      // is set; the same holds for `hdri` below.
      depHelpersLog().finest("environment scan not found @ " + mesh->toStdString());
      co_return false;
    case ExtractedCheck::missingHdri:
      depHelpersLog().finest("hdri not found @ " + hdri->toStdString());
      co_return false;
  }
  co_return false;
}

// Lists the manifests in folders below the root, sorted. Paths compare part by part, so
// `a/scene.yaml` comes before `a-b/scene.yaml`, though as plain text `-` sorts before `/`.
// `findManifest` takes the first match, so this order decides between duplicates.
std::vector<QString> DepFiles::listManifests(const QString& scenesRoot) {
  namespace fs = std::filesystem;
  std::vector<fs::path> found;
  const fs::path root(QFile::encodeName(scenesRoot).toStdString());
  std::error_code ec;
  // Symbolic links to folders are not entered (the iterator's default); links to files are left out.
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  const fs::recursive_directory_iterator end;
  // An error ends the walk without throwing, and whatever was found until then is still returned.
  // A root that cannot be opened gives an empty list.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    // `rfind` with position 0 can match only at the start of the name, so this tests for the
    // prefix. For a folder the whole subtree is skipped, which keeps manifests inside work entries
    // out of the results.
    if (entry.path().filename().string().rfind(kWorkEntryPrefix, 0) == 0) {
      it.disable_recursion_pending();
      continue;
    }
    // Depth 0 is the root's own content: `scene.yaml` directly in the root is ignored, while
    // `Lobby/scene.yaml` has depth 1 and is taken.
    if (it.depth() == 0 || entry.path().filename() != kManifestName) continue;
    std::error_code typeError;
    if (entry.is_symlink(typeError) || !entry.is_regular_file(typeError)) continue;
    found.push_back(entry.path());
  }
  // Path order, folder by folder, so that the same tree always gives the same winner.
  std::sort(found.begin(), found.end());
  std::vector<QString> manifests;
  manifests.reserve(found.size());
  for (const fs::path& p : found) manifests.push_back(QFile::decodeName(QByteArray::fromStdString(p.string())));
  return manifests;
}

QCoro::Task<std::optional<QString>> DepFiles::_getBlendSceneFolder(Folders folders,
                                                                   std::optional<std::string> composableUid,
                                                                   std::optional<std::string> versionUid) {
  // Copied rather than kept as a reference, and fetched before any work starts, so a missing root
  // fails at once.
  const QString root = requireScenesRoot(folders);
  QElapsedTimer timer;
  timer.start();
  const std::vector<QString> manifests = co_await QtConcurrent::run(&DepFiles::listManifests, root);
  const ManifestMatch match = co_await QtConcurrent::run(findManifest, manifests, composableUid, versionUid);
  // The worker only gathers the damaged files; they are logged here, before the result is
  // examined, so they are reported even when no folder matches.
  logDamaged(match.damaged);
  const std::string elapsed = std::to_string(timer.elapsed());
  const std::string listed = std::to_string(manifests.size());
  if (!match.path) {
    const std::string lookedFor = versionUid ? *versionUid : composableUid.value_or("");
    depHelpersLog().finest("no scene.yaml file found for " + lookedFor + " in " + listed + " files in " + elapsed +
                           "ms");
    co_return std::nullopt;
  }
  depHelpersLog().finest("found " + match.path->toStdString() + " in " + listed + " files in " + elapsed + "ms");
  // The answer is the folder that holds the manifest, not the manifest's own path.
  co_return QFileInfo(*match.path).path();
}

QCoro::Task<std::optional<QString>> DepFiles::getBlendSceneFolderByVersionUid(Folders folders, std::string versionUid) {
  co_return co_await _getBlendSceneFolder(std::move(folders), std::nullopt, std::move(versionUid));
}

QCoro::Task<std::optional<QString>> DepFiles::getBlendSceneFolderByComposableUid(std::string composableUid,
                                                                                 Folders folders) {
  co_return co_await _getBlendSceneFolder(std::move(folders), std::move(composableUid), std::nullopt);
}

// Counts the folders whose manifest carries this version uid, so a result above 1 means the scene
// lies there more than once. Each call lists and reads the whole tree again, as nothing is kept
// between calls.
QCoro::Task<int> DepFiles::_getBlendSceneFolderMatchCount(Folders folders, std::string versionUid) {
  const QString root = requireScenesRoot(folders);
  depHelpersLog().info("userScenesFolder: " + root.toStdString());
  QElapsedTimer timer;
  timer.start();
  const std::vector<QString> manifests = co_await QtConcurrent::run(&DepFiles::listManifests, root);
  depHelpersLog().info("found " + std::to_string(manifests.size()) + " scene.yaml files");
  const ManifestCount counted = co_await QtConcurrent::run(countManifests, manifests, versionUid);
  logDamaged(counted.damaged);
  depHelpersLog().finer("found " + std::to_string(counted.count) + " scene.yaml files in " +
                        std::to_string(manifests.size()) + " files in " + std::to_string(timer.elapsed()) + "ms");
  co_return counted.count;
}

QCoro::Task<int> DepFiles::getBlendSceneFolderMatchCountByVersionUid(Folders folders, std::string versionUid) {
  co_return co_await _getBlendSceneFolderMatchCount(std::move(folders), std::move(versionUid));
}

// Only builds the path: the folder is neither created nor tested for existence. Throws
// `SceneLocationNotInitialized` straight to the caller when there is no scenes root.
QString DepFiles::newBlenderSceneFolder(const Composable& composable, const Folders& folders) {
  const QString& root = requireScenesRoot(folders);
  return QDir(root).filePath(
      intialBlendSceneFolder(QString::fromStdString(composable.name), QString::fromStdString(composable.uid)));
}

}  // namespace vorlane
