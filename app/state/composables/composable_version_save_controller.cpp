#include "app/state/composables/composable_version_save_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <chrono>
#include <coroutine>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/data_models/composables/dep_helpers.h"
#include "app/hdiff/hdiff_z_patch.h"
#include "app/rest/api_exception.h"
#include "app/rest/upload_file.h"
#include "app/state/composables/blend_save_pacing.h"
#include "app/state/composables/composable_version_commands.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/dep_folders.h"
#include "app/state/composables/local_building_provider.h"
#include "app/state/composables/version_update_registry.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/uploads/slot_uploader.h"
#include "app/storage/dep_files.h"
#include "app/storage/file_into_place.h"
#include "app/storage/pending_saves.h"
#include "app/storage/scene_tar/scene_tar.h"
#include "app/utils/async.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "app/utils/once_gate.h"
#include "app/utils/path_helpers.h"
#include "gql/schema/file_class.h"

namespace vorlane {

namespace version_save {
namespace {

Logger& log() { return Logger::get("composable_version_state_controller"); }

constexpr char kCreatingDelta[] = "Creating Delta";
constexpr char kCapturing[] = "Capturing project file changes...";
constexpr char kMovingFiles[] = "Moving Files";
constexpr char kPreparing[] = "Preparing files for upload...";
constexpr char kFailedPrefix[] = "Failed to build blend scene: ";

// A failure of the save's own steps: recorded in the state, never raised to the bridge.
class StepError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A broken internal assumption, not a failure of the disk, the network or the service.
bool isProgrammingError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::logic_error&) {
    return true;
  } catch (...) {
    return false;
  }
}

// What a save reaches of its version's holder, lent as to the commands; the holder may be
// discarded while the save runs.
struct Host {
  VersionCommandHost version;
  state::Container* container = nullptr;
  std::int64_t id = 0;

  bool mounted() const { return version.mounted(); }
  Instant now() const { return container->read(clockProvider)->now(); }
  std::optional<ComposableVersionState> state() const {
    if (!mounted()) return std::nullopt;
    return version.state();
  }
  void publish(ComposableVersionState next) const {
    if (mounted()) version.publish(std::move(next));
  }
  // The synced value a step ends on, with what live updates brought meanwhile when they are newer.
  cv_state::Synced endOfStep(cv_state::Synced result) const {
    if (!mounted()) return result;
    cv_state::Synced out = version.endOfStep(result);
    if (out.data.updatedAt < result.data.updatedAt) {
      out = out.copyWith({.data = result.data, .downloaded = result.downloaded, .extracted = result.extracted});
    }
    return out;
  }
};

// A save queues no composable updates.
Host hostOf(state::Container& container, std::int64_t versionId) {
  return Host{version_commands::versionCommandHostOf(container, versionId, nullptr), &container, versionId};
}

// A save's delta: where it is now, and its name in the dependencies folder; a save's also the
// archive of its new content (none for an update of a delta already in place).
struct DeltaFile {
  QString at;
  QString place;
  QString archive;
};

QCoro::Task<ComposableVersion> updateVersion(Host host, cv_state::Synced synced, Composable composable,
                                             std::string deltaChecksum, DeltaFile delta, std::string newFinalChecksum);

struct Request {
  Host host;
  std::string finalChecksum;
  Composable composable;
  ComposableVersion version;
};

}  // namespace
}  // namespace version_save

// Whether a save runs, the save that waits for it (the newest request), and the version the last
// successful save made, which the waiting save builds on.
struct ComposableVersionSaveController::Lane {
  bool running = false;
  std::optional<version_save::Request> waiting;
  std::shared_ptr<OnceGate> waitingDone;
  std::optional<ComposableVersion> lastUpdated;
};

namespace version_save {
namespace {

using Lane = ComposableVersionSaveController::Lane;

void setMarker(state::Container& container, std::int64_t composableId, std::optional<std::int64_t> versionId) {
  container.notifier(localBuildingComposableVersionProvider(composableId)).set(versionId);
}

// The Base64 MD5 of the rebuilt archive of a Blender scene's content, when it has one.
std::optional<std::string> finalChecksumOf(const ComposableVersion& version) {
  const auto* scene = version.composableType.as<SceneComposableType>();
  const auto* blender = scene ? scene->sceneType.as<BlenderSceneType>() : nullptr;
  if (!blender) return std::nullopt;
  if (const auto* testing = blender->blendSceneStatus.as<TestingBlendSceneStatus>()) return testing->blendFinalChecksum;
  if (const auto* ready = blender->blendSceneStatus.as<ReadyBlendSceneStatus>()) return ready->blendFinalChecksum;
  return std::nullopt;
}

QString depPath(const std::string& checksum, FileDownloadType kind, const QString& depsFolder) {
  const FileDownloadRequest request{checksum, std::move(kind), {}, {}};
  return DepHelpers::depPath(request, depsFolder);
}

QString finalArchivePath(const std::string& checksum, const QString& depsFolder) {
  return depPath(checksum, FileDownloadType::tar(), depsFolder);
}

QString tmpFile(state::Container& container, const char* extension) {
  return QDir(container.read(tmpDirectoryProvider))
      .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + extension);
}

// A finished file to its name in the dependencies folder, replacing what is there.
void moveInto(const QString& from, const QString& to) {
  QDir().mkpath(QFileInfo(to).absolutePath());
  moveIntoPlace(from, to);
}

QCoro::Task<> tell(Host host, std::int64_t composableId, ComposableVersionState state) {
  const std::string text = state.logText();
  log().finer("sending plugin connection update for c-" + std::to_string(composableId) + " " + text);
  try {
    const std::shared_ptr<VersionUpdateRegistry> receivers = host.container->read(versionUpdateRegistryProvider);
    co_await receivers->tell(composableId, state);
  } catch (const std::exception& e) {
    // The add-ons missing one notice must not fail the save.
    log().warning("plugin connection update for c-" + std::to_string(composableId) + " failed: " + e.what());
  }
  log().finer("done sending plugin connection update for c-" + std::to_string(composableId) + " " + text);
}

// Tells the add-ons the holder's state as it is now.
QCoro::Task<> tellCurrent(Host host, std::int64_t composableId) {
  const std::optional<ComposableVersionState> current = host.state();
  if (current) co_await tell(host, composableId, *current);
}

QCoro::Task<> pauseBetweenSteps(state::Container* container) {
  const Duration pause = container->read(blendSavePacingProvider).stagePause;
  if (pause <= Duration::zero()) co_return;
  const std::shared_ptr<Delay> delay = container->read(delayProvider);
  co_await delay->wait(pause);
}

// The scene folder a save tars: the one whose manifest names the base version; the composable's
// only when none does. Two folders of one version cannot tell which the user edited.
QCoro::Task<QString> findSceneFolder(DepFiles::Folders folders, Composable composable, ComposableVersion base) {
  if (!folders.scenesRoot) throw SceneLocationNotInitialized();
  const int matches = co_await DepFiles::getBlendSceneFolderMatchCountByVersionUid(folders, base.uid);
  if (matches > 1)
    throw StepError("Blend scene folder is ambiguous: " + std::to_string(matches) + " folders hold " + base.uid);
  std::optional<QString> folder;
  if (matches == 1) folder = co_await DepFiles::getBlendSceneFolderByVersionUid(folders, base.uid);
  if (!folder) folder = co_await DepFiles::getBlendSceneFolderByComposableUid(composable.uid, folders);
  if (!folder) throw StepError("Blend scene folder not found");
  QString out = *folder;
  co_return out;
}

struct TarWritten {
  QFuture<TarDigest> digest;
  std::string error;
};

// A failure comes back as its text, not as Qt's wrapper of it.
TarWritten tarOnWorker(QString folder, QString file) {
  try {
    return {writeTarHashed(folder, file), {}};
  } catch (const std::exception& e) {
    return {{}, e.what()};
  }
}

// On a worker: the scene can be large. Answers the digest to come.
QCoro::Task<QFuture<TarDigest>> writeTarFile(QString folder, QString file) {
  QFuture<TarWritten> running = QtConcurrent::run(tarOnWorker, folder, file);
  const TarWritten written = co_await running;
  if (!written.error.empty()) throw FileSystemError(written.error);
  co_return written.digest;
}

// The files a save makes in the temporary folder, removed when it ends, whatever happened.
struct WorkFiles {
  QString tar;
  QString delta;
};

// The delta goes into the dependencies folder only once a version names it: a save that fails
// or is killed before that leaves it in the temporary folder, which every start empties.
void placeDelta(const DeltaFile& delta) {
  if (delta.at == delta.place) return;
  log().info("moving " + delta.at.toStdString() + " -> " + delta.place.toStdString());
  try {
    moveInto(delta.at, delta.place);
  } catch (const FileSystemError& e) {
    // The version exists by now; its delta downloads like any other's.
    log().warning(std::string("keeping the delta failed: ") + e.what());
  }
}

// The delta and the new archive out of the temporary folder while the service is asked for the
// version (pending_saves.h); none when they cannot go there, and the save goes on from where
// they are.
std::optional<PendingSaves::Kept> keepPending(const QString& depsFolder, std::int64_t versionId,
                                              const ComposableVersion& base, const DeltaFile& delta,
                                              const std::string& deltaChecksum, const std::string& finalChecksum) {
  if (delta.archive.isEmpty()) return std::nullopt;
  try {
    return PendingSaves::keep(depsFolder, PendingSave{versionId, base.contentVersion, deltaChecksum, finalChecksum},
                              delta.at, delta.archive);
  } catch (const FileSystemError& e) {
    log().warning(std::string("keeping the save pending failed: ") + e.what());
    return std::nullopt;
  }
}

QCoro::Task<bool> isDownloaded(Host host, ComposableVersion version) {
  const DepFiles::Folders folders = depFoldersOf(*host.container);
  const bool downloaded = co_await DepFiles::composableVersionIsDownloaded(version, folders);
  co_return downloaded;
}

// The steps of one save up to the updated version; raises what fails. Each work file's path goes
// to `work` as soon as it is chosen, so the caller can clean up whatever happens.
QCoro::Task<ComposableVersion> steps(Request request, std::shared_ptr<WorkFiles> work) {
  const Host host = request.host;
  state::Container& container = *host.container;
  const ComposableVersion base = request.version;
  const std::int64_t composableId = request.composable.id;
  const DepFiles::Folders folders = depFoldersOf(container);
  const QString finalPath = finalArchivePath(request.finalChecksum, folders.deps);
  if (!QFileInfo::exists(finalPath)) {
    log().fine("needs compacting " + std::to_string(base.contentVersion));
    // Named locals: g++ 12 destroys temporaries of a co_await expression twice.
    std::string checksum = request.finalChecksum;
    QString target = finalPath;
    ComposableVersion source = base;
    co_await ComposableVersionStateController::compactVersion(container, std::move(checksum), std::move(target),
                                                              std::move(source));
  }
  const QString newTar = tmpFile(container, ".tar");
  work->tar = newTar;
  const QString sceneFolder = co_await findSceneFolder(folders, request.composable, base);
  // The tar's digest (hashing is slower than the tar) is worked out beside the tar and the delta.
  // The add-ons heard of this stage at the start: one notice a stage.
  QFuture<TarDigest> digestRunning = co_await writeTarFile(sceneFolder, newTar);

  const QString deltaPath = tmpFile(container, ".blend_delta");
  work->delta = deltaPath;
  log().info("creating delta " + finalPath.toStdString() + " % " + newTar.toStdString() + " -> " +
             deltaPath.toStdString());
  host.publish(ComposableVersionState::buildingDelta(0.2, kCreatingDelta, kCapturing, base));
  co_await pauseBetweenSteps(&container);
  const bool made = co_await HDiffZPatch::createDeltaAsync(finalPath, newTar, deltaPath);
  log().info(std::string("deltaCreateResult=") + (made ? "true" : "false"));
  if (!made) throw StepError("Failed to compact final blend file.");
  host.publish(ComposableVersionState::buildingDelta(0.2, kMovingFiles, kPreparing, base));
  co_await tellCurrent(host, composableId);
  co_await pauseBetweenSteps(&container);

  const QString deltaChecksum = co_await getBase64Checksum(deltaPath);
  const DeltaFile delta{deltaPath, depPath(deltaChecksum.toStdString(), FileDownloadType::tarDelta(), folders.deps),
                        newTar};
  const TarDigest tarDigest = co_await digestRunning;
  if (!tarDigest.error.empty()) throw FileSystemError(tarDigest.error);
  const std::string newFinalChecksum = tarDigest.md5.toBase64().toStdString();

  const LoadSource network = LoadSource::network();
  const cv_state::Synced synced = co_await ComposableVersionStateController::freshSynced(container, base, network);
  const std::string deltaChecksumText = deltaChecksum.toStdString();
  const ComposableVersion answer =
      co_await updateVersion(host, synced, request.composable, deltaChecksumText, delta, newFinalChecksum);
  // The new tar is the archive of the content just sent: kept under its checksum, the next save
  // builds on it without rebuilding the chain.
  if (finalChecksumOf(answer) == newFinalChecksum && QFileInfo::exists(newTar)) {
    try {
      moveInto(newTar, finalArchivePath(newFinalChecksum, folders.deps));
    } catch (const std::exception& e) {
      log().warning(std::string("keeping the new archive failed: ") + e.what());
    }
  }
  ComposableVersion out = answer;
  co_return out;
}

// One save, from the base archive to the updated version; failures end in the state.
QCoro::Task<std::optional<ComposableVersion>> runOnce(Request request) {
  const Host host = request.host;
  state::Container& container = *host.container;
  const ComposableVersion base = request.version;
  const std::int64_t composableId = request.composable.id;
  setMarker(container, composableId, host.id);
  host.publish(ComposableVersionState::buildingDelta(0, kCreatingDelta, kCapturing, base));
  co_await tellCurrent(host, composableId);

  const std::shared_ptr<WorkFiles> work = std::make_shared<WorkFiles>();
  std::optional<ComposableVersion> updated;
  std::exception_ptr failure;
  try {
    updated = co_await steps(request, work);
  } catch (...) {
    failure = std::current_exception();
  }
  for (const QString& file : {work->tar, work->delta}) {
    if (!file.isEmpty()) QFile::remove(file);
  }
  if (failure) {
    if (isProgrammingError(failure)) std::rethrow_exception(failure);
    const std::string text = exceptionTextOf(failure);
    log().severe(redactForLog("failed update " + text));
    if (host.mounted()) {
      const LoadSource network = LoadSource::network();
      cv_state::Synced end = co_await ComposableVersionStateController::freshSynced(container, base, network);
      end.failure = CVFailure::buildingFailure(kFailedPrefix + text, host.now());
      host.publish(host.endOfStep(end));
    }
    co_await tellCurrent(host, composableId);
  }
  std::optional<ComposableVersion> out = updated;
  co_return out;
}

// The waiting save builds on what the save before it made, when that is newer than what it was
// given (the live update of that version may not have reached the bridge yet).
Request rebased(Request request, const std::optional<ComposableVersion>& lastUpdated) {
  if (!lastUpdated || lastUpdated->id != request.version.id) return request;
  if (lastUpdated->contentVersion <= request.version.contentVersion) return request;
  const std::optional<std::string> checksum = finalChecksumOf(*lastUpdated);
  if (!checksum) return request;
  request.version = *lastUpdated;
  request.finalChecksum = *checksum;
  return request;
}

// `running` tells the holder when its lane starts and ends.
QCoro::Task<> inLane(std::shared_ptr<Lane> lanePtr, std::function<void(bool)> running, Request request) {
  state::Container& container = *request.host.container;
  const std::int64_t composableId = request.composable.id;
  Lane& lane = *lanePtr;
  if (lane.running) {
    log().info("save of c-" + std::to_string(composableId) + " waits for the one running");
    lane.waiting = std::move(request);
    if (!lane.waitingDone) lane.waitingDone = std::make_shared<OnceGate>(OnceGate::Resume::nextTurn);
    std::shared_ptr<OnceGate> done = lane.waitingDone;
    co_await *done;
    co_return;
  }
  lane.running = true;
  running(true);
  std::shared_ptr<OnceGate> finishing;
  std::exception_ptr broken;
  std::optional<Request> current = std::move(request);
  while (current) {
    try {
      const std::optional<ComposableVersion> updated = co_await runOnce(*current);
      if (updated) lane.lastUpdated = updated;
    } catch (...) {
      broken = std::current_exception();
    }
    if (finishing) finishing->open();
    finishing.reset();
    current.reset();
    if (broken) {
      if (lane.waitingDone) lane.waitingDone->open();
      break;
    }
    if (lane.waiting) {
      current = rebased(std::move(*lane.waiting), lane.lastUpdated);
      lane.waiting.reset();
      finishing = std::move(lane.waitingDone);
      lane.waitingDone.reset();
    }
  }
  lane = Lane{};
  running(false);
  setMarker(container, composableId, std::nullopt);
  if (broken) std::rethrow_exception(broken);
}

Json updateBody(const ComposableVersion& base, const std::string& slotUid, const std::string& newFinalChecksum) {
  Json deltaUpdate = Json::object();
  deltaUpdate["blend_delta_upload_slot_uid"] = slotUid;
  deltaUpdate["blend_final_checksum"] = newFinalChecksum;
  Json sceneType = Json::object();
  sceneType["scene_type_key"] = "BlenderComposableSceneType";
  sceneType["delta_update"] = std::move(deltaUpdate);
  Json typeIn = Json::object();
  typeIn["previous_content_version"] = base.contentVersion;
  typeIn["composable_type_key"] = "SceneComposableType";
  typeIn["scene_type"] = std::move(sceneType);
  Json body = Json::object();
  body["name"] = "Blend Original";
  body["platform_type"] = "BlenderPlatformType";
  body["auto_generate_proxy"] = false;
  body["composable_type_in"] = std::move(typeIn);
  return body;
}

QCoro::Task<> smooth(Host host, double progress, ComposableVersion base);

// Slot, upload, version update, the delta into place and cache write; raises what fails.
QCoro::Task<ComposableVersion> uploadSteps(Host host, cv_state::Synced synced, Composable composable, DeltaFile delta,
                                           std::string deltaChecksum, std::string newFinalChecksum) {
  state::Container& container = *host.container;
  const ComposableVersion base = synced.data;
  SlotUploadRequest upload{delta.at, gql::GFileClass::scene_blend_delta};
  upload.reports.onProgress = [host, base](double progress) {
    if (!host.mounted()) return;
    launch(smooth(host, progress, base), "scene upload progress");
  };
  SlotUploader uploader(container, "composable_version_state_controller");
  std::optional<UploadSlot> slot;
  std::optional<std::string> slotRefused;
  try {
    slot = co_await uploader.upload(upload);
  } catch (const SlotRequestError& e) {
    slotRefused = e.what();
  }
  if (slotRefused) {
    const bool downloaded = co_await isDownloaded(host, base);
    host.publish(synced.copyWith({.downloaded = downloaded}));
    throw StepError(*slotRefused);
  }
  const std::string slotUid = slot->uid;

  const Json body = updateBody(base, slotUid, newFinalChecksum);
  const QString depsFolder = depFoldersOf(container).deps;
  const std::optional<PendingSaves::Kept> kept =
      keepPending(depsFolder, host.id, base, delta, deltaChecksum, newFinalChecksum);
  const std::shared_ptr<ComposableApiClient> api = container.read(composableApiClientProvider);
  std::optional<ComposableVersion> answered;
  std::exception_ptr refused;
  try {
    answered = co_await api->updateComposableVersionV2(host.id, body);
  } catch (const ApiException& e) {
    // Without an answer the service may hold the new content: the next test of its files takes
    // the pending save.
    if (e.statusCode() == 0) throw;
    refused = std::current_exception();
  }
  if (refused) {
    PendingSaves::forget(depsFolder, host.id);
    std::rethrow_exception(refused);
  }
  const ComposableVersion updated = *answered;
  // Before anything reads the new version's files.
  if (!kept) {
    placeDelta(delta);
  } else if (!PendingSaves::settle(depsFolder, updated)) {
    log().warning("the updated version cv-" + std::to_string(host.id) + " does not hold the save's delta");
  }
  // The service's live update of this version may already have written a newer copy.
  co_await host.version.writeToCache(updated, updated.updatedAt);

  const LoadSource network = LoadSource::network();
  const cv_state::Synced told = co_await ComposableVersionStateController::freshSynced(container, updated, network);
  co_await tell(host, composable.id, told);
  // The holder keeps the base version's data, with the new version's file flags, until the
  // service's own update of it arrives; wasLocalBuilding says this holder made it.
  host.publish(host.endOfStep(
      synced.copyWith({.downloaded = told.downloaded, .extracted = told.extracted, .wasLocalBuilding = true})));
  ComposableVersion out = updated;
  co_return out;
}

QCoro::Task<ComposableVersion> updateVersion(Host host, cv_state::Synced synced, Composable composable,
                                             std::string deltaChecksum, DeltaFile delta, std::string newFinalChecksum) {
  const ComposableVersion base = synced.data;
  log().finer("updating latest composable version " + std::to_string(host.id));
  // The slot is asked for with the checksum of the file as it is read for the upload.
  log().finest("delta " + deltaChecksum + " at " + delta.at.toStdString());
  host.publish(ComposableVersionState::updating(0, base));
  co_await tellCurrent(host, composable.id);
  std::optional<ComposableVersion> updated;
  std::exception_ptr failure;
  try {
    updated = co_await uploadSteps(host, synced, composable, delta, deltaChecksum, newFinalChecksum);
  } catch (...) {
    failure = std::current_exception();
  }
  if (updated) {
    ComposableVersion out = *updated;
    co_return out;
  }
  const std::string text = exceptionTextOf(failure);
  log().severe(redactForLog("update of cv-" + std::to_string(host.id) + " failed: " + text));
  if (host.mounted()) {
    const bool downloaded = co_await isDownloaded(host, base);
    host.publish(synced.copyWith({.downloaded = downloaded, .failure = CVFailure::updateFailure(text, host.now())}));
  }
  // The save's end tells the add-ons once, with the building failure recorded over this one.
  std::rethrow_exception(failure);
}

// The update step on its own, outside a save: its failure is the last word the add-ons get.
QCoro::Task<ComposableVersion> updateVersionAlone(Host host, cv_state::Synced synced, Composable composable,
                                                  std::string deltaChecksum, QString deltaPath,
                                                  std::string newFinalChecksum) {
  const std::int64_t composableId = composable.id;
  std::exception_ptr failure;
  try {
    // The delta is already in the dependencies folder.
    DeltaFile delta{deltaPath, deltaPath, {}};
    ComposableVersion out =
        co_await updateVersion(host, std::move(synced), std::move(composable), std::move(deltaChecksum),
                               std::move(delta), std::move(newFinalChecksum));
    co_return out;
  } catch (...) {
    failure = std::current_exception();
  }
  co_await tellCurrent(host, composableId);
  std::rethrow_exception(failure);
}

QCoro::Task<> nextFrame(state::Container* container) {
  const BlendSavePacing pacing = container->read(blendSavePacingProvider);
  if (pacing.nextFrame) {
    co_await pacing.nextFrame();
  } else {
    const std::shared_ptr<Delay> delay = container->read(delayProvider);
    co_await delay->wait(std::chrono::microseconds(16'667));
  }
}

QCoro::Task<> smooth(Host host, double progress, ComposableVersion base) {
  const auto updatingProgress = [&]() -> std::optional<double> {
    const std::optional<ComposableVersionState> s = host.state();
    const auto* updating = s ? s->as<cv_state::Updating>() : nullptr;
    if (!updating) return std::nullopt;
    return updating->progress;
  };
  if (!host.mounted()) co_return;
  double value = updatingProgress().value_or(0.0);
  const double gap = progress - value;
  if (gap > 0.1) {
    const double step = gap / 10;
    // The tenths add up to the gap only up to rounding: no extra step for what rounding leaves.
    while (value < progress - 1e-9) {
      value += step;
      if (!host.mounted() || !updatingProgress()) co_return;
      host.publish(ComposableVersionState::updating(std::min(value, 1.0), base));
      co_await nextFrame(host.container);
    }
  } else if (gap > 0.01) {
    if (updatingProgress()) host.publish(ComposableVersionState::updating(progress, base));
  }
}

}  // namespace
}  // namespace version_save

bool ComposableVersionSaveController::build() {
  lane_ = std::make_shared<Lane>();
  return false;
}

// Plain functions returning the tasks: the version holder's host is taken before any coroutine
// starts, so the tasks never touch a holder that was discarded meanwhile.
QCoro::Task<> ComposableVersionSaveController::updateBlendScene(std::string finalChecksum, Composable composable,
                                                                ComposableVersion version) {
  version_save::Host host = version_save::hostOf(ref().container(), version.id);
  std::function<void(bool)> running = [this, alive = guard()](bool on) {
    if (!alive.expired()) setState(on);
  };
  return version_save::inLane(
      lane_, std::move(running),
      version_save::Request{std::move(host), std::move(finalChecksum), std::move(composable), std::move(version)});
}

QCoro::Task<ComposableVersion> ComposableVersionSaveController::updateComposableVersion(cv_state::Synced synced,
                                                                                        Composable composable,
                                                                                        std::string deltaChecksum,
                                                                                        QString deltaPath,
                                                                                        std::string newFinalChecksum) {
  version_save::Host host = version_save::hostOf(ref().container(), synced.data.id);
  return version_save::updateVersionAlone(std::move(host), std::move(synced), std::move(composable),
                                          std::move(deltaChecksum), std::move(deltaPath), std::move(newFinalChecksum));
}

QCoro::Task<> ComposableVersionSaveController::smoothUploadProgress(double progress, ComposableVersion base) {
  version_save::Host host = version_save::hostOf(ref().container(), base.id);
  return version_save::smooth(std::move(host), progress, std::move(base));
}

const state::NotifierFamily<ComposableVersionSaveController, std::int64_t> composableVersionSaveControllerProvider(
    "composableVersionSaveControllerProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
