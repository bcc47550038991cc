/*
 * Answers three add-on messages, the take feed, the composable info and the save, and hands their
 * handlers to the endpoint as one table. Each handler is a coroutine that finds the composable in
 * the local cache by uid, reads its scene and version through state holders it keeps held, and
 * turns the outcome into a JSON answer. The endpoint can close while a handler waits, so a
 * WorkGuard taken at the start is tested between the steps. The feed first gathers what it needs,
 * then leaves file tests and JSON writing to one worker job with its own copies. A
 * std::logic_error leaves the handler, while other standard exceptions become a failure answer.
 */
#include "app/state/http_connection/plugin_request_handlers.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/data_models/three_d_interface/outbound_handler.h"
#include "app/rest/api_exception.h"
#include "app/state/asset_unpacker/asset_unpacker_controller.h"
#include "app/state/await_async.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_save_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/dep_folders.h"
#include "app/state/composables/local_building_provider.h"
#include "app/state/http_connection/composable_info.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/takes/take_reader.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/storage/cache_database/wrappers/take_wrapper.h"
#include "app/storage/dep_files.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace request_handlers {
namespace {

Logger& log() { return Logger::get("plugin_controller"); }

// A refusal of a request, told to the add-on (info) or only logged (save).
class RequestRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The add-on is told the service's own text of a REST failure as it stands.
std::string failureText(const std::exception& e) {
  // ApiException has to be picked out first, because its toString carries the text the add-on is
  // meant to see. Other exceptions give their what() text, passed through exceptionText.
  if (const auto* api = dynamic_cast<const ApiException*>(&e)) return api->toString();
  return exceptionText(e.what());
}

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty: an empty one is found at every
// position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Meant to follow a co_await, since the endpoint may have closed during the wait, and to come
// before the container is used again. It throws a runtime_error and not a logic_error, so the
// handlers treat a closed endpoint like an ordinary failed request.
void checkAlive(const state::WorkGuard& guard) {
  if (guard.stale()) throw std::runtime_error("endpoint closed");
}

// The caller's arguments outlive the wait: it awaits at once.
QCoro::Task<ComposableWrapper> cachedComposable(state::Container& container, const std::string& uid,
                                                const std::string& missing) {
  const std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(container, cacheDatabaseProvider);
  std::optional<ComposableWrapper> record = db->composableWrappers().getByUid(uid);
  // A uid missing from the cache is an expected refusal. The caller supplies the text because the
  // handlers word it differently: the save names the composable in it, the other two do not.
  if (!record) throw RequestRefused(missing);
  ComposableWrapper found = *record;
  co_return found;
}

// Only a Blender scene whose blend status is testing or ready has a final checksum. Another scene
// type or another status gives none, and the save handler then refuses, having nothing to base the
// update on.
std::optional<std::string> finalChecksumOf(const ComposableVersion& version) {
  const auto* scene = version.composableType.as<SceneComposableType>();
  const auto* blender = scene ? scene->sceneType.as<BlenderSceneType>() : nullptr;
  if (!blender) return std::nullopt;
  if (const auto* t = blender->blendSceneStatus.as<TestingBlendSceneStatus>()) return t->blendFinalChecksum;
  if (const auto* r = blender->blendSceneStatus.as<ReadyBlendSceneStatus>()) return r->blendFinalChecksum;
  return std::nullopt;
}

HTTPResponse infoAnswer(ComposableInfoResponse response) {
  return HTTPResponse::json(
      OutboundHandler::composable(OutboundComposableJdi::composableInfoResponse(std::move(response))).toJson());
}

HTTPResponse saveAnswer(bool success) {
  ComposableSaveResponse response;
  response.success = success;
  // The add-on gets this one fixed text whatever the reason was; the real reason goes to the log
  // in handleComposableSaveRequest.
  if (!success) response.errorMessage = kPluginSaveFailedText;
  return HTTPResponse::json(
      OutboundHandler::composable(OutboundComposableJdi::composableSaveResponse(std::move(response))).toJson());
}

// Take feed.

constexpr std::int64_t kFeedPageTakes = 50;

HTTPResponse feedAnswer(TakeFeedResponse response) {
  return HTTPResponse::json(OutboundHandler::take(OutboundTakeJdi::takeFeedResponse(std::move(response))).toJson());
}

// A failed feed is still an ordinary take feed answer: its list of takes stays empty and
// errorMessage is set, so the add-on tells failure from "no takes" by the message and not by the
// list.
HTTPResponse feedFailed(std::string errorMessage) {
  TakeFeedResponse response;
  response.errorMessage = std::move(errorMessage);
  return feedAnswer(std::move(response));
}

QCoro::Task<ComposableVersion> feedVersion(state::Container* container, state::WorkGuard guard,
                                           std::int64_t versionId) {
  const auto versionHolder = composableVersionStateControllerProvider(versionId);
  // The subscription lives in the coroutine's frame and so holds the version's state for as long
  // as the read is awaited. The container comes as a pointer and the guard as a copy, since
  // several of these reads are under way together and each needs its own.
  const state::Subscription hold = container->keepHeld(versionHolder);
  ComposableVersion version = co_await container->notifier(versionHolder).getData();
  checkAlive(guard);
  co_return version;
}

// Awaits every task; the first failure is raised once all have ended, so that none is left
// running on the container after the answer.
template <typename T>
QCoro::Task<std::vector<T>> feedAwaitAll(std::vector<QCoro::Task<T>> tasks) {
  std::vector<T> out;
  out.reserve(tasks.size());
  std::exception_ptr firstFailure;
  for (QCoro::Task<T>& t : tasks) {
    try {
      // The tasks are already running when they arrive here, so awaiting them one after another
      // costs no concurrency. It also keeps the results in the order of the tasks, which the
      // caller relies on to match them with its ids by index.
      T value = co_await t;
      out.push_back(std::move(value));
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  // After a failure the results are short and their indexes no longer match the tasks. Raising
  // here keeps such a list from being returned.
  if (firstFailure) std::rethrow_exception(firstFailure);
  co_return out;
}

std::optional<std::string> feedText(const std::optional<QString>& path) {
  if (!path) return std::nullopt;
  return path->toStdString();
}

// The file inside the blend folder as a Blender-relative path when it is there, else the current
// version's file in the dependencies folder (not tested: the add-on reports a missing one).
template <typename InFolder, typename Relative, typename InDeps>
std::optional<std::string> feedEnvironmentPath(const std::optional<QString>& blendFolder, InFolder inFolder,
                                               Relative relative, InDeps inDeps) {
  // Two forms of one path are in play: the full path serves to test the file from this process,
  // and the relative one is what the add-on receives. With no blend folder, no path in it, or
  // something there that is not a regular file, the dependencies folder is used.
  if (blendFolder) {
    const std::optional<QString> local = inFolder(*blendFolder);
    if (local && QFileInfo(*local).isFile()) return feedText(relative(*blendFolder));
  }
  return feedText(inDeps());
}

std::optional<JdiComposableValueOverrides> feedValueOverrides(const ComposableVersion& version) {
  const auto* scene = version.composableType.as<SceneComposableType>();
  if (!scene) return std::nullopt;
  std::optional<ComposableValueOverrides> overrides;
  if (const auto* standard = scene->sceneType.as<StandardSceneType>()) overrides = standard->valueOverrides;
  if (const auto* blender = scene->sceneType.as<BlenderSceneType>()) overrides = blender->valueOverrides;
  // Without an hdriIntensity no overrides are sent, even when sunEnabled is set. Scene types other
  // than standard and Blender leave the overrides empty and end here as well.
  if (!overrides || !overrides->hdriIntensity) return std::nullopt;
  JdiComposableValueOverrides out;
  out.hdriIntensity = overrides->hdriIntensity;
  out.sunEnabled = overrides->sunEnabled;
  return out;
}

std::optional<JdiArSkyCaptureConfig> feedSkyCapture(const ComposableVersion& current) {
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

// The count comes from the first animation of a ready proxy: animations of 120 and 48 frames give
// 120. A version without a Blender scene, with a proxy that is not ready, or with no animations
// gives none.
std::optional<std::int64_t> feedClipFrameCount(const ComposableVersion& version) {
  const auto* scene = version.composableType.as<SceneComposableType>();
  const auto* blender = scene ? scene->sceneType.as<BlenderSceneType>() : nullptr;
  const auto* ready = blender ? blender->proxyStatus.as<ReadyProxyStatus>() : nullptr;
  if (!ready || ready->animations.empty()) return std::nullopt;
  return ready->animations.front().frameCount;
}

// What the takes' answers read of the application, read once, before they are built.
struct TakeFeedLook {
  // Shared and const, because the worker reads the same version object that the table of versions
  // holds. The rest of the struct is held by value, so the worker needs neither the container nor
  // the configuration.
  std::shared_ptr<const ComposableVersion> current;
  QString deps;
  std::optional<QString> blendFolder;
  std::optional<JdiArSkyCaptureConfig> skyCapture;
  AssetUnpackerState unpacker;
  double exposureOffset = 0;
  double exposureScaleValue = 0;
  double directionLightIntensity = 0;
  double directSunHdriIntensityMultiplier = 0;
};

// The environment files of the takes of one version: the same for each of them.
struct TakeFeedEnvironment {
  std::optional<std::string> hdri;
  std::optional<std::string> mesh;
};

// Two versions are mixed here on purpose of the lookup order: files in the blend folder are looked
// up by the take's own version, the fallback by the current one. For a take of version 5 while 7
// is current, the blend folder is searched for the files of 5, and failing that the paths of 7 are
// given.
TakeFeedEnvironment feedEnvironment(const ComposableVersion& version, const TakeFeedLook& look) {
  const ComposableVersion& current = *look.current;
  const QString& deps = look.deps;
  const std::optional<QString>& blendFolder = look.blendFolder;
  TakeFeedEnvironment out;
  out.hdri = feedEnvironmentPath(
      blendFolder, [&](const QString& f) { return version.getBlendSceneHdriPath(f); },
      [&](const QString& f) { return version.getRelativeBlendSceneHdriPath(f); },
      [&] { return current.getHdriPath(deps); });
  out.mesh = feedEnvironmentPath(
      blendFolder, [&](const QString& f) { return version.getBlendSceneEnvironmentMeshPath(f); },
      [&](const QString& f) { return version.getRelativeBlendSceneEnvironmentMeshPath(f); },
      [&] { return current.getEnvironmentMeshPath(deps); });
  return out;
}

JdiTake feedBuild(const DepFiles::TakeOfVersion& of, const TakeFeedEnvironment& environment, const TakeFeedLook& look) {
  const Take& take = *of.take;
  const ComposableVersion& version = *of.version;
  const QString& deps = look.deps;
  JdiTake out;
  const std::optional<QString> frameData = take.getFrameData(deps);
  const std::optional<QString> backplate = take.getBackplatePath(deps);
  // These two paths are required, unlike the depth, matte and environment paths, which may stay
  // empty. The exception is caught around the whole loop in feedWrite, so one take without them
  // fails the entire feed and is not merely left out.
  if (!frameData || !backplate) throw std::runtime_error("failed to fetch frameDataPath or backplatePath");
  out.frameDataPath = frameData->toStdString();
  out.backplatePath = backplate->toStdString();
  out.environmentHdri = environment.hdri;
  out.environmentMeshPath = environment.mesh;
  const auto* unpacked = look.unpacker.as<AssetUnpackerStateUnpacked>();
  // The compositor path exists only in the unpacked state, so a take cannot be built before the
  // assets are unpacked. A feed without downloaded takes never gets here and is answered in any
  // unpacker state.
  if (!unpacked) throw std::runtime_error("unhandled " + look.unpacker.toString());
  out.compositorFilepath = unpacked->compositorPath;
  out.exposureOffset = look.exposureOffset;
  out.exposureScaleValue = look.exposureScaleValue;
  out.directionLightIntensity = look.directionLightIntensity;
  out.directSunHdriIntensityMultiplier = look.directSunHdriIntensityMultiplier;
  out.uid = take.uid;
  out.valueOverrides = feedValueOverrides(version);
  // The sky capture is that of the current version and so equal for all takes of the answer,
  // whereas the value overrides above and the clip frame count below belong to the take's own
  // version.
  out.arSkyCaptureConfig = look.skyCapture;
  out.sequenceNumber = take.sequenceNumber;
  out.depthPath = feedText(take.getDepthPath(deps, true, QStringLiteral("frame_000000.exr")));
  out.humanDepthPath = feedText(take.getHumanDepthPath(deps, true, QStringLiteral("frame_000000.exr")));
  out.humanMattePath = feedText(take.getHumanMattePath(deps));
  out.humanOcclusionType = getJdiHumanOcclusionType(take.takeType);
  const FrameSettings& frame = take.frameSettings;
  out.frameSettings.backplateResolution = JdiVector2Int{frame.backplateResolution.x, frame.backplateResolution.y};
  out.frameSettings.aspectRatio = JdiVector2Int{frame.aspectRatio.x, frame.aspectRatio.y};
  // Orientation and capture direction each have a default side: what is not portrait is sent as
  // landscape, and what is not up is sent as down. The take type further down has no such default
  // and throws.
  out.frameSettings.orientation = frame.orientation.is<TakeOrientationPortrait>() ? JdiTakeOrientation::portrait()
                                                                                  : JdiTakeOrientation::landscape();
  out.frameSettings.orientationCaptureDirection =
      frame.orientationCaptureDirection.is<TakeOrientationCaptureDirectionUp>()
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
      // Entries are kept one for one, so the list sent is as long as the stored one:
      // "HumanGeoNodes", a null and "Other" become humanGeoNodes, unknown, unknown. Comparing an
      // empty optional with text is simply false, so a null needs no test of its own. A missing
      // list stays unset, while an empty one is sent empty.
      features.push_back(name == "HumanGeoNodes" ? JdiTakeExperimentalFeature::humanGeoNodes()
                                                 : JdiTakeExperimentalFeature::unknown());
    }
    out.experimentalFeatures = std::move(features);
  }
  out.composableVersionTakeClipFrameCount = feedClipFrameCount(version);
  return out;
}

// The answer of the downloaded takes, written out, or why it could not be.
struct TakeFeedWritten {
  QByteArray json;
  std::size_t found = 0;
  std::size_t takes = 0;
  std::vector<DepFiles::TakeOnDisk> onDisk;
  std::exception_ptr failure;
};

// The feed's heavy part in one job on a worker: the cached copies parsed, the takes' files
// tested, the answer of the downloaded ones built and written. A plain function, given run's
// own copies.
TakeFeedWritten feedWrite(const std::vector<TakeWrapper>& records, std::vector<CachedTakeRead> reads,
                          const std::map<std::int64_t, std::shared_ptr<const ComposableVersion>>& versions,
                          const TakeFeedLook& look) {
  TakeFeedWritten out;
  try {
    // Fills in the reads that readHeldTakes left open. The two lists run in parallel, reads[i]
    // belonging to records[i], so neither may be sorted or filtered before the loop below has
    // joined them.
    parseUnheldTakes(reads, records);
    std::vector<DepFiles::TakeOfVersion> takes;
    takes.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (reads[i].failure) std::rethrow_exception(reads[i].failure);
      // Every version id found in the records must be in the table, which the handler ensures by
      // collecting the ids from these same records. A missing one makes at() throw
      // std::out_of_range, a logic_error, which the handler lets through instead of answering with
      // a feed error.
      takes.push_back({std::move(reads[i].take), versions.at(records[i].composableVersionId)});
    }
    out.found = takes.size();
    out.onDisk = DepFiles::takesOnDisk(takes, look.deps);
    TakeFeedResponse response;
    response.takes.reserve(takes.size());
    // Tested once a version, not once a take.
    std::map<const ComposableVersion*, TakeFeedEnvironment> environments;
    for (std::size_t i = 0; i < takes.size(); ++i) {
      // The test results share their index with takes, so a take not fully present is skipped here
      // and not removed from the list. With 10 takes of which 3 are absent, found is 10 and the
      // answer carries 7.
      if (!out.onDisk[i].present) continue;
      const ComposableVersion* version = takes[i].version.get();
      // The pointer serves as the key because the table holds a single object for each version id,
      // and takes keeps those objects alive during the loop. For 60 takes of two versions,
      // feedEnvironment and its file tests run twice.
      auto environment = environments.find(version);
      if (environment == environments.end())
        environment = environments.emplace(version, feedEnvironment(*version, look)).first;
      response.takes.push_back(feedBuild(takes[i], environment->second, look));
    }
    // Counted before the response is moved into the outbound message below, after which its list
    // can no longer be relied on.
    out.takes = response.takes.size();
    // The records arrive in reading order, not in sequence order. A stable sort leaves takes with
    // the same sequence number in the order they were read, so repeated requests do not shuffle
    // them.
    std::stable_sort(response.takes.begin(), response.takes.end(),
                     [](const JdiTake& a, const JdiTake& b) { return a.sequenceNumber < b.sequenceNumber; });
    std::string text;
    OutboundHandler::take(OutboundTakeJdi::takeFeedResponse(std::move(response))).appendJson(text);
    out.json = QByteArray::fromStdString(text);
  } catch (...) {
    // Carried in the result so that the exception reaches the handler with its own type. Thrown
    // out of the job, it would come through QtConcurrent as a Qt exception, and the handler's
    // choice between logic errors and other failures would no longer work.
    out.failure = std::current_exception();
  }
  return out;
}

}  // namespace
}  // namespace request_handlers

// Only still and video AR takes carry a preference; other take types, and preferences other than
// stencil and depth, count as disabled. The pointer refers into the argument and is used only
// within the call.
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
  request_handlers::log().finer("received takeFeedRequest " + request.toString());
  state::Container& container = endpoint.handlerContainer();
  const state::WorkGuard guard = endpoint.guard();
  const std::string uid = request.composableUid;
  std::optional<Composable> scene;
  std::optional<ComposableVersion> current;
  std::string failure;
  try {
    const std::string missing = "composable not found";
    const ComposableWrapper record = co_await request_handlers::cachedComposable(container, uid, missing);
    request_handlers::checkAlive(guard);
    const auto sceneHolder = composableStateControllerProvider(record.id);
    const state::Subscription sceneHold = container.keepHeld(sceneHolder);
    scene = co_await container.notifier(sceneHolder).getData();
    request_handlers::checkAlive(guard);
    // The refusal is a runtime_error, so it lands in the general handler below and its text goes
    // to the log. The add-on hears only that the composable could not be fetched.
    if (!scene->currentComposableVersionId) throw request_handlers::RequestRefused("composable has no current version");
    const auto versionHolder = composableVersionStateControllerProvider(*scene->currentComposableVersionId);
    const state::Subscription versionHold = container.keepHeld(versionHolder);
    current = co_await container.notifier(versionHolder).getData();
    request_handlers::checkAlive(guard);
    request_handlers::log().finer("fetching takes for c-" + uid);
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& e) {
    failure = request_handlers::failureText(e);
  }
  if (!current) {
    request_handlers::log().severe("failed to fetch composable c-" + uid + " " + failure);
    co_return request_handlers::feedFailed("Unable to fetch composable " + uid);
  }

  try {
    // The loop serves the other add-ons between the steps on it: the cached takes are read a
    // page at a time, each page some hundred microseconds.
    co_await nextLoopTurn();
    const std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(container, cacheDatabaseProvider);
    request_handlers::checkAlive(guard);
    std::vector<TakeWrapper> records;
    for (bool more = true; more;) {
      // Each page continues from the id of the last record collected, the first from the smallest
      // possible id, so a negative id is not passed over. This needs the pages to come in rising
      // id order.
      const std::int64_t after = records.empty() ? std::numeric_limits<std::int64_t>::min() : records.back().id;
      std::vector<TakeWrapper> page = findTakes(db->takeWrappers(), scene->id, std::string(DefaultTakeStatus::kText),
                                                after, request_handlers::kFeedPageTakes);
      // A full page means there may be more. 120 takes are read as 50, 50 and 20; exactly 100 take
      // a third, empty page to find the end.
      more = static_cast<std::int64_t>(page.size()) == request_handlers::kFeedPageTakes;
      records.insert(records.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
      co_await nextLoopTurn();
      request_handlers::checkAlive(guard);
    }
    const DepFiles::Folders folders = depFoldersOf(container);
    // The current version is moved out here, so the optional must not be read from now on; later
    // steps use the shared copy.
    const auto currentShared = std::make_shared<const ComposableVersion>(std::move(*current));
    // The versions of the takes, each read once and all at once; the current one was just read.
    std::vector<std::int64_t> versionIds;
    // Gathers each other version once. With 7 as the current version and takes of 7, 5, 7, 5 and
    // 3, the ids to read are 5 and 3, and the table below ends up with all three.
    for (const TakeWrapper& r : records) {
      if (r.composableVersionId != currentShared->id &&
          std::find(versionIds.begin(), versionIds.end(), r.composableVersionId) == versionIds.end()) {
        versionIds.push_back(r.composableVersionId);
      }
    }
    std::map<std::int64_t, std::shared_ptr<const ComposableVersion>> versions{{currentShared->id, currentShared}};
    if (!versionIds.empty()) {
      std::vector<QCoro::Task<ComposableVersion>> versionReads;
      for (std::int64_t id : versionIds) versionReads.push_back(request_handlers::feedVersion(&container, guard, id));
      QCoro::Task<std::vector<ComposableVersion>> readingVersions =
          request_handlers::feedAwaitAll(std::move(versionReads));
      std::vector<ComposableVersion> versionList = co_await readingVersions;
      request_handlers::checkAlive(guard);
      for (std::size_t i = 0; i < versionIds.size(); ++i) {
        versions[versionIds[i]] = std::make_shared<const ComposableVersion>(std::move(versionList[i]));
      }
    }
    // The takes with a holder read through it; the rest of the work in one job on a worker.
    std::vector<CachedTakeRead> held = co_await readHeldTakes(container, records);
    request_handlers::checkAlive(guard);
    // The folder of the asking blend file, only when the add-on names it absolutely: a relative
    // path would be read against the application's own working folder.
    std::optional<QString> blendFolder;
    const QFileInfo blendFile(QString::fromStdString(request.blendFilePath));
    // Only the folder is kept: "/work/shot/scene.blend" gives "/work/shot". With an empty or
    // relative path it stays unset, and the environment files then come from the dependencies
    // folder.
    if (!request.blendFilePath.empty() && blendFile.isAbsolute()) blendFolder = blendFile.absolutePath();
    // Built from the application's state as it is now.
    const RemoteConfigController& config = container.notifier(remoteConfigStateProvider);
    // Filled by position, so the values must follow the order of the struct's fields. The last
    // four are all doubles, and swapping two of them would compile and send wrong lighting values.
    request_handlers::TakeFeedLook look{currentShared,
                                        folders.deps,
                                        std::move(blendFolder),
                                        request_handlers::feedSkyCapture(*currentShared),
                                        container.read(assetUnpackerProvider),
                                        config.getDouble("exposure_offset"),
                                        config.getDouble("exposure_scale_value"),
                                        config.getDouble("direction_light_intensity"),
                                        config.getDouble("direct_sun_hdri_intensity_multiplier")};
    // The job owns its arguments, which is why they are moved in, and none of the four may be used
    // after this line. Container and guard stay behind: the closing of the endpoint is tested only
    // once the job has ended.
    request_handlers::TakeFeedWritten written = co_await QtConcurrent::run(
        request_handlers::feedWrite, std::move(records), std::move(held), std::move(versions), std::move(look));
    request_handlers::checkAlive(guard);
    if (written.failure) std::rethrow_exception(written.failure);
    request_handlers::log().finer("found " + std::to_string(written.found) + " takes");
    DepFiles::logTakesOnDisk(written.onDisk);
    request_handlers::log().finer("found " + std::to_string(written.takes) + " downloaded takes");
    request_handlers::log().finer("responding with " + std::to_string(written.takes) + " takes for c-" + uid);
    // The worker has already written the JSON, so it is passed on as text. Going through
    // feedAnswer would put the cost of serialising a long feed back on the loop.
    co_return HTTPResponse::jsonText(std::move(written.json));
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& e) {
    failure = request_handlers::failureText(e);
  }
  request_handlers::log().severe("failed to fetch takes " + failure);
  co_return request_handlers::feedFailed("Unable to fetch takes for composable " + uid);
}

QCoro::Task<HTTPResponse> handleComposableInfoRequest(PluginController& endpoint, ComposableInfoRequest request) {
  request_handlers::log().info("handleComposableInfoRequest " + request.toString());
  state::Container& container = endpoint.handlerContainer();
  const state::WorkGuard guard = endpoint.guard();
  std::string failure;
  try {
    const std::string missing = "composable not found";
    const std::string uid = request.composableUid;
    const ComposableWrapper record = co_await request_handlers::cachedComposable(container, uid, missing);
    request_handlers::checkAlive(guard);
    const auto sceneHolder = composableStateControllerProvider(record.id);
    const state::Subscription sceneHold = container.keepHeld(sceneHolder);
    const Composable scene = co_await container.notifier(sceneHolder).fetchLatestData();
    request_handlers::checkAlive(guard);

    // Read before the versions on the service are considered, so a running local save takes
    // precedence over them and the add-on sees its own progress.
    const std::optional<std::int64_t> localBuilding = container.read(localBuildingComposableVersionProvider(scene.id));
    if (localBuilding) {
      // A save from Blender in progress: its own local steps, unfetched.
      const ComposableVersionState local = container.read(composableVersionStateControllerProvider(*localBuilding));
      ComposableInfoResponse response;
      response.infoResult = generateInfoResult(scene.name, local, container.read(clockProvider)->now());
      co_return request_handlers::infoAnswer(std::move(response));
    }
    // A version being updated goes before the current one: with 12 updating and 11 current, the
    // add-on is told about 12. Only when both are absent is the request refused.
    const std::optional<std::int64_t> versionId =
        scene.updatingComposableVersionId ? scene.updatingComposableVersionId : scene.currentComposableVersionId;
    if (!versionId) throw request_handlers::RequestRefused("composable version not found");
    const auto versionHolder = composableVersionStateControllerProvider(*versionId);
    const state::Subscription versionHold = container.keepHeld(versionHolder);
    const ComposableVersion version = co_await container.notifier(versionHolder).fetchLatestData(true);
    request_handlers::checkAlive(guard);
    const DepFiles::Folders folders = depFoldersOf(container);
    const bool downloaded = co_await DepFiles::composableVersionIsDownloaded(version, folders);
    const bool extracted = co_await DepFiles::composableVersionIsExtracted(version, folders);
    request_handlers::checkAlive(guard);
    // One reading of the clock serves both the state and the result made from it, so any age
    // worked out between them starts at zero.
    const Instant now = container.read(clockProvider)->now();
    const ComposableVersionState synced =
        ComposableVersionState::synced(version, LoadSource::network(), now, downloaded, extracted, false);
    ComposableInfoResponse response;
    response.infoResult = generateInfoResult(scene.name, synced, now);
    co_return request_handlers::infoAnswer(std::move(response));
  } catch (const std::logic_error&) {
    throw;  // our own fault: the endpoint's failure reply
  } catch (const std::exception& e) {
    failure = request_handlers::failureText(e);
  }
  request_handlers::log().severe("error fetching composable info " + failure);
  ComposableInfoResponse response;
  // The add-on gets the failure text itself here, unlike in the other two answers, with the
  // wording changed: "Exception: timed out" becomes "Error: timed out".
  response.errorMessage = request_handlers::replaceAll(failure, "Exception:", "Error:");
  co_return request_handlers::infoAnswer(std::move(response));
}

QCoro::Task<HTTPResponse> handleComposableSaveRequest(PluginController& endpoint, ComposableSaveRequest request) {
  request_handlers::log().info("received composableSaveRequest " + request.toString());
  state::Container& container = endpoint.handlerContainer();
  const state::WorkGuard guard = endpoint.guard();
  std::string failure;
  try {
    const std::string missing = "composable c-" + request.composableUid + " not found";
    const std::string uid = request.composableUid;
    const ComposableWrapper record = co_await request_handlers::cachedComposable(container, uid, missing);
    request_handlers::checkAlive(guard);
    const auto sceneHolder = composableStateControllerProvider(record.id);
    const state::Subscription sceneHold = container.keepHeld(sceneHolder);
    const Composable scene = co_await container.notifier(sceneHolder).fetchLatestData();
    request_handlers::checkAlive(guard);
    if (!scene.currentComposableVersionId)
      throw request_handlers::RequestRefused("latest composable version not found");

    const auto versionHolder = composableVersionStateControllerProvider(*scene.currentComposableVersionId);
    const state::Subscription versionHold = container.keepHeld(versionHolder);
    const ComposableVersion fetched = co_await container.notifier(versionHolder).fetchLatestData(true);
    request_handlers::checkAlive(guard);
    std::optional<ComposableVersion> base;
    // Decides by status whether this version can carry a new save. A default one is taken as it
    // stands, a cancelled or failed one is fetched once more, and the branches after that refuse.
    if (fetched.status.is<DefaultComposableVersionStatus>()) {
      base = fetched;
    } else if (fetched.status.is<CancelledComposableVersionStatus>() ||
               fetched.status.is<FailedComposableVersionStatus>()) {
      base = co_await container.notifier(versionHolder).fetchLatestData(true);
      request_handlers::checkAlive(guard);
    } else if (fetched.status.is<BuildingComposableVersionStatus>()) {
      throw request_handlers::RequestRefused("composable version is currently building");
    } else if (fetched.status.is<DeletedComposableVersionStatus>()) {
      throw request_handlers::RequestRefused("composable version is deleted");
    } else {
      // Catches a status that none of the branches above names, so a newly added one is refused
      // until it gets a branch of its own. Past this chain, base is set.
      throw request_handlers::RequestRefused("composable version " + std::to_string(fetched.contentVersion) +
                                             " is in an unknown state");
    }
    const DepFiles::Folders folders = depFoldersOf(container);
    const ComposableVersion baseVersion = *base;
    const bool downloaded = co_await DepFiles::composableVersionIsDownloaded(baseVersion, folders);
    request_handlers::checkAlive(guard);
    // The update starts from the files on disk, so the base has to be downloaded first. This test
    // waits, which is one reason why the test for a running save comes after it.
    if (!downloaded) {
      throw request_handlers::RequestRefused("composable version " + std::to_string(base->contentVersion) +
                                             " not downloaded");
    }
    const std::optional<std::string> finalChecksum = request_handlers::finalChecksumOf(fetched);
    if (!finalChecksum) throw request_handlers::RequestRefused("Dependency data for update not found.");
    // Checked after the waits: a save of this scene that started meanwhile counts too. Two runs
    // on one base would make two versions of it.
    if (container.read(localBuildingComposableVersionProvider(scene.id))) {
      throw request_handlers::RequestRefused("composable c-" + scene.uid + " is already being saved");
    }
    ComposableVersionSaveController& saves = container.notifier(composableVersionSaveControllerProvider(scene.id));
    // Started but not awaited: the answer below means that the save has begun, and a later failure
    // is not part of it. No co_await may come between the test for a running save and this line,
    // or another request could pass the same test in the gap.
    launch(saves.updateBlendScene(*finalChecksum, scene, *base), "plugin_controller");
    co_return request_handlers::saveAnswer(true);
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& e) {
    failure = request_handlers::failureText(e);
  }
  request_handlers::log().severe(failure);
  co_return request_handlers::saveAnswer(false);
}

// infoResult is left empty, since handleComposableInfoRequest calls generateInfoResult directly.
// Calling an empty std::function throws, so a user of this table has to test that member first.
PluginMessageHandlers defaultPluginMessageHandlers() {
  PluginMessageHandlers handlers;
  handlers.takeFeed = handleTakeFeedRequest;
  handlers.composableInfo = handleComposableInfoRequest;
  handlers.composableSave = handleComposableSaveRequest;
  return handlers;
}

}  // namespace vorlane
