#include "app/state/http_connection/plugin_request_handlers.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/data_models/composables/dep_helpers.h"
#include "app/data_models/three_d_interface/outbound_handler.h"
#include "app/rest/api_exception.h"
#include "app/state/await_async.h"
#include "app/state/composable/composable_state_controller.h"
#include "app/state/composable/composable_version_state_controller.h"
#include "app/state/composable/dep_folders.h"
#include "app/state/composable/local_building_provider.h"
#include "app/state/http_connection/composable_info.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/storage/cache_database/local_cache_database.h"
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

}  // namespace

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
    const DepHelpers::Folders folders = depFoldersOf(container);
    const bool downloaded = co_await DepHelpers::composableVersionIsDownloaded(version, folders);
    const bool extracted = co_await DepHelpers::composableVersionIsExtracted(version, folders);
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
    const DepHelpers::Folders folders = depFoldersOf(container);
    const ComposableVersion baseVersion = *base;
    const bool downloaded = co_await DepHelpers::composableVersionIsDownloaded(baseVersion, folders);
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
  handlers.composableInfo = handleComposableInfoRequest;
  handlers.composableSave = handleComposableSaveRequest;
  return handlers;
}

}  // namespace vorlane
