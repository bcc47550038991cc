/*
 * Tells the shared cached-record machinery how to treat composable versions, and implements the
 * holder that publishes their state. freshSynced turns a version into a state by checking its
 * files on disk; publishFresh then decides, by where the version came from and what the holder
 * shows, whether it replaces the state, is merged into it or waits. What waits sits in
 * `liveDuringStep_`: a step folds it into its result with endOfStep and publishes that, and
 * publish empties the slot once the state is no longer busy. The auto-download check follows
 * fetches that ask for it, full live updates and whenCurrent.
 */
#include "app/state/composables/composable_version_state_controller.h"

#include <chrono>
#include <stdexcept>
#include <string>

#include "app/data_models/common/backend_error_message.h"
#include "app/data_models/composables/dep_helpers.h"
#include "app/rest/api_exception.h"
#include "app/state/await_async.h"
#include "app/state/common/sse_resync.h"
#include "app/state/composables/dep_folders.h"
#include "app/state/composables/version_update_registry.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/state/storage/deps_folder_generation.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/storage/dep_files.h"
#include "app/utils/async.h"
#include "app/utils/deep_merge.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace version_holder {
namespace {

Logger& log() { return Logger::get(ComposableVersionKind::kLoggerName); }

std::string cvName(std::int64_t id) { return "cv-" + std::to_string(id); }

Instant clockNow(state::Container& container) { return container.read(clockProvider)->now(); }

// Runs detached, where no caller could catch a failure, so whatever is thrown gets logged and ends
// here.
QCoro::Task<> resyncFetch(state::Container* container, std::int64_t id) {
  try {
    (void)co_await container->notifier(composableVersionStateControllerProvider(id)).fetchLatestData(false);
  } catch (...) {
    log().warning("resync of " + cvName(id) + " failed: " + cached::failureText(std::current_exception()));
  }
}

// Does not wait for the check. The function to run comes from the provider, so a container that
// overrides it changes the check here and in afterFetch alike.
void startVersionAutoDownloadCheck(state::Container& container, std::int64_t id, cv_state::Synced synced) {
  const ComposableVersionAutoDownloadCheck check = container.read(composableVersionAutoDownloadCheckProvider);
  launch(check(container, id, std::move(synced)), "composable version auto-download check");
}

// The cast is unchecked: it is valid only as long as the holders of this kind are
// ComposableVersionStateController objects.
ComposableVersionStateController& holderOf(cached::CachedRecordController<ComposableVersionKind>& holder) {
  return static_cast<ComposableVersionStateController&>(holder);
}

}  // namespace
}  // namespace version_holder

// One work object per container, kept even while nothing uses it; its delay is read once, when the
// object is made.
const state::Provider<std::shared_ptr<cached::RecordWork>> composableVersionWorkProvider(
    "composableVersionWorkProvider",
    [](state::Ref& ref) { return std::make_shared<cached::RecordWork>("composable version", ref.read(delayProvider)); },
    state::Lifetime::KeepAlive);

const state::Provider<ComposableVersionAutoDownloadCheck> composableVersionAutoDownloadCheckProvider(
    "composableVersionAutoDownloadCheckProvider",
    [](state::Ref&) -> ComposableVersionAutoDownloadCheck {
      return &ComposableVersionStateController::_checkForAutoDownloadAndExtraction;
    },
    state::Lifetime::KeepAlive);

// ---------------------------------------------------------------------------------------------
// The version kind.

cache::CacheCollection<ComposableVersionWrapper>& ComposableVersionKind::collection(LocalCacheDatabase& db) {
  return db.composableVersionWrappers();
}

// Copies out the identity, content version and times. A field added to the wrapper needs a line
// here, or the entries built carry its default.
ComposableVersionWrapper ComposableVersionKind::wrap(const ComposableVersion& v) {
  ComposableVersionWrapper w;
  w.id = v.id;
  w.uid = v.uid;
  w.contentVersion = v.contentVersion;
  w.createdAt = v.createdAt;
  w.updatedAt = v.updatedAt;
  return w;
}

QCoro::Task<ComposableVersion> ComposableVersionKind::fetch(state::Container& container, std::int64_t id) {
  // The local shared pointer keeps the client alive while the request is suspended, even if the
  // container lets go of it.
  std::shared_ptr<ComposableApiClient> api = container.read(composableApiClientProvider);
  ComposableVersion v = co_await api->getComposableVersionV2(id);
  co_return v;
}

QCoro::Task<> ComposableVersionKind::requestPush(state::Container& container, std::int64_t id) {
  std::shared_ptr<ComposableApiClient> api = container.read(composableApiClientProvider);
  // Nothing is taken from the answer, so a normal end says only that the request went through.
  co_await api->getComposableVersionWsV2(id);
}

// The view points into `s`, so it is valid only while that state is neither replaced nor
// destroyed. Busy states give no view even though they carry a version.
std::optional<cached::SyncedView<ComposableVersion>> ComposableVersionKind::synced(const ComposableVersionState& s) {
  const cv_state::Synced* synced = s.syncedOrNull();
  if (!synced) return std::nullopt;
  return cached::SyncedView<ComposableVersion>{&synced->data, &synced->loadSource, synced->loadTime};
}

// The time passed in is not used: freshSynced takes the load time itself, after the file checks
// have ended.
QCoro::Task<cv_state::Synced> ComposableVersionKind::fresh(state::Container& container, ComposableVersion version,
                                                           LoadSource source, Instant) {
  cv_state::Synced s =
      co_await ComposableVersionStateController::freshSynced(container, std::move(version), std::move(source));
  co_return s;
}

// Origin and current state decide together. If a synced holder has `downloaded` true and the new
// value has false, a merged update replaces the data alone and true stays, while a full update
// turns it to false. Both leave `wasLocalBuilding` and `failure` as they were. A live update that
// meets a state without a branch, such as Deleted, changes nothing.
void ComposableVersionKind::publishFresh(cached::CachedRecordController<ComposableVersionKind>& base,
                                         const cv_state::Synced& fresh, cached::Publication why) {
  ComposableVersionStateController& holder = version_holder::holderOf(base);
  const ComposableVersionState& current = holder.state();
  switch (why) {
    case cached::Publication::cache:
      // Whatever was published meanwhile is newer than the cached copy.
      if (current.is<cv_state::NotSynced>()) holder.publish(fresh);
      return;
    // A fetch replaces any state, a busy one included.
    case cached::Publication::fetch:
      holder.publish(fresh);
      return;
    case cached::Publication::fullUpdate:
    case cached::Publication::merged:
      if (const cv_state::Synced* s = current.syncedOrNull()) {
        // A synced holder keeps its own flags; a partial update also keeps where its copy came from.
        holder.publish(why == cached::Publication::merged ? s->copyWith({.data = fresh.data})
                                                          : s->copyWith({.data = fresh.data,
                                                                         .loadSource = fresh.loadSource,
                                                                         .loadTime = fresh.loadTime,
                                                                         .downloaded = fresh.downloaded,
                                                                         .extracted = fresh.extracted}));
      } else if (current.is<cv_state::NotSynced>() || current.is<cv_state::Retrying>()) {
        // Retrying counts as busy too, so it has to be tested before isBusy(): the update ends the
        // retry instead of waiting for it.
        holder.publish(fresh);
      } else if (current.isBusy()) {
        // There is one slot: a later update overwrites an earlier one, so the step ends on the
        // newest.
        holder.liveDuringStep_ = fresh;
      }
      return;
  }
}

QCoro::Task<bool> ComposableVersionKind::extraNeedsRefresh(state::Container& container, std::int64_t id,
                                                           ComposableVersion data, Instant now) {
  // With the files already on disk no download address is needed, so expired ones do not matter.
  if (co_await DepFiles::composableVersionIsDownloaded(data, depFoldersOf(container))) co_return false;
  for (const FileDownloadRequest& dep : DepHelpers::getComposableDeps(data)) {
    // One expired address is enough: with `now` at 12:05, a file whose address ran out at 12:00
    // gives true, and the files after it are not looked at.
    if (dep.addressExpiredAt(now)) {
      version_holder::log().finer(version_holder::cvName(id) + " dep=" + dep.checksum +
                                  std::string(getExtension(dep.fileType)) + " " + now.toText() + " > " +
                                  dep.urlExpiresAt.toText());
      co_return true;
    }
  }
  co_return false;
}

// `shown` is copied into the launched check, which therefore does not depend on the state behind
// the reference.
void ComposableVersionKind::whenCurrent(state::Container& container, std::int64_t id, const cv_state::Synced& shown) {
  version_holder::startVersionAutoDownloadCheck(container, id, shown);
}

// Awaits the check instead of launching it, so that a failure can be recorded here. Something
// thrown that is not a std::exception passes on to the caller.
QCoro::Task<> ComposableVersionKind::afterFetch(Task t, cv_state::Synced fetched, bool autoDownload) {
  if (!autoDownload) co_return;
  const ComposableVersionAutoDownloadCheck check = t.container->read(composableVersionAutoDownloadCheckProvider);
  std::optional<std::string> failure;
  try {
    co_await check(*t.container, t.id, fetched);
  } catch (const std::exception&) {
    // Taken inside the handler, because current_exception() no longer gives this exception once
    // the handler is left.
    failure = exceptionTextOf(std::current_exception());
  }
  // The fetched copy stays good: the failed check is recorded on it.
  if (!failure || t.gone()) co_return;
  version_holder::log().severe(version_holder::cvName(t.id) + " auto-download check failed: " + redactForLog(*failure));
  if (!t.mounted()) co_return;
  ComposableVersionStateController& holder = version_holder::holderOf(*t.self);
  // Read again after the await, since the state may have moved on: the failure goes onto the data
  // shown now, not onto `fetched`, and a step that has started meanwhile is left alone.
  if (const cv_state::Synced* now = holder.state().syncedOrNull()) {
    holder.publish(
        now->copyWith({.failure = CVFailure::extractingFailure(*failure, version_holder::clockNow(*t.container))}));
  }
}

// Receivers get the freshly checked state and not the holder's, so flags the holder kept, or an
// update it is holding back, make no difference to them. The download check starts only after they
// have been told, and a merged update starts none.
QCoro::Task<> ComposableVersionKind::afterLiveUpdate(Task t, cv_state::Synced fresh, cached::Publication why) {
  const std::shared_ptr<VersionUpdateRegistry> receivers = t.container->read(versionUpdateRegistryProvider);
  co_await receivers->tell(fresh.data.composableId, ComposableVersionState(fresh));
  if (why == cached::Publication::fullUpdate && !t.gone())
    version_holder::startVersionAutoDownloadCheck(*t.container, t.id, fresh);
}

// ---------------------------------------------------------------------------------------------
// The holder.

ComposableVersionState ComposableVersionStateController::build() {
  watchDepsFolder(ref());
  const std::shared_ptr<SseResyncRegistry> registry = ref().read(sseResyncRegistryProvider);
  // Captures the id and not the holder; resyncFetch looks the holder up in the container when it
  // runs.
  const int entry = registry->add(version_holder::cvName(id()), [id = id()](state::Container& c) {
    launch(version_holder::resyncFetch(&c, id), "composable version resync");
  });
  // The registry is shared into the callback so that the entry can still be removed at disposal;
  // an entry left behind would go on fetching for a discarded holder.
  ref().onDispose([registry, entry] { registry->remove(entry); });
  return CachedRecordController::build();
}

// Busy states keep the waiting update, so going from Building through BuildingDelta to Updating
// does not lose it. A step has to call endOfStep before it publishes its result, because a state
// that is not busy empties the slot.
void ComposableVersionStateController::publish(ComposableVersionState next) {
  // A fetch result or a finished step supersedes what came during the step.
  if (!next.isBusy()) liveDuringStep_.reset();
  setState(std::move(next));
}

// The waiting update wins for the data, source, time and both file flags, while `failure` and
// `wasLocalBuilding` stay the step's. A result with `downloaded` false and a building failure, met
// by an update with `downloaded` true, ends as true with that failure.
cv_state::Synced ComposableVersionStateController::endOfStep(cv_state::Synced result) {
  if (!liveDuringStep_) return result;
  // Copied before the reset, which destroys the original.
  const cv_state::Synced live = *liveDuringStep_;
  liveDuringStep_.reset();
  return result.copyWith({.data = live.data,
                          .loadSource = live.loadSource,
                          .loadTime = live.loadTime,
                          .downloaded = live.downloaded,
                          .extracted = live.extracted});
}

QCoro::Task<ComposableVersionFiles> ComposableVersionStateController::checkFiles(state::Container& container,
                                                                                 ComposableVersion version) {
  // Taken once, before the first suspension, so both checks look at the same locations and the
  // container is not needed afterwards.
  const DepFiles::Folders folders = depFoldersOf(container);
  ComposableVersionFiles files;
  files.downloaded = co_await DepFiles::composableVersionIsDownloaded(version, folders);
  // Without a scene location nothing can be unpacked yet; that must not fail the load.
  if (folders.scenesRoot) files.extracted = co_await DepFiles::composableVersionIsExtracted(version, folders);
  co_return files;
}

QCoro::Task<cv_state::Synced> ComposableVersionStateController::freshSynced(state::Container& container,
                                                                            ComposableVersion version,
                                                                            LoadSource loadSource) {
  // The checks run on worker threads; the holder, and the container with it, may be gone when they
  // end, so nothing of the container is read after them.
  const std::shared_ptr<Clock> clock = container.read(clockProvider);
  // Passes a copy, since `version` is still to be moved into the result.
  const ComposableVersionFiles files = co_await checkFiles(container, version);
  // The two fixed values mean no local build and no failure, so publishing this state whole drops
  // both from the holder.
  cv_state::Synced s{std::move(version), std::move(loadSource), clock->now(), files.downloaded, files.extracted, false,
                     std::nullopt};
  co_return s;
}

// Compiles the members of both templates in this unit, so a function of the kind that does not fit
// them shows up here.
template class cached::CachedRecordController<ComposableVersionKind>;
template struct cached::RecordTask<ComposableVersionKind>;

// Keyed by version id, so each version has a holder of its own.
const state::NotifierFamily<ComposableVersionStateController, std::int64_t> composableVersionStateControllerProvider(
    "composableVersionStateControllerProvider");

}  // namespace vorlane
