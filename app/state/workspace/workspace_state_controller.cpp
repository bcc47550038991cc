/*
 * Keeps each workspace's shown state in step with the local cache and the service. A load shows
 * the cached row and then queues a fetch, whose answer is published and written back; full and
 * delta updates are checked against the cached row, stored and then published. The steps are
 * static coroutines that work on a Task, because the holder may vanish while they wait. After a
 * wait they test the shared work before using the container, and the holder before publishing.
 */
#include "app/state/workspace/workspace_state_controller.h"

#include <chrono>

#include "app/data_models/common/backend_error_message.h"
#include "app/rest/api_exception.h"
#include "app/state/await_async.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/storage/cache_database_provider.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/utils/async.h"
#include "app/utils/deep_merge.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace workspace_holder {
namespace {

Logger& log() { return Logger::get("workspace_state_controller"); }

std::string wsName(std::int64_t id) { return "ws-" + std::to_string(id); }

double elapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Whole milliseconds, cut rather than rounded: 12.9 gives "12".
std::string msText(std::chrono::steady_clock::time_point since) {
  return std::to_string(static_cast<long long>(elapsedMs(since)));
}

Instant clockNow(state::Container* container) { return container->read(clockProvider)->now(); }

}  // namespace
}  // namespace workspace_holder

// Updates keep their arrival order because a delta merges into what the update before it left in
// the cache. Fetches go newest first, so the workspace asked for last does not wait behind older
// requests.
WorkspaceWork::WorkspaceWork(std::shared_ptr<Delay> delay)
    : load("workspace load queue", 1, WorkQueue::Order::arrival, std::chrono::milliseconds(25), delay),
      fetch("workspace fetch queue", 1, WorkQueue::Order::newestFirst, std::chrono::milliseconds(50), delay),
      update("workspace update queue", 1, WorkQueue::Order::arrival, std::nullopt, delay) {}

// Read, not watched: a changed delay must not rebuild the work, which would drop the queued tasks
// and the record of running fetches.
const state::Provider<std::shared_ptr<WorkspaceWork>> workspaceWorkProvider(
    "workspaceWorkProvider", [](state::Ref& ref) { return std::make_shared<WorkspaceWork>(ref.read(delayProvider)); },
    state::Lifetime::KeepAlive);

// Starts empty and queues nothing by itself; the cache is read only once loadFetch is called.
WorkspaceState WorkspaceStateController::build() { return WorkspaceState::notSynced(); }

// The task refers to the work weakly: the queues hold the tasks, so a strong pointer would make
// the work keep itself alive. Needs a live holder, as it takes the guard from it.
WorkspaceStateController::Task WorkspaceStateController::task() {
  state::Container* container = &ref().container();
  return Task{this, guard(), container->read(workspaceWorkProvider), container, id_};
}

void WorkspaceStateController::loadFetch() {
  Task t = task();
  t.work.lock()->load.add([t] { return loadData(t); });
}

void WorkspaceStateController::fullUpdate(Workspace workspace) {
  Task t = task();
  // The coroutine takes its arguments by value, so its frame owns them and does not depend on this
  // lambda after the first suspension.
  t.work.lock()->update.add([t, w = std::move(workspace)] { return applyFullUpdate(t, w); });
}

void WorkspaceStateController::deltaUpdate(Json resultDiff) {
  Task t = task();
  t.work.lock()->update.add([t, diff = std::move(resultDiff)] { return applyDeltaUpdate(t, diff); });
}

void WorkspaceStateController::writeToCache(LocalCacheDatabase& db, const Workspace& workspace,
                                            std::optional<Instant> fullUpdatedAt, const Json* rawMap, Instant now) {
  const auto started = std::chrono::steady_clock::now();
  WorkspaceWrapper w;
  w.id = workspace.id;
  w.uid = workspace.uid;
  w.name = workspace.name;
  w.ownerId = workspace.ownerId;
  w.createdAt = workspace.createdAt;
  w.updatedAt = workspace.updatedAt;
  // A delta passes its merged object, so fields that the record's own JSON would not reproduce
  // stay available to the next merge.
  w.data = rawMap ? rawMap->dump() : workspace.toJson().dump();
  if (fullUpdatedAt) {
    w.fullUpdatedAt = fullUpdatedAt;
    w.fullCacheStoredAt = now;
  }
  db.writeTxn([&] { db.workspaceWrappers().put(w); });
  workspace_holder::log().finest("cache-write ws-" + workspace.uid + " t=" + workspace_holder::msText(started) + "ms");
}

QCoro::Task<> WorkspaceStateController::loadData(Task t) {
  // The container may be used only while the work lives, so this test comes first and is repeated
  // after the wait below.
  if (t.work.expired()) co_return;
  if (!t.mounted()) {
    workspace_holder::log().warning(workspace_holder::wsName(t.id) + " not mounted");
    co_return;
  }
  // A holder that already shows data is left alone, so a repeated loadFetch costs neither a cache
  // read nor a fetch.
  if (t.self->state().dataOrNull()) co_return;
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*t.container, cacheDatabaseProvider);
  if (t.work.expired()) co_return;
  std::optional<WorkspaceWrapper> cached = db->workspaceWrappers().get(t.id);
  if (!cached) {
    workspace_holder::log().info("not found data in cache " + workspace_holder::wsName(t.id));
    queueFetch(t);
    co_return;
  }
  try {
    Workspace workspace = Workspace::fromJson(Json::parse(cached->data));
    if (t.mounted()) t.self->setState(WorkspaceState::synced(std::move(workspace)));
  } catch (const std::exception& e) {
    workspace_holder::log().severe(std::string("Failed to parse cached workspace data: ") + e.what());
    // An unreadable row is removed so that it cannot fail the next load too or serve as the base
    // of a delta. The holder stays as it was until the fetch queued below answers.
    db->writeTxn([&] { db->workspaceWrappers().deleteById(t.id); });
  }
  queueFetch(t);
}

// Goes straight to the fetch queue, past the check in loadData that stops for a holder with data.
void WorkspaceStateController::refetch() { queueFetch(task(), true); }

void WorkspaceStateController::queueFetch(const Task& t, bool again) {
  auto work = t.work.lock();
  if (!work) return;
  if (!t.mounted()) {
    workspace_holder::log().warning(workspace_holder::wsName(t.id) + " already in fetch queue");
    return;
  }
  // The id is in this set from queuing until the fetch ends, so a fetch still waiting its turn
  // counts as well.
  if (work->fetching.count(t.id)) {
    workspace_holder::log().warning(workspace_holder::wsName(t.id) + " already in fetch queue");
    const std::weak_ptr<void>& running = work->fetchingFor[t.id];
    const std::weak_ptr<void> mine = t.self->aliveToken();
    // Two weak pointers belong to the same instance when neither is ordered before the other,
    // which holds even for expired ones. So a second loadFetch from the same holder adds nothing,
    // while a new holder of the id, or a refetch, gets another run.
    if (again || running.expired() || running.owner_before(mine) || mine.owner_before(running))
      work->fetchAgain.insert(t.id);
    return;
  }
  // Marked before the task is added, so that the task finds the id to remove however soon it runs.
  work->fetching.insert(t.id);
  work->fetchingFor[t.id] = t.self->aliveToken();
  work->fetch.add([t] { return fetchLatestData(t); });
}

QCoro::Task<> WorkspaceStateController::fetchLatestData(Task t) {
  // Whatever happens, the id leaves the fetching set.
  struct LeaveFetching {
    std::weak_ptr<WorkspaceWork> work;
    state::Container* container;
    std::int64_t id;
    // Runs on every exit, including the rethrow and a failed wait for the database. An id left
    // behind would make queueFetch refuse that workspace from then on.
    ~LeaveFetching() {
      auto w = work.lock();
      if (!w) return;
      // Must come before the queueFetch below, which would otherwise take this fetch for a running
      // one and refuse again.
      w->fetching.erase(id);
      w->fetchingFor.erase(id);
      // A fetch refused while this one ran runs now, for whichever holder of the id is mounted.
      if (w->fetchAgain.erase(id) && container->exists(workspaceStateControllerProvider(id))) {
        // Takes a new task from the current holder, since the one this fetch served may be gone.
        // The mark was erased with the test, so three refetch calls during one fetch lead to one
        // more fetch, not three.
        queueFetch(container->notifier(workspaceStateControllerProvider(id)).task());
      }
    }
  } leave{t.work, t.container, t.id};
  if (t.work.expired()) co_return;
  workspace_holder::log().info("fetching latest data " + workspace_holder::wsName(t.id));
  const auto started = std::chrono::steady_clock::now();
  std::shared_ptr<WorkspaceApiClient> api = t.container->read(workspaceApiClientProvider);
  std::optional<Workspace> fetched;
  try {
    Workspace workspace = co_await api->getWorkspace(t.id);
    fetched = std::move(workspace);
  } catch (const ApiException& e) {
    if (t.work.expired()) co_return;
    workspace_holder::log().severe("fetch " + workspace_holder::wsName(t.id) +
                                   " failed, error data: " + (e.data() ? e.data()->dump() : std::string("null")));
    // The failure replaces the shown state even if it was synced; the cached row is not touched.
    if (t.mounted())
      t.self->setState(
          WorkspaceState::notSynced(WorkspaceFailure{holderErrorText(e), workspace_holder::clockNow(t.container)}));
    co_return;
  } catch (const std::exception& e) {
    if (t.work.expired()) co_return;
    workspace_holder::log().shout("fetch " + workspace_holder::wsName(t.id) + " failed: " + e.what());
    if (t.mounted())
      t.self->setState(WorkspaceState::notSynced(
          WorkspaceFailure{"An unknown error occurred", workspace_holder::clockNow(t.container)}));
    // Passed on to the queue, unlike an ApiException, which ends above as an ordinary failure.
    throw;
  }
  if (t.work.expired()) co_return;
  workspace_holder::log().info("fetch " + workspace_holder::wsName(t.id) + " t=" + workspace_holder::msText(started) +
                               "ms");
  if (t.mounted()) {
    t.self->setState(WorkspaceState::synced(*fetched));
  } else {
    workspace_holder::log().info("wasted fetch for " + workspace_holder::wsName(t.id));
  }
  // Reached without a holder too, so an answer nobody is shown still serves the next load from the
  // cache.
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*t.container, cacheDatabaseProvider);
  if (t.work.expired()) co_return;
  writeToCache(*db, *fetched, fetched->updatedAt, nullptr, workspace_holder::clockNow(t.container));
}

QCoro::Task<> WorkspaceStateController::applyFullUpdate(Task t, Workspace workspace) {
  if (t.work.expired()) co_return;
  const auto started = std::chrono::steady_clock::now();
  workspace_holder::log().info("fullUpdate " + workspace_holder::wsName(t.id));
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*t.container, cacheDatabaseProvider);
  if (t.work.expired()) co_return;
  // With a cached time of 10:05, an update of 10:04 is dropped, while one of 10:05 is applied.
  // With no cached row there is nothing to compare, and the update is stored.
  if (auto cached = db->workspaceWrappers().get(t.id); cached && cached->updatedAt > workspace.updatedAt) {
    workspace_holder::log().warning(workspace_holder::wsName(t.id) + " full update is older than cache " +
                                    cached->updatedAt.toText() + " > " + workspace.updatedAt.toText());
    co_return;
  }
  // Stored before it is published, so a write that throws leaves the shown state unchanged.
  writeToCache(*db, workspace, workspace.updatedAt, nullptr, workspace_holder::clockNow(t.container));
  if (t.mounted()) t.self->setState(WorkspaceState::synced(workspace));
  workspace_holder::log().finest("fullUpdate " + workspace_holder::wsName(t.id) +
                                 " t=" + workspace_holder::msText(started) + "ms");
}

QCoro::Task<> WorkspaceStateController::applyDeltaUpdate(Task t, Json resultDiff) {
  if (t.work.expired()) co_return;
  const auto started = std::chrono::steady_clock::now();
  workspace_holder::log().info("deltaUpdate " + workspace_holder::wsName(t.id) + " " + resultDiff.dump());
  std::shared_ptr<LocalCacheDatabase> db = co_await state::awaitData(*t.container, cacheDatabaseProvider);
  if (t.work.expired()) co_return;
  const std::optional<WorkspaceWrapper> cached = db->workspaceWrappers().get(t.id);
  // A diff is only part of a record, so without a cached row there is nothing to complete it and
  // it is dropped.
  if (!cached) {
    workspace_holder::log().warning("workspace wrapper not found " + workspace_holder::wsName(t.id));
    co_return;
  }
  Json merged;
  std::optional<Workspace> workspace;
  try {
    // The base is the cached JSON, not the holder's state, so a delta also applies when no holder
    // is mounted. Merging and parsing finish before anything is written, so a bad diff changes
    // neither cache nor state.
    merged = deepMerge(Json::parse(cached->data), resultDiff);
    workspace = Workspace::fromJson(merged);
  } catch (const std::exception& e) {
    workspace_holder::log().warning(std::string("failed to parse updatedMap: ") + e.what());
    co_return;
  }
  // A diff that carries no update time keeps the cached one, compares equal and is applied.
  if (workspace->updatedAt < cached->updatedAt) {
    workspace_holder::log().warning(workspace_holder::wsName(t.id) + " update (" + workspace->updatedAt.toText() +
                                    ") is older than cache (" + cached->updatedAt.toText() + ")");
    co_return;
  }
  writeToCache(*db, *workspace, std::nullopt, &merged, workspace_holder::clockNow(t.container));
  if (t.mounted()) t.self->setState(WorkspaceState::synced(*workspace));
  workspace_holder::log().finest("deltaUpdate " + workspace_holder::wsName(t.id) +
                                 " t=" + workspace_holder::msText(started) + "ms");
}

// One holder for each id; a finished fetch uses this family to find the holder now mounted for its
// id.
const state::NotifierFamily<WorkspaceStateController, std::int64_t> workspaceStateControllerProvider(
    "workspaceStateControllerProvider");

}  // namespace vorlane
