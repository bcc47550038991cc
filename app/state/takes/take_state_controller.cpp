/*
 * Supplies what the shared cached-record holder needs for takes: fetching, asking for a push,
 * judging whether download addresses are stale, and choosing the state to show. Fresh records
 * reach the state through publishFresh, which treats live updates to a shown take apart from
 * loads. Renaming and download checks work from a task taken from the holder, since the holder may
 * be discarded while they wait.
 */
#include "app/state/takes/take_state_controller.h"

#include <vector>

#include "app/data_models/composables/dep_helpers.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/storage/deps_folder_generation.h"
#include "app/state/takes/take_download_controller.h"
#include "app/storage/dep_files.h"

namespace vorlane {

// The delay is read, not watched, so a later change of it does not replace the work object that
// running tasks share.
const state::Provider<std::shared_ptr<cached::RecordWork>> takeWorkProvider(
    "takeWorkProvider",
    [](state::Ref& ref) { return std::make_shared<cached::RecordWork>("take", ref.read(delayProvider)); },
    state::Lifetime::KeepAlive);

namespace take_state_controller {
namespace {

Logger& holderLog() { return Logger::get(TakeKind::kLoggerName); }

}  // namespace
}  // namespace take_state_controller

TakeState TakeStateController::build() {
  // The value is unused; the watch alone makes a new generation run this build again.
  ref().watch(depsFolderGenerationProvider);
  return CachedRecordController::build();
}

QCoro::Task<Take> TakeKind::fetch(state::Container& container, std::int64_t id) {
  std::shared_ptr<RenderApiClient> api = container.read(renderApiClientProvider);
  const Json reply = co_await api->getTakeV2(id);
  co_return Take::fromJson(reply);
}

// The reply is dropped: this call publishes and caches nothing itself.
QCoro::Task<> TakeKind::requestPush(state::Container& container, std::int64_t id) {
  std::shared_ptr<RenderApiClient> api = container.read(renderApiClientProvider);
  (void)co_await api->getTakeWsV2(id);
}

QCoro::Task<bool> TakeKind::extraNeedsRefresh(state::Container& container, std::int64_t id, Take take, Instant now) {
  const QString deps = container.read(depsPathProvider);
  // No version is passed, so the check rests on the take alone. A take already on disk needs no
  // address, expired or not.
  const bool downloaded = co_await DepFiles::takeIsDownloaded(take, std::nullopt, deps);
  if (downloaded) co_return false;
  for (const FileDownloadRequest& dep : DepHelpers::getTakeDeps(take, deps)) {
    // One expired address is enough, because a refetch renews the whole record.
    if (dep.addressExpiredAt(now)) {
      take_state_controller::holderLog().finer("t-" + std::to_string(id) + " dep=" + dep.checksum +
                                               std::string(getExtension(dep.fileType)) + " " + now.toLocalText() +
                                               " > " + dep.urlExpiresAt.toLocalText());
      co_return true;
    }
  }
  co_return false;
}

// The view points into the given state, so it must not outlive that state or a change to it.
std::optional<cached::SyncedView<Take>> TakeKind::synced(const TakeState& s) {
  const auto* synced = s.as<take_state::Synced>();
  if (!synced) return std::nullopt;
  return cached::SyncedView<Take>{&synced->data, &synced->loadSource, synced->loadTime};
}

TakeState TakeKind::withMerged(const TakeState& current, Take merged, Instant now) {
  if (const auto* s = current.as<take_state::Synced>()) {
    take_state::Synced next = *s;
    next.data = std::move(merged);
    return next;
  }
  // With no synced take shown there is no earlier source or time to keep, so the merge supplies
  // both.
  return TakeState::synced(std::move(merged), LoadSource::websocketDeltaUpdate(), now);
}

void TakeKind::publishFresh(cached::CachedRecordController<TakeKind>& holder, const cached::Fresh<Take>& f,
                            cached::Publication why) {
  const TakeState& current = holder.state();
  // A merge at 10:05 into a take loaded at 10:00 still shows 10:00 and its old source. Any other
  // publication, or a live one with nothing synced, takes source and time from the fresh record.
  const bool live = why == cached::Publication::merged || why == cached::Publication::fullUpdate;
  if (live && current.is<take_state::Synced>()) {
    holder.setStateOf(withMerged(current, f.data, f.loadTime));
    return;
  }
  holder.setStateOf(TakeState::synced(f.data, f.loadSource, f.loadTime));
}

QCoro::Task<> TakeStateController::renameTake(std::string name) { return renameOf(task(), std::move(name)); }

QCoro::Task<> TakeStateController::checkDownload(Take take, std::optional<ComposableVersion> version) {
  // Guarded by the kind's work, kept as long as the container: the take's own holder may be
  // discarded meanwhile, and the download still starts.
  const Task t = task();
  return checkTakeDownload(*t.container, state::WorkGuard(t.work), std::move(take), std::move(version));
}

// Static, with the task held by value, so nothing here touches the holder after a wait. A failed
// request or an unreadable reply throws before the cache or the state changes.
QCoro::Task<> TakeStateController::renameOf(Task t, std::string newName) {
  log().finer("renaming " + name(t.id));
  std::shared_ptr<RenderApiClient> api = t.container->read(renderApiClientProvider);
  // Built outside the co_await: g++ 12 fails on a braced JSON literal inside one.
  Json body = Json::object();
  body["name"] = newName;
  const Json reply = co_await api->updateTakeV2(t.id, std::move(body));
  const Take renamed = Take::fromJson(reply);
  // Tested again after each wait. The service has the new name by now; leaving here just skips the
  // cache and the state.
  if (t.gone()) co_return;
  // Cached too: a later load from the cache must not bring the old name back.
  std::shared_ptr<LocalCacheDatabase> db = co_await database(t);
  if (t.gone()) co_return;
  // Passing the update time stores the reply as a complete copy. The write precedes the publish,
  // so if it throws, the shown take stays as it was.
  CachedRecordController::writeToCache(renamed, *db, renamed.updatedAt, nullptr, t.now());
  const Instant now = t.now();
  // The current state is ignored: even a shown failure gives way to the renamed take.
  publish(t, [&](const TakeState&) { return TakeState::synced(renamed, LoadSource::network(), now); });
  log().finer("done renaming " + name(t.id));
}

// These answer the header's extern template declarations, which leave other files relying on the
// code generated here.
template class cached::CachedRecordController<TakeKind>;
template struct cached::RecordTask<TakeKind>;

const state::NotifierFamily<TakeStateController, std::int64_t> takeStateControllerProvider(
    "takeStateControllerProvider");

}  // namespace vorlane
