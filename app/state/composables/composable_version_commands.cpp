/*
 * Runs the service commands of one composable version as coroutines that reach their holder only
 * through a VersionCommandHost. Retry, cancel and convert follow one path: copy the synced start
 * state, publish a transient state, send the request and write the answer to the cache. When a
 * step fails they restore the start state with the failure attached and raise an error. The two
 * splat commands leave the state alone and turn the first GraphQL answer into a Splat or an
 * exception. The holder's own members at the end build the host and start the matching command.
 */
#include "app/state/composables/composable_version_commands.h"

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/api/graphql/first_answer.h"
#include "app/data_models/common/backend_error_message.h"
#include "app/rest/api_exception.h"
#include "app/state/await_async.h"
#include "app/state/composables/composable_state_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/dep_folders.h"
#include "app/state/composables/local_building_provider.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/repositories/repository_providers.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/storage/dep_files.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"

namespace vorlane::version_commands {

namespace {

Logger& log() { return Logger::get("composable_version_state_controller"); }

std::string name(std::int64_t id) { return "cv-" + std::to_string(id); }

Instant nowOf(const VersionCommandHost& host) { return host.container->read(clockProvider)->now(); }

// The synced state a command starts from; anything else is refused before anything is sent.
cv_state::Synced requireSynced(const VersionCommandHost& host) {
  // `synced` points into this local state, so the function returns a copy. Commands keep that copy
  // across their own publications and restore from it when they fail.
  const ComposableVersionState current = host.state();
  const cv_state::Synced* synced = current.syncedOrNull();
  // The log form: a state's text may carry signed addresses.
  if (!synced) throw std::runtime_error("unhandled " + current.logText());
  return *synced;
}

// A live update may have brought a newer copy of the record while a command ran; the command's
// final state carries that one.
ComposableVersion newestRecord(const VersionCommandHost& host, ComposableVersion mine) {
  // A holder that has ended has no state to ask, so the command's own record stands. Otherwise the
  // shown record wins only with the same id and a strictly later time: against mine at 10:00, one
  // from 10:02 replaces it and one from 10:00 does not.
  if (!host.mounted()) return mine;
  const ComposableVersionState current = host.state();
  const ComposableVersion* seen = current.data();
  if (seen && seen->id == mine.id && seen->updatedAt > mine.updatedAt) return *seen;
  return mine;
}

// Host and version come by value because the coroutine frame must own them while the disk check is
// suspended; references could outlive the caller's objects.
QCoro::Task<bool> isDownloaded(VersionCommandHost host, ComposableVersion version) {
  co_return co_await DepFiles::composableVersionIsDownloaded(std::move(version), depFoldersOf(*host.container));
}

QCoro::Task<bool> isExtracted(VersionCommandHost host, ComposableVersion version) {
  co_return co_await DepFiles::composableVersionIsExtracted(std::move(version), depFoldersOf(*host.container));
}

// The command's last publication, taking in what a live update brought meanwhile.
void publishEnd(const VersionCommandHost& host, cv_state::Synced result) {
  // The check belongs here, right before the publication, because the callers have usually just
  // awaited a disk check during which the holder may have ended.
  if (!host.mounted()) return;
  host.publish(host.endOfStep ? host.endOfStep(std::move(result)) : std::move(result));
}

// The record a command ends on: without the holder's own account of live updates, the newest the
// state shows.
ComposableVersion endRecord(const VersionCommandHost& host, ComposableVersion mine) {
  // With endOfStep set, the merge with live updates happens in publishEnd, so the command's own
  // record goes through untouched; merging here as well would do that work twice.
  return host.endOfStep ? mine : newestRecord(host, std::move(mine));
}

// Restores the start state with fresh `downloaded` and the failure.
QCoro::Task<> restoreWithFailure(VersionCommandHost host, cv_state::Synced start, CVFailure failure) {
  // The record may be newer than the one in the start state and may list other files, so
  // `downloaded` is computed again for it. What copyWith is not given, such as `extracted`, comes
  // from the start state.
  const ComposableVersion record = endRecord(host, start.data);
  const bool downloaded = co_await isDownloaded(host, record);
  publishEnd(host, start.copyWith({.data = record, .downloaded = downloaded, .failure = std::move(failure)}));
}

// Needs only the container, so a command can still store its answer after the version holder has
// ended. Retry and cancel pass no full-update time, while convert passes the one of the created
// record.
QCoro::Task<> writeThroughHolder(state::Container* container, ComposableVersion version,
                                 std::optional<Instant> fullUpdatedAt) {
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*container, cacheDatabaseProvider);
  // An answer older than the cached copy (a live update came while the command ran) keeps it.
  const std::optional<ComposableVersionWrapper> cached = db->composableVersionWrappers().get(version.id);
  // Only a strictly newer cached copy blocks the write; with equal times the answer is written
  // over it.
  if (cached && cached->updatedAt > version.updatedAt) {
    log().warning(name(version.id) + " command answer is older than cache");
    co_return;
  }
  ComposableVersionStateController::writeToCache(version, *db, fullUpdatedAt, nullptr,
                                                 container->read(clockProvider)->now());
}

// The marker is kept per composable, not per version: it names the version being converted, and
// nullopt clears it.
void setLocalBuilding(const VersionCommandHost& host, std::int64_t composableId,
                      std::optional<std::int64_t> versionId) {
  host.container->notifier(localBuildingComposableVersionProvider(composableId)).set(versionId);
}

// Shared by both splat commands: `Data` is the answer type and `field` picks the splat out of it.
// It waits for the first answer only; a stream that gives none leaves `response` empty, which ends
// in the plain failure below.
template <class Data, class Field>
QCoro::Task<Splat> splatCommand(api::ResponseStreamPtr stream, Field field, std::string failurePrefix) {
  const std::optional<api::GraphqlResponse> response = co_await api::firstAnswer(std::move(stream));
  // The prefix also selects the log text. Changing the literal in generateSplat without changing
  // this one would make that command log as a regeneration.
  log().info(failurePrefix == "Failed to generate splat" ? "generating splat completed"
                                                         : "regenerating splat completed");
  const std::shared_ptr<const Data> data = response ? response->template dataAs<Data>() : nullptr;
  // Success needs an answer, no errors and data of the expected type; data that arrives together
  // with errors counts as a failure. `splat` may refer into `data`, so the result is built while
  // that pointer is held.
  if (response && !response->hasErrors() && data) {
    const auto& splat = field(*data);
    Splat result{splat.uid(), SplatStatus::fromGql(splat.status()), std::nullopt};
    co_return result;
  }
  // Joins the messages for the log, so "a" and "b" become "a; b; ". This detail stays there: the
  // exception below carries at most the service's error code.
  std::string errors;
  if (response && response->graphqlErrors) {
    for (const auto& e : *response->graphqlErrors) errors += e.message + "; ";
  }
  log().severe(redactForLog("graphqlErrors: " + errors + " linkException: " +
                            (response ? response->linkException.value_or("") : std::string("no answer"))));
  const std::optional<BackendErrorMessage> backend = response ? getBackendError(*response) : std::nullopt;
  // With a code, say 12, the text ends in ": 12"; without one it ends in a full stop.
  if (backend) throw std::runtime_error(failurePrefix + ": " + std::to_string(backend->code));
  throw std::runtime_error(failurePrefix + ".");
}

const auto& generatedSplatOf(const gql::GGenerateSplatData& d) { return d.generateSplat(); }
const auto& regeneratedSplatOf(const gql::GRegenerateSplatData& d) { return d.regenerateSplat(); }

}  // namespace

// Builds the host out of callbacks on a raw holder pointer. Only `mounted` checks whether that
// pointer still counts, so `state`, `publish` and `endOfStep` rely on their caller having asked it
// first.
VersionCommandHost versionCommandHostOf(state::Container& container, std::int64_t versionId,
                                        std::function<void(std::int64_t, Json)> queueComposableDelta) {
  ComposableVersionStateController& holder = container.notifier(composableVersionStateControllerProvider(versionId));
  ComposableVersionStateController* self = &holder;
  const state::WorkGuard alive = holder.guard();
  VersionCommandHost host;
  host.id = versionId;
  host.container = &container;
  // The order matters: the guard is tested first, so `self` is not touched once the holder is
  // gone.
  host.mounted = [self, alive] { return !alive.expired() && self->mounted(); };
  host.state = [self] { return self->state(); };
  host.publish = [self](ComposableVersionState next) { self->publish(std::move(next)); };
  host.endOfStep = [self](cv_state::Synced result) { return self->endOfStep(std::move(result)); };
  // Captures the container and not the holder, so the cache write does not depend on `mounted`.
  host.writeToCache = [c = &container](ComposableVersion v, std::optional<Instant> fullUpdatedAt) {
    return writeThroughHolder(c, std::move(v), fullUpdatedAt);
  };
  host.queueComposableDelta = std::move(queueComposableDelta);
  return host;
}

// Names the version the new Blender scene is made from. A standard scene with id 42 sends 42,
// while a Blender scene that itself came from 17 sends 17, so a repeated conversion goes back to
// the same source.
Json convertBody(const ComposableVersion& version) {
  const auto* scene = version.composableType.as<SceneComposableType>();
  // Redacted: the text forms of the kinds carry signed addresses.
  if (!scene) throw std::runtime_error("unhandled " + redactForLog(version.composableType.toString()));
  std::optional<std::int64_t> sourceId;
  if (scene->sceneType.as<StandardSceneType>()) {
    sourceId = version.id;
  } else if (const auto* blender = scene->sceneType.as<BlenderSceneType>()) {
    sourceId = blender->fromComposableVersionId;
  } else {
    throw std::runtime_error("unhandled " + redactForLog(scene->sceneType.toString()));
  }
  Json sceneType = Json::object();
  sceneType["scene_type_key"] = "BlenderComposableSceneType";
  // A Blender scene may have no source id; the key is then sent as null and not left out.
  sceneType["composable_version_id"] = sourceId ? Json(*sourceId) : Json(nullptr);
  Json typeIn = Json::object();
  typeIn["composable_type_key"] = "SceneComposableType";
  typeIn["scene_type"] = std::move(sceneType);
  Json body = Json::object();
  body["uid"] = version.uid;
  body["composable_id"] = version.composableId;
  body["name"] = kConvertedVersionName;
  body["platform_type"] = "DesktopAppPlatformType";
  body["auto_generate_proxy"] = false;
  body["composable_type_in"] = std::move(typeIn);
  return body;
}

// The start state is copied before `retrying` replaces it, as it is what a failure goes back to.
// `shown` is only the record displayed meanwhile; the request itself uses the host's id.
QCoro::Task<ComposableVersion> retryComposableVersion(VersionCommandHost host, ComposableVersion shown) {
  const cv_state::Synced start = requireSynced(host);
  log().info("retrying composable version " + name(host.id));
  host.publish(ComposableVersionState::retrying(std::move(shown)));
  // C++ does not allow co_await inside a catch handler, and restoring the state has to await a
  // disk check. The exception is therefore stored and dealt with after the handler; the other two
  // commands do the same.
  std::exception_ptr failure;
  try {
    auto client = host.container->read(composableApiClientProvider);
    ComposableVersion answer = co_await client->retryComposableVersionV2(host.id);
    co_await host.writeToCache(answer, std::nullopt);
    // Leaves the service a moment to start the build before the screen offers it again.
    co_await host.container->read(delayProvider)->wait(std::chrono::seconds(1));
    // Success publishes no end state here, unlike cancel: the answer goes to the cache and to the
    // caller.
    co_return answer;
  } catch (...) {
    failure = std::current_exception();
  }
  const std::string text = errorTextOf(failure);
  log().severe(redactForLog(name(host.id) + " retry failed: " + text));
  // For a holder that has ended, the restore with its disk check is skipped, but the caller still
  // gets the error below.
  if (host.mounted()) {
    co_await restoreWithFailure(host, start, CVFailure::retryFailure(kRetryFailurePrefix + text, nowOf(host)));
  }
  // Raised as a runtime_error with the readable text, so a caller can't tell failures apart by
  // their original type.
  throw std::runtime_error(text);
}

// Same path as retry, but success also ends in a synced state, built from the start state with the
// service's answer laid over it.
QCoro::Task<ComposableVersion> cancelComposableVersion(VersionCommandHost host, ComposableVersion shown) {
  const cv_state::Synced start = requireSynced(host);
  log().info("cancelling composable version " + name(host.id));
  host.publish(ComposableVersionState::cancelling(std::move(shown)));
  std::exception_ptr failure;
  try {
    auto client = host.container->read(composableApiClientProvider);
    ComposableVersion answer = co_await client->cancelComposableVersionV2(host.id);
    co_await host.writeToCache(answer, std::nullopt);
    // The cache was written first; from here on the steps serve the holder. A throw from the disk
    // check would still lead to the failure path, although the service has already accepted the
    // cancellation.
    const ComposableVersion record = endRecord(host, answer);
    const bool downloaded = co_await isDownloaded(host, record);
    publishEnd(host, start.copyWith({.data = record, .loadSource = LoadSource::network(), .downloaded = downloaded}));
    co_return answer;
  } catch (...) {
    failure = std::current_exception();
  }
  const std::string text = errorTextOf(failure);
  log().severe(redactForLog(name(host.id) + " cancel failed: " + text));
  co_await restoreWithFailure(host, start, CVFailure::cancelFailure(kCancelFailurePrefix + text, nowOf(host)));
  throw std::runtime_error(text);
}

// Creates a new version from this one and returns it. The holder stays on its own version
// throughout, and the composable learns of the new one through a queued delta.
QCoro::Task<ComposableVersion> convertStandardScene(VersionCommandHost host) {
  const cv_state::Synced start = requireSynced(host);
  // A reference into `start`, which lives in the coroutine frame, so it stays valid across the
  // suspensions below.
  const ComposableVersion& v = start.data;
  // Set before the try block, so both ways out, the success path and the code after the handler,
  // have to clear it.
  setLocalBuilding(host, v.composableId, v.id);
  std::exception_ptr failure;
  try {
    log().finer(redactForLog("convertStandardScene " + v.composableType.toString()));
    // Raises for a kind of scene that can't be converted. Inside the try block that still clears
    // the marker and records a failure, and it comes before `building` is published or anything is
    // sent.
    const Json body = convertBody(v);
    const Json& sourceId = body["composable_type_in"]["scene_type"]["composable_version_id"];
    log().finer("convertStandardScene " + sourceId.dump());
    host.publish(ComposableVersionState::building(v));

    auto client = host.container->read(composableApiClientProvider);
    ComposableVersion created = co_await client->createComposableVersionV2(body);
    // The cache has to hold the new version before the delta below points the composable at its
    // id.
    co_await host.writeToCache(created, created.updatedAt);
    Json diff = Json::object();
    // The diff holds this one key, for example 58 for a created version 58; the composable's other
    // values are not part of it.
    diff["updating_composable_version_id"] = created.id;
    host.queueComposableDelta(v.composableId, std::move(diff));

    // Lets the composable's update land before the screen leaves the building state.
    co_await host.container->read(delayProvider)->wait(std::chrono::milliseconds(20));
    const Instant now = nowOf(host);
    const bool extracted = co_await isExtracted(host, created);
    const bool downloaded = co_await isDownloaded(host, created);
    // The record shown is again this holder's own version, not `created`, which reaches the caller
    // as the return value.
    const ComposableVersion shown = endRecord(host, v);
    publishEnd(host, cv_state::Synced{shown, LoadSource::network(), now, downloaded, extracted, false, std::nullopt});
    setLocalBuilding(host, v.composableId, std::nullopt);
    co_return created;
  } catch (...) {
    failure = std::current_exception();
  }
  const std::string text = errorTextOf(failure);
  log().severe(redactForLog(name(host.id) + " convert failed: " + text));
  // A second failure while restoring must not skip the clearing of the marker below or replace the
  // first exception, so it is swallowed.
  try {
    co_await restoreWithFailure(host, start, CVFailure::buildingFailure(text, nowOf(host)));
  } catch (...) {
    // The conversion's own failure is the one to raise.
  }
  setLocalBuilding(host, v.composableId, std::nullopt);
  // Rethrows the original exception with its type, where retry and cancel raise a new one from the
  // text.
  std::rethrow_exception(failure);
}

// The version's uid travels in the request's composable uid field. No state is read or published,
// so the command also works when the holder is not synced.
QCoro::Task<Splat> generateSplat(VersionCommandHost host, std::string versionUid) {
  log().info("generating splat for " + std::to_string(host.id));
  gql::GGenerateSplatVarsBuilder vars;
  vars.generate_splat_in().set_composable_uid(versionUid);
  auto repository = host.container->read(composableRepositoryProvider);
  co_return co_await splatCommand<gql::GGenerateSplatData>(repository->generateSplatFromComposableVersion(vars),
                                                           &generatedSplatOf, "Failed to generate splat");
}

QCoro::Task<Splat> regenerateSplat(VersionCommandHost host, std::string versionUid, bool rerender) {
  log().info("regenerating splat for " + std::to_string(host.id));
  gql::GRegenerateSplatVarsBuilder vars;
  vars.regenerate_splat_in().set_composable_uid(versionUid).set_rerender(rerender);
  auto repository = host.container->read(composableRepositoryProvider);
  co_return co_await splatCommand<gql::GRegenerateSplatData>(repository->regenerateSplatFromComposableVersion(vars),
                                                             &regeneratedSplatOf, "Failed to regenerate splat");
}

}  // namespace vorlane::version_commands

namespace vorlane {

namespace {

// Enters through the same deltaUpdate that takes the diffs of the event stream, so local and live
// changes follow one path in the composable's holder.
void queueDelta(state::Container* container, std::int64_t composableId, Json resultDiff) {
  container->notifier(composableStateControllerProvider(composableId)).deltaUpdate(std::move(resultDiff));
}

VersionCommandHost hostOfHolder(state::Container& container, std::int64_t versionId) {
  state::Container* c = &container;
  // The composable's holder is looked up when a delta is queued, not when the host is built, so
  // commands that queue none don't touch it.
  return version_commands::versionCommandHostOf(container, versionId, [c](std::int64_t composableId, Json diff) {
    queueDelta(c, composableId, std::move(diff));
  });
}

}  // namespace

// Plain functions returning the commands' tasks: the host is built before any coroutine starts.
QCoro::Task<ComposableVersion> ComposableVersionStateController::retryComposableVersion(ComposableVersion shown) {
  return version_commands::retryComposableVersion(hostOfHolder(ref().container(), id()), std::move(shown));
}

QCoro::Task<ComposableVersion> ComposableVersionStateController::cancelComposableVersion(ComposableVersion shown) {
  return version_commands::cancelComposableVersion(hostOfHolder(ref().container(), id()), std::move(shown));
}

QCoro::Task<ComposableVersion> ComposableVersionStateController::convertStandardScene() {
  return version_commands::convertStandardScene(hostOfHolder(ref().container(), id()));
}

QCoro::Task<Splat> ComposableVersionStateController::generateSplat(std::string versionUid) {
  return version_commands::generateSplat(hostOfHolder(ref().container(), id()), std::move(versionUid));
}

QCoro::Task<Splat> ComposableVersionStateController::regenerateSplat(std::string versionUid, bool rerender) {
  return version_commands::regenerateSplat(hostOfHolder(ref().container(), id()), std::move(versionUid), rerender);
}

}  // namespace vorlane
