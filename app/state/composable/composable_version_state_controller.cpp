/*
 * Keeps one composable version current for its holder, from the cache, the network and live
 * updates. Public calls capture a Task and run coroutines, directly or through the queues of the
 * shared RecordWork, that may outlive the holder. A load chooses between the cached row, the state
 * already shown and a fetch; direct fetches and live updates check the version's files, publish a
 * state and write the row. After an await, mounted() tells whether the holder may still be
 * touched, and gone() whether the shared work has ended. Live updates that meet a busy step wait
 * in liveDuringStep_.
 */
#include "app/state/composable/composable_version_state_controller.h"

#include <chrono>
#include <stdexcept>
#include <string>

#include "app/data_models/common/backend_error_message.h"
#include "app/data_models/composables/dep_helpers.h"
#include "app/rest/api_exception.h"
#include "app/state/await_async.h"
#include "app/state/composable/dep_folders.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/sse/sse_resync.h"
#include "app/state/storage/deps_folder_generation.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/async.h"
#include "app/utils/deep_merge.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace {

constexpr Duration kVersionFreshFor = cached::kFreshFor;
constexpr Duration kVersionCacheMaxAge = cached::kCacheMaxAge;
constexpr const char* kVersionUnknownError = cached::kUnknownError;

Logger& versionLog() { return Logger::get("composable_version_state_controller"); }

std::string cvName(std::int64_t id) { return "cv-" + std::to_string(id); }

std::string versionMsText(std::chrono::steady_clock::time_point since) {
  return std::to_string(
      static_cast<long long>(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count()));
}

Instant versionNow(state::Container& container) { return container.read(clockProvider)->now(); }

std::string versionBehaviourKind(const LoadBehaviour& b) { return cached::behaviourKind(b); }

// The failure text of a scene-file step.
std::string versionStepFailureText(const std::exception& e) {
  const std::string what = e.what();
  // The prefix is added only where it is missing: "disk full" becomes "Exception: disk full", and
  // a text that already starts with it stays as it is.
  return what.rfind("Exception: ", 0) == 0 ? what : "Exception: " + what;
}

// Runs detached from the registry's callback, so it takes its arguments by value and ends every
// failure, of whatever type, in a log line. It reaches the holder through the provider of the id
// and asks for no auto-download check.
QCoro::Task<> versionResyncFetch(state::Container* container, std::int64_t id) {
  try {
    (void)co_await container->notifier(composableVersionStateControllerProvider(id)).fetchLatestData(false);
  } catch (...) {
    versionLog().warning("resync of " + cvName(id) + " failed: " + cached::failureText(std::current_exception()));
  }
}

}  // namespace

ComposableVersionState ComposableVersionStateController::build() {
  watchDepsFolder(ref());
  const std::shared_ptr<SseResyncRegistry> registry = ref().read(sseResyncRegistryProvider);
  // The callback captures the id and not `this`, so it keeps no pointer to this holder; the
  // notifier is looked up again when the resync runs.
  const int entry = registry->add(cvName(id_), [id = id_](state::Container& c) {
    launch(versionResyncFetch(&c, id), "composable version resync");
  });
  // The captured pointer keeps the registry alive until the entry is removed. Without the removal,
  // the version of a disposed holder would still be fetched at each resync.
  ref().onDispose([registry, entry] { registry->remove(entry); });
  return ComposableVersionState::notSynced();
}

// What a queued coroutine carries in place of a bare `this`. It is copied into each coroutine, and
// its two tests must be repeated after an await, because the holder or the container can go while
// the coroutine is suspended.
struct ComposableVersionStateController::Task {
  ComposableVersionStateController* self;
  state::WorkGuard holder;
  std::weak_ptr<cached::RecordWork> work;
  state::Container* container;
  std::int64_t id;
  // Guards each use of `self`. A holder can go while the container lives on; live updates then
  // still write the cache and report to the plugin, without publishing.
  bool mounted() const { return !holder.expired(); }
  // The work belongs to a keep-alive provider, so its expiry stands for the end of the container,
  // after which `container` must not be used either.
  bool gone() const { return work.expired(); }
};

// One RecordWork serves all holders of the container, so its queues and its record of running
// fetches are shared between versions; that is why fetches are tracked by id.
const state::Provider<std::shared_ptr<cached::RecordWork>> composableVersionWorkProvider(
    "composableVersionWorkProvider",
    [](state::Ref& ref) { return std::make_shared<cached::RecordWork>("composable version", ref.read(delayProvider)); },
    state::Lifetime::KeepAlive);

const state::Provider<ComposableVersionAutoDownloadCheck> composableVersionAutoDownloadCheckProvider(
    "composableVersionAutoDownloadCheckProvider",
    [](state::Ref&) -> ComposableVersionAutoDownloadCheck {
      return [](state::Container&, std::int64_t, cv_state::Synced) -> QCoro::Task<> { co_return; };
    },
    state::Lifetime::KeepAlive);

ComposableVersionStateController::Task ComposableVersionStateController::task() {
  state::Container* container = &ref().container();
  return Task{this, guard(), container->read(composableVersionWorkProvider), container, id_};
}

void ComposableVersionStateController::publish(ComposableVersionState next) {
  // A fetch result or a finished step supersedes what came during the step.
  if (!next.isBusy()) liveDuringStep_.reset();
  setState(std::move(next));
}

// Joins a finished step's result with the live update that arrived during it: the live version,
// its source, time and file flags win, and the rest of the result stays. It must run before the
// result is published, because publish() drops liveDuringStep_ for a state that is not busy.
cv_state::Synced ComposableVersionStateController::endOfStep(cv_state::Synced result) {
  if (!liveDuringStep_) return result;
  const cv_state::Synced live = *liveDuringStep_;
  liveDuringStep_.reset();
  return result.copyWith({.data = live.data,
                          .loadSource = live.loadSource,
                          .loadTime = live.loadTime,
                          .downloaded = live.downloaded,
                          .extracted = live.extracted});
}

// ---------------------------------------------------------------------------------------------

void ComposableVersionStateController::load(LoadBehaviour behaviour, bool autoDownload) {
  // The Task is made now, while the holder exists; by the time the queue runs the lambda the
  // holder may be gone, which loadData() tests first.
  Task t = task();
  t.work.lock()->load.add([t, behaviour, autoDownload] { return loadData(t, behaviour, autoDownload); });
}

void ComposableVersionStateController::fullUpdate(ComposableVersion version) {
  Task t = task();
  t.work.lock()->update.add([t, v = std::move(version)] { return applyFullUpdate(t, v); });
}

// Shares the queue of fullUpdate(), so a delta is merged onto the row that the updates queued
// before it have left.
void ComposableVersionStateController::deltaUpdate(Json resultDiff) {
  Task t = task();
  t.work.lock()->update.add([t, diff = std::move(resultDiff)] { return applyDeltaUpdate(t, diff); });
}

QCoro::Task<ComposableVersion> ComposableVersionStateController::fetchLatestData(bool autoDownload) {
  return fetchLatest(task(), autoDownload);
}

QCoro::Task<> ComposableVersionStateController::fetchLatestDataWs() { return fetchLatestWs(task()); }

// Answers from the shown state, then from the cached row whatever its age, and only then from the
// network. The first two ways publish nothing; the fetch publishes and writes the cache as any
// other does.
QCoro::Task<ComposableVersion> ComposableVersionStateController::getData() {
  Task t = task();
  if (const ComposableVersion* shown = state().data()) {
    ComposableVersion out = *shown;
    co_return out;
  }
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*t.container, cacheDatabaseProvider);
  const auto started = std::chrono::steady_clock::now();
  const std::optional<ComposableVersionWrapper> cached = db->composableVersionWrappers().get(t.id);
  if (!cached) {
    ComposableVersion fetched = co_await fetchLatest(t, false);
    co_return fetched;
  }
  versionLog().finest("cache-load " + cvName(t.id) + " t=" + versionMsText(started) + "ms");
  // A copy that does not parse fails the caller and stays: the load path deletes it.
  ComposableVersion parsed = ComposableVersion::fromJson(Json::parse(cached->data));
  co_return parsed;
}

// Writes the row in one transaction. A null rawMap stores the model's own JSON; a given one is
// stored as it is, so fields that the model does not write back survive a delta.
void ComposableVersionStateController::writeToCache(const ComposableVersion& version, LocalCacheDatabase& db,
                                                    std::optional<Instant> fullUpdatedAt, const Json* rawMap, Instant now) {
  const auto started = std::chrono::steady_clock::now();
  ComposableVersionWrapper w;
  w.id = version.id;
  w.uid = version.uid;
  w.contentVersion = version.contentVersion;
  w.createdAt = version.createdAt;
  w.updatedAt = version.updatedAt;
  w.data = rawMap ? rawMap->dump() : version.toJson().dump();
  // A full copy sets both stamps. A delta passes none, so the row built here carries no time of a
  // full store, and loadSynced() counts a cache source without one as stale.
  if (fullUpdatedAt) {
    w.fullUpdatedAt = fullUpdatedAt;
    w.fullCacheStoredAt = now;
  }
  db.writeTxn([&] { db.composableVersionWrappers().put(w); });
  versionLog().finest("cache-write " + cvName(version.id) + " t=" + versionMsText(started) + "ms");
}

QCoro::Task<ComposableVersionFiles> ComposableVersionStateController::checkFiles(state::Container& container,
                                                                                ComposableVersion version) {
  // Read once, before the awaits, so both checks look at the same locations and the container is
  // not needed afterwards.
  const DepHelpers::Folders folders = depFoldersOf(container);
  ComposableVersionFiles files;
  files.downloaded = co_await DepHelpers::composableVersionIsDownloaded(version, folders);
  // Without a scene location nothing can be unpacked yet; that must not fail the load.
  if (folders.scenesRoot) files.extracted = co_await DepHelpers::composableVersionIsExtracted(version, folders);
  co_return files;
}

QCoro::Task<cv_state::Synced> ComposableVersionStateController::freshSynced(state::Container& container,
                                                                            ComposableVersion version, LoadSource loadSource) {
  const ComposableVersionFiles files = co_await checkFiles(container, version);
  // The load time is read after the file checks, so the time they take does not count towards the
  // age that loadSynced() compares with minTimeSinceLoad.
  cv_state::Synced s{std::move(version), std::move(loadSource), versionNow(container), files.downloaded, files.extracted,
                     false, std::nullopt};
  co_return s;
}

void ComposableVersionStateController::startAutoDownloadCheck(const Task& t, cv_state::Synced synced) {
  if (t.gone()) return;
  const ComposableVersionAutoDownloadCheck check = t.container->read(composableVersionAutoDownloadCheckProvider);
  launch(check(*t.container, t.id, std::move(synced)), "composable version auto-download check");
}

// Needs only the container, so the plugin hears of live updates even when no holder is mounted.
QCoro::Task<> ComposableVersionStateController::reportToPlugin(Task t, std::int64_t composableId, cv_state::Synced synced) {
  if (t.gone()) co_return;
  PluginController& plugin = t.container->notifier(pluginControllerProvider);
  co_await plugin.sendPluginConnectionUpdate(composableId, ComposableVersionState(std::move(synced)));
}

// ---------------------------------------------------------------------------------------------
// Loading.

QCoro::Task<> ComposableVersionStateController::loadData(Task t, LoadBehaviour behaviour, bool autoDownload) {
  if (t.gone()) co_return;
  if (!t.mounted()) {
    versionLog().warning(cvName(t.id) + " not mounted");
    co_return;
  }
  // A copy, because other work may publish while the chosen path is suspended. A state that is
  // neither NotSynced nor Synced is left alone.
  const ComposableVersionState current = t.self->state();
  // The load holds its queue until the path has decided.
  if (current.is<cv_state::NotSynced>()) {
    co_await loadNotSynced(t, behaviour, autoDownload);
  } else if (const cv_state::Synced* synced = current.syncedOrNull()) {
    co_await loadSynced(t, *synced, behaviour, autoDownload);
  }
}

// Decides what a holder with nothing to show does with the cached row: show it, show it and fetch,
// fetch first, or delete it when it does not parse. Paths that need the network end in
// queueFetch() and do not wait for the fetch itself.
QCoro::Task<> ComposableVersionStateController::loadNotSynced(Task t, LoadBehaviour behaviour, bool autoDownload) {
  versionLog().finest("notSynced " + cvName(t.id) + " loadBehaviour=" + versionBehaviourKind(behaviour));
  const bool ws = behaviour.is<LoadBehaviourWebsockets>();
  const bool feedFromCache = behaviour.feedDataSource() == DataSource::Cache;
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*t.container, cacheDatabaseProvider);
  if (t.gone()) co_return;
  auto started = std::chrono::steady_clock::now();
  const std::optional<ComposableVersionWrapper> cached = db->composableVersionWrappers().get(t.id);
  if (!cached) {
    if (feedFromCache) co_return;
    versionLog().finer(cvName(t.id) + " not found data in cache, fetching");
    queueFetch(t, autoDownload, ws);
    co_return;
  }
  versionLog().finest("cache-load " + cvName(t.id) + " t=" + versionMsText(started) + "ms");

  // Publishes the cached copy unless something else was published meanwhile.
  auto publishCached = [](const Task& t, const cv_state::Synced& s) {
    // The file checks suspend, so a fetch or a live update may have published in between; its
    // state must not be replaced by the cached one.
    if (t.mounted() && t.self->state().is<cv_state::NotSynced>()) t.self->publish(s);
  };
  bool corrupt = false;
  std::string corruption;
  try {
    started = std::chrono::steady_clock::now();
    ComposableVersion data = ComposableVersion::fromJson(Json::parse(cached->data));
    versionLog().finest("cache_parse_deserialize " + cvName(t.id) + " t=" + versionMsText(started) + "ms");
    const LoadSource source = LoadSource::cache(cached->fullCacheStoredAt);
    const Instant now = versionNow(*t.container);
    const Duration age = now - data.updatedAt;
    // Age runs from the version's own updatedAt, not from the time it was cached. A negative age,
    // with updatedAt ahead of the clock, counts as fresh too.
    if (feedFromCache || age <= kVersionFreshFor) {
      const cv_state::Synced s = co_await freshSynced(*t.container, data, source);
      if (t.gone()) co_return;
      publishCached(t, s);
      if (feedFromCache) {
        versionLog().finest(cvName(t.id) + " waiting for network feed to consider refresh");
      } else {
        versionLog().finest(cvName(t.id) + " too fresh to consider refresh " + durationText(age) + ", using cache");
        startAutoDownloadCheck(t, s);
      }
      co_return;
    }
    const bool skipCacheSet = behaviour.skipCacheSet();
    std::optional<cv_state::Synced> shown;
    // With skipCacheSet the copy stays hidden until needsRefresh() has accepted it, so a copy
    // about to be fetched again is not shown first.
    if (!skipCacheSet) {
      shown = co_await freshSynced(*t.container, data, source);
      if (t.gone()) co_return;
      publishCached(t, *shown);
    }
    const std::optional<Instant> peek = behaviour.peekUpdatedAt();
    // Without a peeked time there is nothing to compare the cached copy with, so a copy past the
    // fresh window is fetched again.
    const bool refresh = !peek || co_await needsRefresh(t, data, source, *peek);
    if (t.gone()) co_return;
    if (refresh) {
      versionLog().finer(cvName(t.id) + " needs refresh");
      queueFetch(t, autoDownload, !behaviour.is<LoadBehaviourNetworkFirstWebsocketEager>());
      co_return;
    }
    if (skipCacheSet) {
      shown = co_await freshSynced(*t.container, data, source);
      if (t.gone()) co_return;
      publishCached(t, *shown);
    }
    if (const auto* w = behaviour.as<LoadBehaviourWebsockets>()) {
      if (w->alwaysRefresh) {
        versionLog().finer(cvName(t.id) + " always refresh websockets");
        queueFetch(t, autoDownload, true);
      } else {
        startAutoDownloadCheck(t, *shown);
      }
    } else if (behaviour.is<LoadBehaviourNetworkFirstWebsocketEager>()) {
      versionLog().finer(cvName(t.id) + " eager websocket load [cache]");
      queueFetch(t, autoDownload, true);
    }
  } catch (const std::exception& e) {
    corrupt = true;
    corruption = e.what();
  }
  if (!corrupt || t.gone()) co_return;
  versionLog().severe("Failed to parse cached composable data: " + corruption);
  db->writeTxn([&] { db->composableVersionWrappers().deleteById(t.id); });
  if (feedFromCache) {
    versionLog().finest(cvName(t.id) + " corrupt cache, but waiting for network feed");
    co_return;
  }
  versionLog().finer(cvName(t.id) + " corrupt cache, fetching");
  queueFetch(t, autoDownload, ws);
}

// The same decision for a holder that already shows a version. Nothing is published here: the
// shown state stays until a queued fetch or a live update replaces it.
QCoro::Task<> ComposableVersionStateController::loadSynced(Task t, cv_state::Synced current, LoadBehaviour behaviour,
                                                           bool autoDownload) {
  versionLog().finest("synced " + cvName(t.id) + " loadBehaviour=" + versionBehaviourKind(behaviour));
  if (behaviour.feedDataSource() == DataSource::Cache) {
    versionLog().finest(cvName(t.id) + " cache load, skipping...");
    co_return;
  }
  const Instant now = versionNow(*t.container);
  const Duration age = now - current.data.updatedAt;
  if (age <= kVersionFreshFor) {
    versionLog().finest(cvName(t.id) + " too fresh to consider refresh " + durationText(age));
    startAutoDownloadCheck(t, current);
    co_return;
  }
  const std::optional<Instant> peek = behaviour.peekUpdatedAt();
  const bool refresh = !peek || co_await needsRefresh(t, current.data, current.loadSource, *peek);
  if (t.gone()) co_return;
  if (!refresh) {
    if (const auto* w = behaviour.as<LoadBehaviourWebsockets>()) {
      if (w->alwaysRefresh) {
        queueFetch(t, autoDownload, true);
      } else {
        startAutoDownloadCheck(t, current);
      }
    } else if (const auto* eager = behaviour.as<LoadBehaviourNetworkFirstWebsocketEager>()) {
      const LoadSource& source = current.loadSource;
      const auto* fromCache = source.as<LoadSourceCache>();
      // Two kinds of source count as stale whatever the load time: a cached row stored too long
      // ago or at an unknown time, and a delta update. A network copy is judged by sinceLoad
      // alone.
      const bool stale = (fromCache && (!fromCache->cacheStoredAt || now - *fromCache->cacheStoredAt > kVersionCacheMaxAge)) ||
                         source.is<LoadSourceWebsocketDeltaUpdate>();
      const Duration sinceLoad = now - current.loadTime;
      // With a minTimeSinceLoad of 60 s, a copy loaded 45 s ago is kept and one loaded 61 s ago is
      // fetched again; exactly 60 s still keeps it.
      if (!stale && sinceLoad <= eager->minTimeSinceLoad) {
        versionLog().finest(cvName(t.id) + " skipping eager websocket load, timeSinceLoad=" + durationText(sinceLoad) +
                            " loadSource" + source.toString());
        startAutoDownloadCheck(t, current);
      } else {
        versionLog().finer(cvName(t.id) + " eager websocket load loadSource" + source.toString() + " timeSinceLoad=" +
                           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(sinceLoad).count()) +
                           " minTimeSinceLoad=" +
                           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(eager->minTimeSinceLoad).count()));
        queueFetch(t, autoDownload, true);
      }
    }
    co_return;
  }
  versionLog().finer(cvName(t.id) + " needs refresh");
  if (behaviour.is<LoadBehaviourWebsockets>()) {
    queueFetch(t, autoDownload, true);
  } else if (behaviour.is<LoadBehaviourNetworkFirstWebsocketEager>()) {
    queueFetch(t, autoDownload, false);
  }
}

// Answers yes for a copy that came from a delta, for a peeked time later than the copy's own, and
// for missing files with an expired address. An equal time is no reason to fetch.
QCoro::Task<bool> ComposableVersionStateController::needsRefresh(Task t, ComposableVersion data, LoadSource loadSource,
                                                                 Instant peekUpdatedAt) {
  if (loadSource.is<LoadSourceWebsocketDeltaUpdate>()) {
    versionLog().finer(cvName(t.id) + " loadSource=" + loadSource.toString());
    co_return true;
  }
  if (peekUpdatedAt > data.updatedAt) {
    versionLog().finer(cvName(t.id) + " peekUpdatedAt=" + peekUpdatedAt.toText() + " > data.updatedAt=" + data.updatedAt.toText());
    co_return true;
  }
  if (t.gone()) co_return false;
  // With the files already there, expired addresses no longer matter, so the loop below is
  // skipped.
  if (co_await DepHelpers::composableVersionIsDownloaded(data, depFoldersOf(*t.container))) co_return false;
  if (t.gone()) co_return false;
  // A missing file whose address has expired cannot be downloaded from this copy.
  const Instant now = versionNow(*t.container);
  for (const FileDownloadRequest& dep : DepHelpers::getComposableDeps(data)) {
    if (dep.urlExpiresAt < now) {
      versionLog().finer(cvName(t.id) + " dep=" + dep.checksum + std::string(getExtension(dep.fileType)) + " " +
                         now.toText() + " > " + dep.urlExpiresAt.toText());
      co_return true;
    }
  }
  co_return false;
}

// Lets an id into a fetch queue only while no fetch of it is recorded. For a mounted holder, a
// refused request is handed to refuseFetch() as a callback that repeats this call with the same
// arguments.
void ComposableVersionStateController::queueFetch(const Task& t, bool autoDownload, bool ws) {
  auto work = t.work.lock();
  if (!work) return;
  if (!t.mounted() || work->fetching.count(t.id)) {
    versionLog().warning(cvName(t.id) + " already in fetch queue ws=" + (ws ? "true" : "false"));
    if (t.mounted()) work->refuseFetch(t.id, t.self->aliveToken(), [t, autoDownload, ws] { queueFetch(t, autoDownload, ws); });
    return;
  }
  // Recorded before the task is queued, so a second request is refused while the first still
  // waits; endFetch() in the LeaveFetching guard is the counterpart.
  work->startFetch(t.id, t.self->aliveToken());
  if (ws) {
    work->fetchWs->add([t] { return fetchLatestWs(t); });
  } else {
    // The inner lambda captures nothing and takes its values as parameters, which the coroutine
    // frame copies. A coroutine lambda with captures would read them from the lambda object, which
    // may be gone after the first suspension. The wrapper also drops the returned version, since
    // the queue takes a task without a result.
    work->fetch.add([t, autoDownload]() -> QCoro::Task<> { return [](Task t, bool autoDownload) -> QCoro::Task<> {
                      co_await fetchLatest(t, autoDownload);
                    }(t, autoDownload); });
  }
}

// ---------------------------------------------------------------------------------------------
// Fetching.

QCoro::Task<ComposableVersion> ComposableVersionStateController::fetchLatest(Task t, bool autoDownload) {
  // Whatever happens, the id leaves the fetching set.
  struct LeaveFetching {
    std::weak_ptr<cached::RecordWork> work;
    std::int64_t id;
    // Runs on return, on a throw and when the suspended coroutine is destroyed; without it the id
    // would stay recorded and queueFetch() would go on refusing it.
    ~LeaveFetching() {
      if (auto w = work.lock()) w->endFetch(id);
    }
  } leave{t.work, t.id};
  // The caller waits for a version, so the end of the container is told by a throw;
  // fetchLatestWs() has no result to give and just returns.
  if (t.gone()) throw std::runtime_error("the application is closing");
  versionLog().finer("fetching latest data " + cvName(t.id));
  const auto started = std::chrono::steady_clock::now();
  std::shared_ptr<ComposableApiClient> api = t.container->read(composableApiClientProvider);
  std::optional<ComposableVersion> fetched;
  try {
    ComposableVersion version = co_await api->getComposableVersionV2(t.id);
    fetched = std::move(version);
  } catch (const ApiException& e) {
    if (!t.gone()) {
      versionLog().severe("fetch " + cvName(t.id) + " failed, error data: " + redactForLog(e.data() ? e.data()->dump() : "null"));
      if (t.mounted()) {
        // The failure becomes the holder's state, in place of whatever it showed, and is thrown on
        // so that a direct caller such as getData() learns of it too.
        t.self->publish(ComposableVersionState::notSynced(CVSyncError{getErrorMessage2(e.data()), versionNow(*t.container)}));
      }
    }
    throw;
  } catch (const std::exception& e) {
    if (!t.gone()) {
      versionLog().severe("fetch " + cvName(t.id) + " failed: " + redactForLog(e.what()));
      if (t.mounted()) t.self->publish(ComposableVersionState::notSynced(CVSyncError{kVersionUnknownError, versionNow(*t.container)}));
    }
    throw;
  }
  if (t.gone()) throw std::runtime_error("the application is closing");
  versionLog().finest("fetch " + cvName(t.id) + " t=" + versionMsText(started) + "ms");
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*t.container, cacheDatabaseProvider);
  if (t.gone()) throw std::runtime_error("the application is closing");
  // A reply that left the service before a live update already applied must not undo it.
  if (const std::optional<ComposableVersionWrapper> cached = db->composableVersionWrappers().get(t.id);
      cached && cached->updatedAt > fetched->updatedAt) {
    versionLog().warning(cvName(t.id) + " fetched copy is older than cache " + cached->updatedAt.toText() + " > " +
                         fetched->updatedAt.toText());
    std::optional<ComposableVersion> newer;
    // If the newer row does not parse, `newer` stays empty and the fetched copy is used after all,
    // replacing that row below.
    try {
      newer = ComposableVersion::fromJson(Json::parse(cached->data));
    } catch (const std::exception&) {
    }
    if (newer) {
      if (t.mounted() && t.self->state().is<cv_state::NotSynced>()) {
        const cv_state::Synced shown = co_await freshSynced(*t.container, *newer, LoadSource::cache(cached->fullCacheStoredAt));
        if (t.mounted() && t.self->state().is<cv_state::NotSynced>()) t.self->publish(shown);
      }
      ComposableVersion out = *newer;
      co_return out;
    }
  }
  if (t.mounted()) {
    const cv_state::Synced synced = co_await freshSynced(*t.container, *fetched, LoadSource::network());
    if (t.gone()) throw std::runtime_error("the application is closing");
    if (t.mounted()) {
      t.self->publish(synced);
      if (autoDownload) {
        const ComposableVersionAutoDownloadCheck check = t.container->read(composableVersionAutoDownloadCheckProvider);
        std::optional<std::string> failure;
        try {
          co_await check(*t.container, t.id, synced);
        } catch (const std::exception& e) {
          failure = versionStepFailureText(e);
        }
        // The fetched copy stays good: the failed check is recorded on it.
        if (failure && !t.gone()) {
          versionLog().severe(cvName(t.id) + " auto-download check failed: " + redactForLog(*failure));
          if (t.mounted()) {
            // Read again, since the state may have changed while the check ran; the failure is
            // added only to a Synced state.
            if (const cv_state::Synced* now = t.self->state().syncedOrNull()) {
              t.self->publish(now->copyWith({.failure = CVFailure::extractingFailure(*failure, versionNow(*t.container))}));
            }
          }
        }
      }
    }
  } else {
    versionLog().finest("wasted fetch for " + cvName(t.id));
  }
  if (t.gone()) throw std::runtime_error("the application is closing");
  writeToCache(*fetched, *db, fetched->updatedAt, nullptr, versionNow(*t.container));
  ComposableVersion out = *fetched;
  co_return out;
}

// Asks for the version over the websocket and uses no result of the call: success is only logged,
// and the state stays as it is. Failures are published as in fetchLatest(), but an ApiException
// ends here while another exception is thrown on.
QCoro::Task<> ComposableVersionStateController::fetchLatestWs(Task t) {
  struct LeaveFetching {
    std::weak_ptr<cached::RecordWork> work;
    std::int64_t id;
    ~LeaveFetching() {
      if (auto w = work.lock()) w->endFetch(id);
    }
  } leave{t.work, t.id};
  if (t.gone()) co_return;
  versionLog().finer("fetching latest data ws " + cvName(t.id));
  const auto started = std::chrono::steady_clock::now();
  std::shared_ptr<ComposableApiClient> api = t.container->read(composableApiClientProvider);
  std::optional<std::string> unknown;
  try {
    co_await api->getComposableVersionWsV2(t.id);
  } catch (const ApiException& e) {
    if (t.gone()) co_return;
    versionLog().severe("fetch ws " + cvName(t.id) + " failed, error data: " + redactForLog(e.data() ? e.data()->dump() : "null"));
    if (t.mounted()) {
      t.self->publish(ComposableVersionState::notSynced(CVSyncError{getErrorMessage2(e.data()), versionNow(*t.container)}));
    }
    co_return;
  } catch (const std::exception& e) {
    unknown = e.what();
  }
  if (t.gone()) co_return;
  if (unknown) {
    versionLog().shout("fetch ws " + cvName(t.id) + " failed: " + redactForLog(*unknown));
    if (t.mounted()) t.self->publish(ComposableVersionState::notSynced(CVSyncError{kVersionUnknownError, versionNow(*t.container)}));
    throw std::runtime_error(*unknown);
  }
  versionLog().finest("fetch ws " + cvName(t.id) + " t=" + versionMsText(started) + "ms");
}

// ---------------------------------------------------------------------------------------------
// Live updates.

QCoro::Task<> ComposableVersionStateController::applyFullUpdate(Task t, ComposableVersion version) {
  if (t.gone()) co_return;
  const auto started = std::chrono::steady_clock::now();
  versionLog().finer("fullUpdate " + cvName(t.id));
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*t.container, cacheDatabaseProvider);
  if (t.gone()) co_return;
  // Only a strictly newer row wins: an update with the same updatedAt as the row is applied again.
  if (auto cached = db->composableVersionWrappers().get(t.id); cached && cached->updatedAt > version.updatedAt) {
    versionLog().warning(cvName(t.id) + " full update is older than cache " + cached->updatedAt.toText() + " > " +
                         version.updatedAt.toText());
    co_return;
  }
  // Written whether or not a holder is mounted. No await stands between the test above and this
  // write, so no other coroutine on the thread can change the row in between.
  writeToCache(version, *db, version.updatedAt, nullptr, versionNow(*t.container));
  const cv_state::Synced fresh = co_await freshSynced(*t.container, version, LoadSource::websocketFullUpdate());
  if (t.gone()) co_return;
  if (t.mounted()) {
    const ComposableVersionState& current = t.self->state();
    if (const cv_state::Synced* s = current.syncedOrNull()) {
      t.self->publish(s->copyWith({.data = fresh.data,
                                   .loadSource = fresh.loadSource,
                                   .loadTime = fresh.loadTime,
                                   .downloaded = fresh.downloaded,
                                   .extracted = fresh.extracted}));
    } else if (current.is<cv_state::NotSynced>() || current.is<cv_state::Retrying>()) {
      t.self->publish(fresh);
    } else if (current.isBusy()) {
      // The state of a busy step is not replaced; the update waits here until endOfStep() takes
      // it, or until a state that is not busy is published.
      t.self->liveDuringStep_ = fresh;
    }
  }
  co_await reportToPlugin(t, version.composableId, fresh);
  if (t.gone()) co_return;
  startAutoDownloadCheck(t, fresh);
  versionLog().finest(cvName(t.id) + " " + versionMsText(started) + "ms");
}

// Merges the partial JSON into the cached row and not into the shown state, so it works without a
// mounted holder.
QCoro::Task<> ComposableVersionStateController::applyDeltaUpdate(Task t, Json resultDiff) {
  if (t.gone()) co_return;
  const auto started = std::chrono::steady_clock::now();
  versionLog().finer("deltaUpdate " + cvName(t.id) + " " + redactForLog(resultDiff.dump()));
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*t.container, cacheDatabaseProvider);
  if (t.gone()) co_return;
  const std::optional<ComposableVersionWrapper> cached = db->composableVersionWrappers().get(t.id);
  // Without a row there is nothing to merge onto, so the delta is dropped.
  if (!cached) {
    versionLog().warning("composable version wrapper not found " + cvName(t.id));
    co_return;
  }
  // A merge that does not read as a version ends the step with its error; nothing is written.
  const Json merged = deepMerge(Json::parse(cached->data), resultDiff);
  const ComposableVersion version = ComposableVersion::fromJson(merged);
  // A row at 10:05 turns away a merge that reads 10:03; one that reads 10:05 or later passes.
  if (version.updatedAt < cached->updatedAt) {
    versionLog().warning(cvName(t.id) + " update (" + version.updatedAt.toText() + ") is older than cache (" +
                         cached->updatedAt.toText() + ")");
    co_return;
  }
  writeToCache(version, *db, std::nullopt, &merged, versionNow(*t.container));
  const cv_state::Synced fresh = co_await freshSynced(*t.container, version, LoadSource::websocketDeltaUpdate());
  if (t.gone()) co_return;
  if (t.mounted()) {
    const ComposableVersionState& current = t.self->state();
    if (const cv_state::Synced* s = current.syncedOrNull()) {
      // A Synced state gets only the new data and keeps its source, load time and file flags. A
      // holder without data takes all of `fresh`, with the delta as its source.
      t.self->publish(s->copyWith({.data = version}));
    } else if (current.is<cv_state::NotSynced>() || current.is<cv_state::Retrying>()) {
      t.self->publish(fresh);
    } else if (current.isBusy()) {
      t.self->liveDuringStep_ = fresh;
    }
  } else {
    versionLog().warning("not mounted 2 " + cvName(t.id));
  }
  versionLog().finest(cvName(t.id) + " " + versionMsText(started) + "ms");
  co_await reportToPlugin(t, version.composableId, fresh);
}

}  // namespace vorlane
