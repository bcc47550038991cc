#pragma once

// One holder per composable id, on the cached-record pattern (cached_record.h), plus the rename,
// reset and delete of a composable. The event stream hands the holders its full and partial
// updates through fullUpdate and deltaUpdate.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "app/data_models/composables/composable.h"
#include "app/data_models/sse/record_updates.h"
#include "app/state/common/cached_record.h"
#include "app/state/composables/composable_state.h"
#include "app/state/container.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/storage/cache_database/wrappers/composable_wrapper.h"

namespace vorlane {

// The composable kind's queues and fetching set, shared by every composable id.
extern const state::Provider<std::shared_ptr<cached::RecordWork>> composableWorkProvider;

struct ComposableKind {
  using Record = Composable;
  using Wrapper = ComposableWrapper;
  using State = ComposableState;

  static constexpr std::string_view kLoggerName = "composable_state_controller";
  static constexpr std::string_view kPrefix = "c-";
  static constexpr std::string_view kRecordName = "composable";
  static constexpr std::optional<Duration> kPartialUpdateWait = std::chrono::milliseconds(10);
  static constexpr bool kLoadHoldsQueue = false;

  static const state::Provider<std::shared_ptr<cached::RecordWork>>& work() { return composableWorkProvider; }
  static cache::CacheCollection<ComposableWrapper>& collection(LocalCacheDatabase& db) {
    return db.composableWrappers();
  }
  static ComposableWrapper wrap(const Composable& c);
  static Instant updatedAt(const Composable& c) { return c.updatedAt; }
  static Composable parse(const Json& json) { return Composable::fromJson(json); }
  static Json toJson(const Composable& c) { return c.toJson(); }
  static QCoro::Task<Composable> fetch(state::Container& container, std::int64_t id);
  static QCoro::Task<> requestPush(state::Container& container, std::int64_t id);

  static ComposableState initialState() { return ComposableState::notSynced(); }
  static std::optional<cached::SyncedView<Composable>> synced(const ComposableState& s);
  static ComposableState withSynced(const ComposableState&, Composable data, LoadSource source, Instant now) {
    return ComposableState::synced(std::move(data), std::move(source), now);
  }
  // A synced holder keeps where its copy came from and when; a holder without one takes the
  // merged copy as a partial one.
  static ComposableState withMerged(const ComposableState& current, Composable merged, Instant now);
  static ComposableState withFailure(const ComposableState&, std::string message, Instant now) {
    return ComposableState::notSynced(ComposableFailure{std::move(message), now});
  }
  static ComposableState withNotFound(const ComposableState&, std::string message, Instant now) {
    return ComposableState::notSynced(ComposableFailure{std::move(message), now, /*notFound=*/true});
  }
};

// Compiled once, in the holder's own file, not in every file that includes this one.
extern template class cached::CachedRecordController<ComposableKind>;
extern template struct cached::RecordTask<ComposableKind>;

class ComposableStateController : public cached::CachedRecordController<ComposableKind> {
 public:
  using CachedRecordController::CachedRecordController;
  using CachedRecordController::deltaUpdate;

  // The event stream's partial update, or one the version commands make locally.
  void deltaUpdate(const ComposableDeltaUpdate& update) { deltaUpdate(update.resultDiff); }

  // Rename and reset publish the service's answer without writing the cache; their failures reach
  // the caller and leave the state alone.
  QCoro::Task<> renameComposable(std::string name);
  QCoro::Task<> resetVersion(std::int64_t versionId);
  // Leaves state and cache alone; a failure is raised as "failed to delete <id>: <error>".
  QCoro::Task<> deleteComposable();

 protected:
  // While it lives it refetches after a stream gap, and starts again after a clear of the
  // dependency folder.
  ComposableState build() override;

 private:
  static QCoro::Task<> renameOf(Task t, std::string name);
  static QCoro::Task<> resetOf(Task t, std::int64_t versionId);
  static QCoro::Task<> deleteOf(Task t);
};

extern const state::NotifierFamily<ComposableStateController, std::int64_t> composableStateControllerProvider;

}  // namespace vorlane
