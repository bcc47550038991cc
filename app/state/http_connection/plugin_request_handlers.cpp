#include "app/state/http_connection/plugin_request_handlers.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/data_models/three_d_interface/outbound_handler.h"
#include "app/rest/api_exception.h"
#include "app/state/await_async.h"
#include "app/state/composable/composable_state_controller.h"
#include "app/state/composable/composable_version_state_controller.h"
#include "app/state/composable/dep_folders.h"
#include "app/state/composable/local_building_provider.h"
#include "app/state/http_connection/composable_info.h"
#include "app/state/asset_unpacker/asset_unpacker_controller.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/take/take_reader.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/storage/cache_database/wrappers/take_wrapper.h"
#include "app/storage/dep_files.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace {

Logger& requestHandlersLog() { return Logger::get("plugin_controller"); }

// A refusal of a request, told to the add-on (info) or only logged (save).
class PluginRequestRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string requestHandlersFailureText(const std::exception& e) {
  if (const auto* api = dynamic_cast<const ApiException*>(&e)) return api->toString();
  const std::string what = e.what();
  return what.rfind("Exception: ", 0) == 0 ? what : "Exception: " + what;
}

std::string requestHandlersReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

void requestHandlersCheckAlive(const state::WorkGuard& guard) {
  if (guard.stale()) throw std::runtime_error("endpoint closed");
}

// The caller's arguments outlive the wait: it awaits at once.
QCoro::Task<ComposableWrapper> requestHandlersCachedComposable(state::Container& container, const std::string& uid,
                                                               const std::string& missing) {
  const std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(container, cacheDatabaseProvider);
  std::optional<ComposableWrapper> record = db->composableWrappers().getByUid(uid);
  if (!record) throw PluginRequestRefused(missing);
  ComposableWrapper found = *record;
  co_return found;
}

std::optional<std::string> requestHandlersFinalChecksum(const ComposableVersion& version) {
  const auto* scene = version.composableType.as<SceneComposableType>();
  const auto* blender = scene ? scene->sceneType.as<BlenderSceneType>() : nullptr;
  if (!blender) return std::nullopt;
  if (const auto* t = blender->blendSceneStatus.as<TestingBlendSceneStatus>()) return t->blendFinalChecksum;
  if (const auto* r = blender->blendSceneStatus.as<ReadyBlendSceneStatus>()) return r->blendFinalChecksum;
  return std::nullopt;
}

HTTPResponse requestHandlersInfoAnswer(ComposableInfoResponse response) {
  return HTTPResponse::json(
      OutboundHandler::composable(OutboundComposableJdi::composableInfoResponse(std::move(response))).toJson());
}

HTTPResponse requestHandlersSaveAnswer(bool success) {
  ComposableSaveResponse response;
  response.success = success;
  if (!success) response.errorMessage = kPluginSaveFailedText;
  return HTTPResponse::json(
      OutboundHandler::composable(OutboundComposableJdi::composableSaveResponse(std::move(response))).toJson());
}

// Keeps a holder of a family alive while a handler waits on it.
template <typename Family>
state::Subscription requestHandlersHold(state::Container& container, const Family& provider) {
  return container.listen(provider, [](const auto&, const auto&) {});
}


// Take feed.

constexpr std::size_t kTakeFeedBuildSlice = 20;

HTTPResponse takeFeedAnswer(TakeFeedResponse response) {
  return HTTPResponse::json(OutboundHandler::take(OutboundTakeJdi::takeFeedResponse(std::move(response))).toJson());
}

HTTPResponse takeFeedFailed(std::string errorMessage) {
  TakeFeedResponse response;
  response.errorMessage = std::move(errorMessage);
  return takeFeedAnswer(std::move(response));
}

// One cached take with the version it belongs to and whether all its files are on disk.
struct TakeFeedTriple {
  Take take;
  std::shared_ptr<const ComposableVersion> version;
  bool downloaded = false;
};

QCoro::Task<ComposableVersion> takeFeedVersion(state::Container* container, state::WorkGuard guard, std::int64_t versionId) {
  const auto versionHolder = composableVersionStateControllerProvider(versionId);
  const state::Subscription hold = requestHandlersHold(*container, versionHolder);
  ComposableVersion version = co_await container->notifier(versionHolder).getData();
  requestHandlersCheckAlive(guard);
  co_return version;
}

// Started for every take at once; the caller awaits each. Its version was read before, once for
// all the takes of that version.
QCoro::Task<TakeFeedTriple> takeFeedGather(state::Container* container, state::WorkGuard guard, TakeReader reader,
                                           std::int64_t takeId, std::shared_ptr<const ComposableVersion> version,
                                           QString deps) {
  Take take = co_await reader(*container, takeId);
  requestHandlersCheckAlive(guard);
  const bool downloaded = co_await DepFiles::takeIsDownloaded(take, *version, deps);
  requestHandlersCheckAlive(guard);
  TakeFeedTriple triple{std::move(take), std::move(version), downloaded};
  co_return triple;
}

// Awaits every task; the first failure is raised once all have ended, so that none is left
// running on the container after the answer.
template <typename T>
QCoro::Task<std::vector<T>> takeFeedAwaitAll(std::vector<QCoro::Task<T>> tasks) {
  std::vector<T> out;
  out.reserve(tasks.size());
  std::exception_ptr firstFailure;
  for (QCoro::Task<T>& t : tasks) {
    try {
      T value = co_await t;
      out.push_back(std::move(value));
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
  co_return out;
}

std::optional<std::string> takeFeedText(const std::optional<QString>& path) {
  if (!path) return std::nullopt;
  return path->toStdString();
}

// The file inside the blend folder as a Blender-relative path when it is there, else the current
// version's file in the dependencies folder (not tested: the add-on reports a missing one).
template <typename InFolder, typename Relative, typename InDeps>
std::optional<std::string> takeFeedEnvironmentPath(const std::optional<QString>& blendFolder, InFolder inFolder,
                                                   Relative relative, InDeps inDeps) {
  if (blendFolder) {
    const std::optional<QString> local = inFolder(*blendFolder);
    if (local && QFileInfo(*local).isFile()) return takeFeedText(relative(*blendFolder));
  }
  return takeFeedText(inDeps());
}

std::optional<JdiComposableValueOverrides> takeFeedValueOverrides(const ComposableVersion& version) {
  const auto* scene = version.composableType.as<SceneComposableType>();
  if (!scene) return std::nullopt;
  std::optional<ComposableValueOverrides> overrides;
  if (const auto* standard = scene->sceneType.as<StandardSceneType>()) overrides = standard->valueOverrides;
  if (const auto* blender = scene->sceneType.as<BlenderSceneType>()) overrides = blender->valueOverrides;
  if (!overrides || !overrides->hdriIntensity) return std::nullopt;
  JdiComposableValueOverrides out;
  out.hdriIntensity = overrides->hdriIntensity;
  out.sunEnabled = overrides->sunEnabled;
  return out;
}

std::optional<JdiArSkyCaptureConfig> takeFeedSkyCapture(const ComposableVersion& current) {
  if (!current.arSky) return std::nullopt;
  const ARSkyCaptureConfig& c = current.arSky->arSkyCaptureConfig;
  JdiArSkyCaptureConfig out;
  out.deviceExposureConfig.iso = c.deviceExposureConfig.iso;
  out.deviceExposureConfig.duration = c.deviceExposureConfig.duration;
  out.initialForwardVector = c.initialForwardVector;
  out.sunDirectionForwardVector = c.sunDirectionForwardVector;
  out.chromaticityX = c.chromaticityX;
  out.chromaticityY = c.chromaticityY;
  out.temperature = c.temperature;
  out.tint = c.tint;
  return out;
}

std::optional<std::int64_t> takeFeedClipFrameCount(const ComposableVersion& version) {
  const auto* scene = version.composableType.as<SceneComposableType>();
  const auto* blender = scene ? scene->sceneType.as<BlenderSceneType>() : nullptr;
  const auto* ready = blender ? blender->proxyStatus.as<ReadyProxyStatus>() : nullptr;
  if (!ready || ready->animations.empty()) return std::nullopt;
  return ready->animations.front().frameCount;
}

JdiTake takeFeedBuild(state::Container& container, const TakeFeedTriple& triple, const ComposableVersion& current,
                      const QString& deps, const std::optional<QString>& blendFolder,
                      const std::optional<JdiArSkyCaptureConfig>& skyCapture) {
  const Take& take = triple.take;
  const ComposableVersion& version = *triple.version;
  JdiTake out;
  const std::optional<QString> frameData = take.getFrameData(deps);
  const std::optional<QString> backplate = take.getBackplatePath(deps);
  if (!frameData || !backplate) throw std::runtime_error("failed to fetch frameDataPath or backplatePath");
  out.frameDataPath = frameData->toStdString();
  out.backplatePath = backplate->toStdString();
  const AssetUnpackerState unpacker = container.read(assetUnpackerProvider);
  out.environmentHdri = takeFeedEnvironmentPath(
      blendFolder, [&](const QString& f) { return version.getBlendSceneHdriPath(f); },
      [&](const QString& f) { return version.getRelativeBlendSceneHdriPath(f); }, [&] { return current.getHdriPath(deps); });
  out.environmentMeshPath = takeFeedEnvironmentPath(
      blendFolder, [&](const QString& f) { return version.getBlendSceneEnvironmentMeshPath(f); },
      [&](const QString& f) { return version.getRelativeBlendSceneEnvironmentMeshPath(f); },
      [&] { return current.getEnvironmentMeshPath(deps); });
  const auto* unpacked = unpacker.as<AssetUnpackerStateUnpacked>();
  if (!unpacked) throw std::runtime_error("unhandled " + unpacker.toString());
  out.compositorFilepath = unpacked->compositorPath;
  // Read for every take: a configuration that arrives meanwhile counts.
  const RemoteConfigController& config = container.notifier(remoteConfigStateProvider);
  out.exposureOffset = config.getDouble("exposure_offset");
  out.exposureScaleValue = config.getDouble("exposure_scale_value");
  out.directionLightIntensity = config.getDouble("direction_light_intensity");
  out.directSunHdriIntensityMultiplier = config.getDouble("direct_sun_hdri_intensity_multiplier");
  out.uid = take.uid;
  out.valueOverrides = takeFeedValueOverrides(version);
  out.arSkyCaptureConfig = skyCapture;
  out.sequenceNumber = take.sequenceNumber;
  out.depthPath = takeFeedText(take.getDepthPath(deps, true, QStringLiteral("frame_000000.exr")));
  out.humanDepthPath = takeFeedText(take.getHumanDepthPath(deps, true, QStringLiteral("frame_000000.exr")));
  out.humanMattePath = takeFeedText(take.getHumanMattePath(deps));
  out.humanOcclusionType = getJdiHumanOcclusionType(take.takeType);
  const FrameSettings& frame = take.frameSettings;
  out.frameSettings.backplateResolution = JdiVector2Int{frame.backplateResolution.x, frame.backplateResolution.y};
  out.frameSettings.aspectRatio = JdiVector2Int{frame.aspectRatio.x, frame.aspectRatio.y};
  out.frameSettings.orientation =
      frame.orientation.is<TakeOrientationPortrait>() ? JdiTakeOrientation::portrait() : JdiTakeOrientation::landscape();
  out.frameSettings.orientationCaptureDirection = frame.orientationCaptureDirection.is<TakeOrientationCaptureDirectionUp>()
                                                      ? JdiTakeOrientationCaptureDirection::up()
                                                      : JdiTakeOrientationCaptureDirection::down();
  out.frameSettings.animationTimeOffset = frame.animationTimeOffset;
  out.frameSettings.frameRate = frame.frameRate;
  if (take.takeType.is<StillARTakeType>()) {
    out.takeType = JdiTakeType::arStill();
  } else if (take.takeType.is<VideoARTakeType>()) {
    out.takeType = JdiTakeType::arVideo();
  } else {
    throw std::runtime_error("unhandled " + take.takeType.toString());
  }
  if (take.takeConfig.experimentalFeatures) {
    std::vector<JdiTakeExperimentalFeature> features;
    for (const std::optional<std::string>& name : *take.takeConfig.experimentalFeatures) {
      features.push_back(name == "HumanGeoNodes" ? JdiTakeExperimentalFeature::humanGeoNodes() : JdiTakeExperimentalFeature::unknown());
    }
    out.experimentalFeatures = std::move(features);
  }
  out.composableVersionTakeClipFrameCount = takeFeedClipFrameCount(version);
  return out;
}

}  // namespace

JdiHumanOcclusionType getJdiHumanOcclusionType(const TakeType& takeType) {
  const HumanOcclusionPreference* preference = nullptr;
  if (const auto* still = takeType.as<StillARTakeType>()) preference = &still->humanOcclusion;
  if (const auto* video = takeType.as<VideoARTakeType>()) preference = &video->humanOcclusion;
  if (!preference) return JdiHumanOcclusionType::disabled();
  if (preference->is<HumanOcclusionPreferencePreferHumanStencil>()) return JdiHumanOcclusionType::stencil();
  if (preference->is<HumanOcclusionPreferencePreferHumanDepth>()) return JdiHumanOcclusionType::depth();
  return JdiHumanOcclusionType::disabled();
}

QCoro::Task<HTTPResponse> handleTakeFeedRequest(PluginController& endpoint, TakeFeedRequest request) {
  requestHandlersLog().finer("received takeFeedRequest " + request.toString());
  state::Container& container = endpoint.handlerContainer();
  const state::WorkGuard guard = endpoint.guard();
  const std::string uid = request.composableUid;
  std::optional<Composable> scene;
  std::optional<ComposableVersion> current;
  std::string failure;
  try {
    const std::string missing = "composable not found";
    const ComposableWrapper record = co_await requestHandlersCachedComposable(container, uid, missing);
    requestHandlersCheckAlive(guard);
    const auto sceneHolder = composableStateControllerProvider(record.id);
    const state::Subscription sceneHold = requestHandlersHold(container, sceneHolder);
    scene = co_await container.notifier(sceneHolder).getData();
    requestHandlersCheckAlive(guard);
    if (!scene->currentComposableVersionId) throw PluginRequestRefused("composable has no current version");
    const auto versionHolder = composableVersionStateControllerProvider(*scene->currentComposableVersionId);
    const state::Subscription versionHold = requestHandlersHold(container, versionHolder);
    current = co_await container.notifier(versionHolder).getData();
    requestHandlersCheckAlive(guard);
    requestHandlersLog().finer("fetching takes for c-" + uid);
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& e) {
    failure = requestHandlersFailureText(e);
  }
  if (!current) {
    requestHandlersLog().severe("failed to fetch composable c-" + uid + " " + failure);
    co_return takeFeedFailed("Unable to fetch composable " + uid);
  }

  try {
    const std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(container, cacheDatabaseProvider);
    requestHandlersCheckAlive(guard);
    const std::vector<TakeWrapper> records = findTakes(db->takeWrappers(), scene->id, std::string(DefaultTakeStatus::kText));
    const DepFiles::Folders folders = depFoldersOf(container);
    const TakeReader reader = container.read(takeReaderProvider);
    // The versions of the takes, each read once and all at once.
    std::vector<std::int64_t> versionIds;
    for (const TakeWrapper& r : records) {
      if (std::find(versionIds.begin(), versionIds.end(), r.composableVersionId) == versionIds.end()) {
        versionIds.push_back(r.composableVersionId);
      }
    }
    std::vector<QCoro::Task<ComposableVersion>> versionReads;
    for (std::int64_t id : versionIds) versionReads.push_back(takeFeedVersion(&container, guard, id));
    QCoro::Task<std::vector<ComposableVersion>> readingVersions = takeFeedAwaitAll(std::move(versionReads));
    std::vector<ComposableVersion> versionList = co_await readingVersions;
    requestHandlersCheckAlive(guard);
    std::map<std::int64_t, std::shared_ptr<const ComposableVersion>> versions;
    for (std::size_t i = 0; i < versionIds.size(); ++i) {
      versions[versionIds[i]] = std::make_shared<const ComposableVersion>(std::move(versionList[i]));
    }
    std::vector<QCoro::Task<TakeFeedTriple>> gathering;
    gathering.reserve(records.size());
    for (const TakeWrapper& r : records) {
      gathering.push_back(takeFeedGather(&container, guard, reader, r.id, versions.at(r.composableVersionId), folders.deps));
    }
    QCoro::Task<std::vector<TakeFeedTriple>> gatheringAll = takeFeedAwaitAll(std::move(gathering));
    std::vector<TakeFeedTriple> triples = co_await gatheringAll;
    requestHandlersCheckAlive(guard);
    requestHandlersLog().finer("found " + std::to_string(triples.size()) + " takes");
    std::erase_if(triples, [](const TakeFeedTriple& t) { return !t.downloaded; });
    requestHandlersLog().finer("found " + std::to_string(triples.size()) + " downloaded takes");

    // The folder of the asking blend file, only when the add-on names it absolutely: a relative
    // path would be read against the application's own working folder.
    std::optional<QString> blendFolder;
    const QFileInfo blendFile(QString::fromStdString(request.blendFilePath));
    if (!request.blendFilePath.empty() && blendFile.isAbsolute()) blendFolder = blendFile.absolutePath();
    const std::optional<JdiArSkyCaptureConfig> skyCapture = takeFeedSkyCapture(*current);
    TakeFeedResponse response;
    for (std::size_t i = 0; i < triples.size(); ++i) {
      // A long feed lets the heartbeats and other requests in between.
      if (i > 0 && i % kTakeFeedBuildSlice == 0) {
        co_await nextLoopTurn();
        requestHandlersCheckAlive(guard);
      }
      response.takes.push_back(takeFeedBuild(container, triples[i], *current, folders.deps, blendFolder, skyCapture));
    }
    std::stable_sort(response.takes.begin(), response.takes.end(),
                     [](const JdiTake& a, const JdiTake& b) { return a.sequenceNumber < b.sequenceNumber; });
    requestHandlersLog().finer("responding with " + std::to_string(response.takes.size()) + " takes for c-" + uid);
    co_return takeFeedAnswer(std::move(response));
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& e) {
    failure = requestHandlersFailureText(e);
  }
  requestHandlersLog().severe("failed to fetch takes " + failure);
  co_return takeFeedFailed("Unable to fetch takes for composable " + uid);
}

QCoro::Task<HTTPResponse> handleComposableInfoRequest(PluginController& endpoint, ComposableInfoRequest request) {
  requestHandlersLog().info("handleComposableInfoRequest " + request.toString());
  state::Container& container = endpoint.handlerContainer();
  const state::WorkGuard guard = endpoint.guard();
  std::string failure;
  try {
    const std::string missing = "composable not found";
    const std::string uid = request.composableUid;
    const ComposableWrapper record = co_await requestHandlersCachedComposable(container, uid, missing);
    requestHandlersCheckAlive(guard);
    const auto sceneHolder = composableStateControllerProvider(record.id);
    const state::Subscription sceneHold = requestHandlersHold(container, sceneHolder);
    const Composable scene = co_await container.notifier(sceneHolder).fetchLatestData();
    requestHandlersCheckAlive(guard);

    const std::optional<std::int64_t> localBuilding = container.read(localBuildingComposableVersionProvider(scene.id));
    if (localBuilding) {
      // A save from Blender in progress: its own local steps, unfetched.
      const ComposableVersionState local = container.read(composableVersionStateControllerProvider(*localBuilding));
      ComposableInfoResponse response;
      response.infoResult = generateInfoResult(scene.name, local, container.read(clockProvider)->now());
      co_return requestHandlersInfoAnswer(std::move(response));
    }
    const std::optional<std::int64_t> versionId =
        scene.updatingComposableVersionId ? scene.updatingComposableVersionId : scene.currentComposableVersionId;
    if (!versionId) throw PluginRequestRefused("composable version not found");
    const auto versionHolder = composableVersionStateControllerProvider(*versionId);
    const state::Subscription versionHold = requestHandlersHold(container, versionHolder);
    const ComposableVersion version = co_await container.notifier(versionHolder).fetchLatestData(true);
    requestHandlersCheckAlive(guard);
    const DepFiles::Folders folders = depFoldersOf(container);
    const bool downloaded = co_await DepFiles::composableVersionIsDownloaded(version, folders);
    const bool extracted = co_await DepFiles::composableVersionIsExtracted(version, folders);
    requestHandlersCheckAlive(guard);
    const Instant now = container.read(clockProvider)->now();
    const ComposableVersionState synced =
        ComposableVersionState::synced(version, LoadSource::network(), now, downloaded, extracted, false);
    ComposableInfoResponse response;
    response.infoResult = generateInfoResult(scene.name, synced, now);
    co_return requestHandlersInfoAnswer(std::move(response));
  } catch (const std::logic_error&) {
    throw;  // our own fault: the endpoint's failure reply
  } catch (const std::exception& e) {
    failure = requestHandlersFailureText(e);
  }
  requestHandlersLog().severe("error fetching composable info " + failure);
  ComposableInfoResponse response;
  response.errorMessage = requestHandlersReplaceAll(failure, "Exception:", "Error:");
  co_return requestHandlersInfoAnswer(std::move(response));
}

QCoro::Task<HTTPResponse> handleComposableSaveRequest(PluginController& endpoint, ComposableSaveRequest request) {
  requestHandlersLog().info("received composableSaveRequest " + request.toString());
  state::Container& container = endpoint.handlerContainer();
  const state::WorkGuard guard = endpoint.guard();
  std::string failure;
  try {
    const std::string missing = "composable c-" + request.composableUid + " not found";
    const std::string uid = request.composableUid;
    const ComposableWrapper record = co_await requestHandlersCachedComposable(container, uid, missing);
    requestHandlersCheckAlive(guard);
    const auto sceneHolder = composableStateControllerProvider(record.id);
    const state::Subscription sceneHold = requestHandlersHold(container, sceneHolder);
    const Composable scene = co_await container.notifier(sceneHolder).fetchLatestData();
    requestHandlersCheckAlive(guard);
    if (!scene.currentComposableVersionId) throw PluginRequestRefused("latest composable version not found");

    const auto versionHolder = composableVersionStateControllerProvider(*scene.currentComposableVersionId);
    const state::Subscription versionHold = requestHandlersHold(container, versionHolder);
    const ComposableVersion fetched = co_await container.notifier(versionHolder).fetchLatestData(true);
    requestHandlersCheckAlive(guard);
    std::optional<ComposableVersion> base;
    if (fetched.status.is<DefaultComposableVersionStatus>()) {
      base = fetched;
    } else if (fetched.status.is<CancelledComposableVersionStatus>() || fetched.status.is<FailedComposableVersionStatus>()) {
      base = co_await container.notifier(versionHolder).fetchLatestData(true);
      requestHandlersCheckAlive(guard);
    } else if (fetched.status.is<BuildingComposableVersionStatus>()) {
      throw PluginRequestRefused("composable version is currently building");
    } else if (fetched.status.is<DeletedComposableVersionStatus>()) {
      throw PluginRequestRefused("composable version is deleted");
    } else {
      throw PluginRequestRefused("composable version " + std::to_string(fetched.contentVersion) + " is in an unknown state");
    }
    const DepFiles::Folders folders = depFoldersOf(container);
    const ComposableVersion baseVersion = *base;
    const bool downloaded = co_await DepFiles::composableVersionIsDownloaded(baseVersion, folders);
    requestHandlersCheckAlive(guard);
    if (!downloaded) {
      throw PluginRequestRefused("composable version " + std::to_string(base->contentVersion) + " not downloaded");
    }
    const std::optional<std::string> finalChecksum = requestHandlersFinalChecksum(fetched);
    if (!finalChecksum) throw PluginRequestRefused("Dependency data for update not found.");
    // Checked after the waits: a save of this scene that started meanwhile counts too. Two runs
    // on one base would make two versions of it.
    if (container.read(localBuildingComposableVersionProvider(scene.id))) {
      throw PluginRequestRefused("composable c-" + scene.uid + " is already being saved");
    }
    ComposableVersionStateController& baseHolder = container.notifier(composableVersionStateControllerProvider(base->id));
    launch(baseHolder.updateBlendScene(*finalChecksum, scene, *base), "plugin_controller");
    co_return requestHandlersSaveAnswer(true);
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& e) {
    failure = requestHandlersFailureText(e);
  }
  requestHandlersLog().severe(failure);
  co_return requestHandlersSaveAnswer(false);
}

PluginMessageHandlers defaultPluginMessageHandlers() {
  PluginMessageHandlers handlers;
  handlers.takeFeed = handleTakeFeedRequest;
  handlers.composableInfo = handleComposableInfoRequest;
  handlers.composableSave = handleComposableSaveRequest;
  return handlers;
}

}  // namespace vorlane
