/*
 * Turns a version's downloaded files into a scene folder the user can open. A run rebuilds the
 * final tar from a base archive and its chain of deltas, unpacks it, then adds the manifest and
 * the capture files. Control comes in through onDownloaded, extract or the automatic check, and
 * the version holder's published state shows where a run stands. Disk work goes to worker threads,
 * so after a wait the holder is looked at again before a state is published. A shared map of
 * failed extractions keeps the automatic check from repeating an unpacking that cannot succeed.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/data_models/common/scene_file.h"
#include "app/data_models/composables/dep_helpers.h"
#include "app/hdiff/hdiff_z_patch.h"
#include "app/rest/api_exception.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_download_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/dep_folders.h"
#include "app/state/composables/version_files_providers.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/settings/local_settings_controller.h"
#include "app/storage/archive/archive_extractor.h"
#include "app/storage/archive/work_folders.h"
#include "app/storage/dep_files.h"
#include "app/storage/file_into_place.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"
#include "app/utils/private_files.h"

namespace vorlane {

namespace version_files {
namespace {

Logger& log() { return Logger::get("composable_version_state_controller"); }

// Prefix of this version's log lines: id 42 gives "cv-42".
std::string name(std::int64_t id) { return "cv-" + std::to_string(id); }

// A scene-file step that failed with one of its own messages.
std::runtime_error stepFailure(const std::string& message) { return std::runtime_error(message); }

// The final checksum of a testing or ready Blender scene.
std::optional<std::string> blendFinalChecksum(const BlenderSceneType& blender) {
  // Only these two statuses are looked at for a final checksum; with any other one the result is
  // empty and extraction cannot begin.
  if (const auto* t = blender.blendSceneStatus.as<TestingBlendSceneStatus>()) return t->blendFinalChecksum;
  if (const auto* r = blender.blendSceneStatus.as<ReadyBlendSceneStatus>()) return r->blendFinalChecksum;
  return std::nullopt;
}

// Empty when the version is not a scene, the scene is not a Blender one, or its status carries no
// final checksum.
std::optional<std::string> finalChecksumOf(const ComposableVersion& version) {
  const auto* scene = version.composableType.as<SceneComposableType>();
  const auto* blender = scene ? scene->sceneType.as<BlenderSceneType>() : nullptr;
  return blender ? blendFinalChecksum(*blender) : std::nullopt;
}

// Equal text matches at once. Otherwise both sides are decoded and compared as hex, so two base64
// spellings of the same bytes still match.
bool sameChecksum(const std::string& a, const std::string& b) {
  if (a == b) return true;
  try {
    return base64ToHex(QString::fromStdString(a)) == base64ToHex(QString::fromStdString(b));
  } catch (const std::exception&) {
    // Text that cannot be decoded counts as a mismatch; the caller then reports it with both
    // checksums.
    return false;
  }
}

// "2024-05-01T12:34:56.789012" in local time.
QString localIsoTime(Instant now) {
  const QDateTime local = now.toQDateTime().toLocalTime();
  // The remainder takes the sign of the instant, so a time before the epoch gives a negative one:
  // -1 becomes 999999 after the correction below.
  std::int64_t micros = now.micros() % 1000000;
  if (micros < 0) micros += 1000000;
  // Exactly a dot, six digits and the terminating zero.
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(micros));
  return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QString::fromLatin1(fraction);
}

// Removes a work folder when the step ends, whichever way.
struct FolderCleanup {
  // Empty means there is nothing to remove. The destructor has to test for it, because a QDir made
  // from an empty path is the current directory.
  QString path;
  ~FolderCleanup() {
    if (!path.isEmpty()) QDir(path).removeRecursively();
  }
};

// Worker results carry their failure as text: the future would turn a std::exception into an
// anonymous one.
struct WorkerResult {
  // Set only by a successful extractOnWorker, so error has to be looked at before this is read.
  std::optional<ArchiveExtraction> extraction;
  // False without an error means the file was in the scene folder already.
  bool copied = false;
  std::optional<std::string> error;
};

// Runs on a worker thread. The unpacked size is capped in proportion to the archive, and a
// std::exception comes back as text in the result instead of leaving the thread.
WorkerResult extractOnWorker(QString archive, QString folder) {
  try {
    ArchiveLimits limits;
    limits.maxBytes = sceneUnpackCap(QFileInfo(archive).size());
    return {ArchiveExtractor::extract(archive, folder, limits), false, std::nullopt};
  } catch (const std::exception& e) {
    return {std::nullopt, false, std::string(e.what())};
  }
}

// Runs on a worker thread like extractOnWorker and reports in the same way; it never replaces a
// file that is there.
WorkerResult copyOnWorker(QString source, QString folder, QString relative) {
  try {
    return {std::nullopt, ArchiveExtractor::copyFileIfMissing(source, folder, relative), std::nullopt};
  } catch (const std::exception& e) {
    return {std::nullopt, false, std::string(e.what())};
  }
}

// False for a folder as well as for a missing path.
bool isFile(QString path) { return QFileInfo(path).isFile(); }

bool removeFile(QString path) { return QFile::remove(path); }

// Reached through the holder's handle; the subscription keeps the holder while a step runs.
struct Host {
  // May be used only after mounted() has said yes, since a wait can outlast the holder.
  ComposableVersionStateController* self;
  state::WorkGuard alive;
  state::Container* container;
  std::int64_t id;
  // Shared by every copy of this struct, so the holder stays subscribed until the last coroutine
  // that was given one has ended.
  std::shared_ptr<state::Subscription> keep;
  // The guard is tested first: once it has expired, self must not be touched.
  bool mounted() const { return !alive.expired() && self->mounted(); }
  // A holder that is gone reads as notSynced, so callers take their "not synced" path instead of
  // reading through a dead pointer.
  ComposableVersionState state() const { return mounted() ? self->state() : ComposableVersionState::notSynced(); }
  Instant now() const { return container->read(clockProvider)->now(); }
};

// Has to be called while the container is alive; the result is then passed by value into the
// coroutines, which may run on after the calling method has returned.
Host hostOf(state::Container& container, std::int64_t id) {
  ComposableVersionStateController& holder = container.notifier(composableVersionStateControllerProvider(id));
  auto keep = std::make_shared<state::Subscription>(container.keepHeld(composableVersionStateControllerProvider(id)));
  return Host{&holder, holder.guard(), &container, id, std::move(keep)};
}

// Copies one capture file into the scene folder unless it is there.
QCoro::Task<> copyCapture(std::string idName, std::string label, QString source, QString destination,
                          QString sceneFolder) {
  // A missing source ends the whole extraction with a message naming the capture, before anything
  // is copied.
  if (!co_await QtConcurrent::run(isFile, source)) {
    throw stepFailure(idName + " " + label + " deps path not found @ " + source.toStdString());
  }
  // The copy takes the folder and the path inside it separately. The destination was built from
  // the same folder, so this gives the part below it, also when that folder is a staged one.
  const QString relative = QDir(sceneFolder).relativeFilePath(destination);
  const WorkerResult copy = co_await QtConcurrent::run(copyOnWorker, source, sceneFolder, relative);
  if (copy.error) throw stepFailure(*copy.error);
  // Not a failure: when an existing folder is filled again, the captures from the earlier run are
  // kept.
  if (!copy.copied) {
    log().finest(idName + " " + label + " scene path already exists @ " + destination.toStdString() +
                 ", skipping extraction");
  }
}

// Both captures are optional and are copied one after the other; a failure in the first leaves the
// second untried.
QCoro::Task<> copyCaptures(std::string idName, ComposableVersion version, QString depsFolder, QString sceneFolder) {
  if (const ComposableEnvironmentScan* scan = version.environmentScan()) {
    log().info(idName + " extracting environment scan");
    co_await copyCapture(idName, "environment scan", scan->depsPath(depsFolder), scan->blendScenePath(sceneFolder),
                         sceneFolder);
    log().info(idName + " done extracting environment scan");
  }
  if (version.arSky) {
    const std::string sky = "arsk-" + version.arSky->uid;
    log().info(idName + " extracting ar sky " + sky);
    // A capture without an HDR image has nothing to copy and is no condition of being extracted.
    if (const ARSkyArtifact* hdr = version.hdrArtifact()) {
      co_await copyCapture(idName, "ar sky", hdr->depsPath(depsFolder), hdr->blendSceneFilePath(sceneFolder),
                           sceneFolder);
    } else {
      log().warning(idName + " ar sky artifact not found, no light capture");
    }
    log().info(idName + " done extracting ar sky " + sky);
  }
}

// Unpacks, writes the manifest and copies the captures into `folder`.
QCoro::Task<> fillSceneFolder(std::string idName, ComposableVersion version, Composable composable, QString folder,
                              QString finalPath, QString depsFolder) {
  // Comes first because the unpacking creates the folder that the manifest and the captures are
  // written into.
  co_await ComposableVersionStateController::_extractBlenderSceneFolder(folder, finalPath);
  SceneFile manifest;
  manifest.composableUid = composable.uid;
  manifest.versionUid = version.uid;
  writeIntoPlaceAs(sceneManifestLocator(folder), manifest.toYaml(), kSceneFileMode);
  co_await copyCaptures(idName, version, depsFolder, folder);
}

// Steps 3 to 12 of an extraction; the result is the synced state to end on.
QCoro::Task<cv_state::Synced> extractSteps(Host h, cv_state::Synced start) {
  // Copied out of the state so that version, paths and the final result all speak of the same
  // data, whatever the holder publishes during the waits.
  const ComposableVersion version = start.data;
  const std::string idName = name(h.id);
  const DepFiles::Folders folders = depFoldersOf(*h.container);
  if (!co_await DepFiles::composableVersionIsDownloaded(version, folders)) {
    throw stepFailure("composable version is not downloaded");
  }
  const auto* scene = version.composableType.as<SceneComposableType>();
  if (!scene) throw stepFailure("unhandled " + redactForLog(version.composableType.toString()));
  const auto* blender = scene->sceneType.as<BlenderSceneType>();
  if (!blender) throw stepFailure("unhandled " + redactForLog(scene->sceneType.toString()));
  // Identifies the content to be unpacked: it names the final archive, verifies it, and is the
  // value recorded for a failed attempt.
  const std::optional<std::string> finalChecksum = blendFinalChecksum(*blender);
  if (!finalChecksum) throw stepFailure("blend final checksum not found");
  (*h.container->read(failedExtractionsProvider))[h.id] = *finalChecksum;

  // Needed for the manifest's composable uid and for naming a new folder, so it is fetched before
  // the long work starts.
  const Composable composable =
      co_await h.container->notifier(composableStateControllerProvider(version.composableId)).getData();
  const QString finalPath = ComposableVersionStateController::getBlendFinalDepPath(*finalChecksum, folders.deps);
  // Has to finish before any folder is filled: it puts the verified archive at finalPath, from
  // which the unpacking reads.
  co_await ComposableVersionStateController::compactVersion(*h.container, *finalChecksum, finalPath, version);

  // Looked up by version uid, so a version that already has a folder is filled there again instead
  // of getting a second one.
  const std::optional<QString> existing = co_await DepFiles::getBlendSceneFolderByVersionUid(folders, version.uid);
  log().finer("existingBlendSceneFolder=" + (existing ? existing->toStdString() : std::string("null")));
  if (existing) {
    co_await fillSceneFolder(idName, version, composable, *existing, finalPath, folders.deps);
  } else {
    QString folder = DepFiles::newBlenderSceneFolder(composable, folders);
    // exists() follows links and is false for a link whose target is gone, so the link itself is
    // tested too; either would occupy the name.
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()) {
      log().warning("new blend scene folder already exists @ " + folder.toStdString() + ", creating copy of folder");
      // A folder "Scene" that is taken becomes "Scene_2024-05-01T12:34:56.789012"; the
      // microseconds make another clash unlikely.
      folder = folder + QStringLiteral("_") + localIsoTime(h.now());
    }
    // Cleaning drops a trailing slash, with which fileName() would be empty and the parent would
    // be the folder itself.
    const QFileInfo target(QDir::cleanPath(folder));
    // The parent must exist, because the staged folder is made directly in it; being siblings lets
    // the finished folder be renamed.
    QDir().mkpath(target.absolutePath());
    // Filled beside its place (hidden from the user and the manifest lookups) and renamed into it,
    // so the folder appears complete or not at all.
    WorkFolder staged(target.absolutePath(), kExtractingWorkPrefix, target.fileName());
    co_await fillSceneFolder(idName, version, composable, staged.path(), finalPath, folders.deps);
    moveFolderIntoPlace(staged.path(), folder);
    // Only after the move has gone through; a failure before this point leaves the staged folder
    // with its owner, which is then destroyed.
    staged.release();
  }

  // Success is decided by what is on disk, not by the steps above having returned.
  if (!co_await DepFiles::composableVersionIsExtracted(version, folders)) {
    throw stepFailure("composable version was unsuccessful");
  }
  // The record was made before the work began, so a failure in between leaves it standing; only a
  // verified extraction takes it away.
  h.container->read(failedExtractionsProvider)->erase(h.id);
  const bool downloaded = co_await DepFiles::composableVersionIsDownloaded(version, folders);
  cv_state::Synced done = start.copyWith({.downloaded = downloaded, .extracted = true});
  co_return done;
}

// Needs a synced state and throws on any other. Publishing "extracting" replaces that state, so a
// second call during the run is refused. A failure is both published for the screens and thrown to
// the caller.
QCoro::Task<> runExtract(Host h) {
  const ComposableVersionState current = h.state();
  const cv_state::Synced* synced = current.syncedOrNull();
  // The log form: a state's text may carry signed addresses.
  if (!synced) throw stepFailure("unhandled " + current.logText());
  const cv_state::Synced start = *synced;
  h.self->publish(ComposableVersionState::extracting(start.data));

  // Kept for later because co_await is not allowed inside a catch handler, and the failure path
  // below has to wait for a disk check.
  std::exception_ptr failure;
  std::optional<cv_state::Synced> done;
  try {
    done = co_await extractSteps(h, start);
  } catch (...) {
    failure = std::current_exception();
  }
  if (done) {
    // If the holder has gone meanwhile, the result is not published, but the extracted folder
    // stays.
    if (h.mounted()) h.self->publish(h.self->endOfStep(*done));
    co_return;
  }
  const std::string text = exceptionTextOf(failure);
  log().severe(name(h.id) + " extraction failed: " + redactForLog(text));
  // Stands if the new check itself throws; that second error is dropped so that the first one is
  // reported.
  bool downloaded = start.downloaded;
  try {
    downloaded = co_await DepFiles::composableVersionIsDownloaded(start.data, depFoldersOf(*h.container));
  } catch (const std::exception&) {
  }
  if (h.mounted()) {
    h.self->publish(h.self->endOfStep(
        start.copyWith({.downloaded = downloaded, .failure = CVFailure::extractingFailure(text, h.now())})));
  }
  // Comes after publishing, so whoever awaits the run sees the failure when the state already
  // shows it.
  std::rethrow_exception(failure);
}

// Follows a finished download: brings the holder to a synced state, confirms the files on disk,
// then either records that the scene is extracted already or extracts it.
QCoro::Task<> runOnDownloaded(Host h) {
  ComposableVersionState current = h.state();
  if (current.is<cv_state::NotSynced>()) {
    // A holder discarded while the download ran: load the version first, then unpack it.
    const ComposableVersion version = co_await h.self->getData();
    if (!h.mounted()) co_return;
    // The state may have moved on during the wait. It is tested here and again after the next
    // wait, so that a newer state is not overwritten by this load.
    if (h.state().is<cv_state::NotSynced>()) {
      const cv_state::Synced loaded = co_await ComposableVersionStateController::freshSynced(
          *h.container, version, LoadSource::cache(std::nullopt));
      if (!h.mounted()) co_return;
      if (h.state().is<cv_state::NotSynced>()) h.self->publish(loaded);
    }
    current = h.state();
  }
  const cv_state::Synced* synced = current.syncedOrNull();
  // Another step, such as a running extraction, owns the state; this call leaves it alone.
  if (!synced) {
    log().warning("onDownloaded when " + current.logText());
    co_return;
  }
  const cv_state::Synced start = *synced;
  const DepFiles::Folders folders = depFoldersOf(*h.container);
  // The files are looked at again on disk before the version counts as downloaded.
  if (!co_await DepFiles::composableVersionIsDownloaded(start.data, folders)) {
    throw stepFailure("download was unsuccessful");
  }
  // Stays false without a scenes root, as there is no place to look in; control then goes on to
  // runExtract.
  bool extracted = false;
  if (folders.scenesRoot) extracted = co_await DepFiles::composableVersionIsExtracted(start.data, folders);
  if (!h.mounted()) co_return;
  if (extracted) {
    // Read anew, so that only the two flags change and data published during the checks is kept.
    if (const cv_state::Synced* now = h.state().syncedOrNull()) {
      h.self->publish(now->copyWith({.downloaded = true, .extracted = true}));
    }
    co_return;
  }
  co_await runExtract(h);
}

}  // namespace
}  // namespace version_files

// An archive of 1000 bytes may unpack to at most 4000. A negative size counts as 0, which gives a
// cap of 0.
std::int64_t sceneUnpackCap(std::int64_t archiveBytes) {
  constexpr std::int64_t kRatio = 4;
  return std::max<std::int64_t>(archiveBytes, 0) * kRatio;
}

const state::Provider<ComposableVersionDownloadStarter> composableVersionDownloadStarterProvider(
    "composableVersionDownloadStarterProvider",
    [](state::Ref&) -> ComposableVersionDownloadStarter {
      return [](state::Container& container, const ComposableVersion& version) {
        ComposableVersionDownloadController& downloads =
            container.notifier(composableVersionDownloadStateControllerProvider(version.id));
        // Not awaited: the caller goes on while the files are transferred. The download holder
        // ignores a start while it is already downloading.
        launch(downloads.downloadComposable(version), "composable version download");
      };
    },
    state::Lifetime::KeepAlive);

// Maps a version id to the final checksum whose extraction was last begun without success. It
// lives in memory only, so a restart allows one more automatic try.
const state::Provider<std::shared_ptr<FailedExtractions>> failedExtractionsProvider(
    "failedExtractionsProvider", [](state::Ref&) { return std::make_shared<FailedExtractions>(); },
    state::Lifetime::KeepAlive);

QCoro::Task<> ComposableVersionStateController::onDownloaded() {
  return version_files::runOnDownloaded(version_files::hostOf(ref().container(), id()));
}

QCoro::Task<> ComposableVersionStateController::extract() {
  return version_files::runExtract(version_files::hostOf(ref().container(), id()));
}

// Built from the checksum and the tar type alone, so the rebuilt archive gets its place in the
// dependencies folder in the same way as a downloaded file.
QString ComposableVersionStateController::getBlendFinalDepPath(const std::string& checksum, const QString& depsFolder) {
  return DepHelpers::depPath(FileDownloadRequest{checksum, FileDownloadType::tar(), {}, {}}, depsFolder);
}

// A version that lists no dependency files has nothing to fetch.
bool ComposableVersionStateController::_downloadAvailable(const ComposableVersion& version) {
  return !DepHelpers::getComposableDeps(version).empty();
}

// Takes the container and the id rather than a holder, so it does not depend on one outliving the
// waits. Downloaded versions are extracted if they are not yet; others are downloaded only when
// the user's settings list them.
QCoro::Task<> ComposableVersionStateController::_checkForAutoDownloadAndExtraction(state::Container& container,
                                                                                   std::int64_t versionId,
                                                                                   cv_state::Synced synced) {
  const std::string idName = version_files::name(versionId);
  version_files::log().finest(idName + " _checkForAutoDownload");
  state::Container* c = &container;
  if (synced.downloaded) {
    version_files::log().finest(idName + " already download");
    const DepFiles::Folders folders = depFoldersOf(*c);
    if (!folders.scenesRoot) co_return;
    // The folders are looked at on worker threads; the kind's work lives as long as the container.
    const state::WorkGuard containerAlive(std::weak_ptr<cached::RecordWork>(c->read(composableVersionWorkProvider)));
    if (co_await DepFiles::composableVersionIsExtracted(synced.data, folders)) co_return;
    // The container is held by plain pointer here and must not be read once its work has ended.
    if (containerAlive.expired()) co_return;
    // The same content failed to unpack before: only the user's own "Extract" tries it again.
    const std::shared_ptr<FailedExtractions> failed = c->read(failedExtractionsProvider);
    const std::optional<std::string> content = version_files::finalChecksumOf(synced.data);
    // With "abc" recorded for this version, content "abc" is skipped, while changed content "def"
    // is tried. Content without a checksum is not held back here.
    if (const auto it = failed->find(versionId); it != failed->end() && content && it->second == *content) {
      version_files::log().finer(idName + " extraction of this content failed before, not retrying");
      co_return;
    }
    // The state passed in may be out of date by now, and extract() throws unless the holder is
    // synced.
    const ComposableVersionState now = c->read(composableVersionStateControllerProvider(versionId));
    if (!now.syncedOrNull()) {
      version_files::log().finest(idName + " busy, not extracting");
      co_return;
    }
    version_files::log().finest(idName + " not extracted, extracting...");
    co_await c->notifier(composableVersionStateControllerProvider(versionId)).extract();
    co_return;
  }
  const LocalSettingsState& settings = c->read(localSettingsStateProvider);
  const LocalSettingsStateInitialized* loaded = settings.loaded();
  // Until the settings are loaded it is unknown what the user chose, so nothing is fetched.
  if (!loaded) co_return;
  const auto& uids = loaded->userDownloadedComposables;
  if (std::find(uids.begin(), uids.end(), synced.data.uid) == uids.end()) co_return;
  if (_downloadAvailable(synced.data)) {
    version_files::log().finer(idName + " download missing and available, downloading...");
    c->read(composableVersionDownloadStarterProvider)(*c, synced.data);
  } else {
    version_files::log().finest(idName + " download not available");
  }
}

// Rebuilds the final tar by a chain: the base is decompressed to src.tar, the first delta turns
// that into a second tar, the next delta works on that one, and so on. The order of the dependency
// list is therefore the order of patching. Throws if any link fails, and finalPath is written only
// after the checksum matches.
QCoro::Task<> ComposableVersionStateController::compactVersion(state::Container& container, std::string finalChecksum,
                                                               QString finalPath, ComposableVersion version) {
  const QString deps = container.read(depsPathProvider);
  version_files::log().info("compacting blend scene");
  const QString tmp = container.read(tmpDirectoryProvider);
  QDir().mkpath(tmp);
  // mkdtemp replaces the X's in this buffer, so it must be writable, and the folder's real name is
  // read back from it afterwards.
  QByteArray pattern = QFile::encodeName(QDir(tmp).filePath(QStringLiteral("compact-XXXXXX")));
  if (!::mkdtemp(pattern.data())) {
    throw FileSystemError("cannot create a compaction folder in " + tmp.toStdString() + ": " + std::strerror(errno));
  }
  // Nothing reads the work folder again; it goes as soon as the archive is out of it.
  const version_files::FolderCleanup work{QFile::decodeName(pattern)};
  const QDir workDir(work.path);

  const std::vector<FileDownloadRequest> files = DepHelpers::getComposableDeps(version);
  // The first compressed tar in the list is the base; without one the chain has no beginning.
  const auto source = std::find_if(files.begin(), files.end(), [](const FileDownloadRequest& f) {
    return f.fileType == FileDownloadType::tarZst();
  });
  if (source == files.end()) throw version_files::stepFailure("failed to compact");
  const QString sourcePath = DepHelpers::depPath(*source, deps);
  QString previous = workDir.filePath(QStringLiteral("src.tar"));
  version_files::log().info("decompressing " + sourcePath.toStdString() + " -> " + previous.toStdString() + " ....");
  // The base goes through the same patcher as the deltas, only with no earlier file to build on.
  if (!co_await HDiffZPatch::patchFileAsync(QString(), sourcePath, previous))
    throw version_files::stepFailure("failed to compact");
  version_files::log().info("done decompressing " + sourcePath.toStdString() + " -> " + previous.toStdString());

  // Counts deltas only, from 1, to tell repeated ones apart.
  int step = 0;
  for (const FileDownloadRequest& delta : files) {
    if (delta.fileType != FileDownloadType::tarDelta()) continue;
    ++step;
    const QString deltaPath = DepHelpers::depPath(delta, deps);
    // Hex, because base64 can contain a slash. If the first two deltas share a checksum with hex
    // "ab", the outputs are ab.tar and then ab-2.tar.
    QString output = workDir.filePath(base64ToHex(QString::fromStdString(delta.checksum)) + QStringLiteral(".tar"));
    // The same delta twice in a row must not write over its own input.
    if (output == previous)
      output = workDir.filePath(
          QStringLiteral("%1-%2.tar").arg(base64ToHex(QString::fromStdString(delta.checksum))).arg(step));
    version_files::log().info("compacting " + previous.toStdString() + " + " + deltaPath.toStdString() + " -> " +
                              output.toStdString());
    if (!co_await HDiffZPatch::patchFileAsync(previous, deltaPath, output))
      throw version_files::stepFailure("failed to compact");
    // Each archive is the whole scene: keep only the newest on the temporary disk.
    co_await QtConcurrent::run(version_files::removeFile, previous);
    // Moves on only after the old archive is deleted; from here this names the input of the next
    // delta or, after the last one, the result.
    previous = output;
  }

  // Checking the end of the chain covers every link before it. With no deltas this is the
  // decompressed base itself.
  const QString computed = co_await getBase64Checksum(previous);
  if (!version_files::sameChecksum(computed.toStdString(), finalChecksum)) {
    throw version_files::stepFailure("checksum mismatch " + computed.toStdString() + " != " + finalChecksum);
  }
  // Has to happen before the function ends, since the work folder is removed with everything left
  // in it.
  moveIntoPlace(previous, finalPath);
  version_files::log().info("compaction of " + QFileInfo(finalPath).fileName().toStdString() + " successful");
}

// Takes the folder first and the archive second, the reverse of _extractTar; both are plain
// strings, so a swap would compile.
QCoro::Task<> ComposableVersionStateController::_extractBlenderSceneFolder(QString sceneFolder, QString finalPath) {
  co_await _extractTar(finalPath, sceneFolder);
}

QCoro::Task<> ComposableVersionStateController::_extractTar(QString archive, QString sceneFolder) {
  version_files::log().info("untaring " + archive.toStdString() + " -> " + sceneFolder.toStdString() + "...");
  QDir().mkpath(sceneFolder);
  const version_files::WorkerResult done =
      co_await QtConcurrent::run(version_files::extractOnWorker, archive, sceneFolder);
  // Has to come before the loop below, which reads the extraction that a failed run does not have.
  if (done.error) {
    version_files::log().severe("error extracting " + *done.error);
    throw version_files::stepFailure(*done.error);
  }
  // Skipped entries do not fail the step; whether the scene is complete is decided by the disk
  // check at the end of the extraction.
  for (const ArchiveExtraction::Skipped& s : done.extraction->skipped) {
    version_files::log().warning("skipped archive entry " + s.name + ": " + s.reason);
  }
  version_files::log().info("done untaring " + archive.toStdString() + " -> " + sceneFolder.toStdString());
}

}  // namespace vorlane
