#pragma once

// One holder per workspace id: the cached record at once, then the service's. Loads, fetches and
// live updates of every workspace pass through three shared queues (load: one at a time, 25 ms
// apart; fetch: one at a time, newest first, 50 ms apart; update: one at a time), and an id is
// queued for a fetch at most once. Updates apply unless strictly older than the cached copy.
// Queued work runs to its end after its holder is gone: only the publishing is skipped.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/state/workspace/workspace_state.h"
#include "app/utils/json.h"
#include "app/utils/work_queue.h"

namespace vorlane {

class LocalCacheDatabase;

// The workspace holders' queues and the ids being fetched, kept for the run.
struct WorkspaceWork {
  explicit WorkspaceWork(std::shared_ptr<Delay> delay);
  WorkQueue load;
  WorkQueue fetch;
  WorkQueue update;
  std::set<std::int64_t> fetching;
  // The holder instance each running fetch is for, and the ids to fetch once more when it ends:
  // asked for by another instance (the running one's answer would be wasted) or by a resync (the
  // running one may carry a copy older than the change).
  std::map<std::int64_t, std::weak_ptr<void>> fetchingFor;
  std::set<std::int64_t> fetchAgain;
};

extern const state::Provider<std::shared_ptr<WorkspaceWork>> workspaceWorkProvider;

class WorkspaceStateController : public state::StateHolder<WorkspaceState> {
 public:
  explicit WorkspaceStateController(std::int64_t id) : id_(id) {}
  std::int64_t id() const { return id_; }

  // Each queues its task and returns at once.
  void loadFetch();
  // Fetches the record again even when it is shown: something may have changed meanwhile.
  void refetch();
  void fullUpdate(Workspace workspace);
  void deltaUpdate(Json resultDiff);

  // One cache write: the raw merged object when given, else the record's own JSON; with a
  // full-update time, that and the local time of the write.
  static void writeToCache(LocalCacheDatabase& db, const Workspace& workspace, std::optional<Instant> fullUpdatedAt,
                           const Json* rawMap, Instant now);

 protected:
  WorkspaceState build() override;

 private:
  // What a queued task needs; the holder only while `holder` has not expired, the container only
  // while `work` lives.
  struct Task {
    WorkspaceStateController* self;
    state::WorkGuard holder;
    std::weak_ptr<WorkspaceWork> work;
    state::Container* container;
    std::int64_t id;
    bool mounted() const { return !holder.expired(); }
  };
  Task task();
  static QCoro::Task<> loadData(Task t);
  static void queueFetch(const Task& t, bool again = false);
  static QCoro::Task<> fetchLatestData(Task t);
  static QCoro::Task<> applyFullUpdate(Task t, Workspace workspace);
  static QCoro::Task<> applyDeltaUpdate(Task t, Json resultDiff);

  std::int64_t id_;
};

extern const state::NotifierFamily<WorkspaceStateController, std::int64_t> workspaceStateControllerProvider;

}  // namespace vorlane
