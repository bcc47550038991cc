#pragma once

// One holder per take id, on the cached-record pattern (cached_record.h), plus the rename of a
// take. The event stream hands the holders its full and partial take updates. Unlike the other
// kinds, a take's partial update applies at once and its full update always applies.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "app/data_models/composables/composable_version.h"
#include "app/data_models/sse/record_updates.h"
#include "app/data_models/takes/take.h"
#include "app/state/common/cached_record.h"
#include "app/state/container.h"
#include "app/state/takes/models/take_state.h"
#include "app/storage/cache_database/local_cache_database.h"
#include "app/storage/cache_database/wrappers/take_wrapper.h"

namespace vorlane {

// The take kind's queues and fetching set, shared by every take id.
extern const state::Provider<std::shared_ptr<cached::RecordWork>> takeWorkProvider;

class TakeStateController;

struct TakeKind {
  using Record = Take;
  using Wrapper = TakeWrapper;
  using State = TakeState;

  static constexpr std::string_view kLoggerName = "take_state_controller";
  static constexpr std::string_view kPrefix = "t-";
  static constexpr std::string_view kRecordName = "take";
  static constexpr std::optional<Duration> kPartialUpdateWait = std::nullopt;
  static constexpr bool kLoadHoldsQueue = false;
  static constexpr bool kWastedFetchNamed = true;
  static constexpr std::string_view kUnknownErrorText = "An unknown error occurred";
  static constexpr bool kFullUpdateComparesCache = false;
  static constexpr std::string_view kPeekUpdatedAtText = "peek.updatedAt=";
  static constexpr bool kLogsEagerSkip = false;
  static constexpr bool kDeltaLogsKeyNames = true;
  static constexpr bool kCacheWriteNamesUid = true;

  static const state::Provider<std::shared_ptr<cached::RecordWork>>& work() { return takeWorkProvider; }
  static cache::CacheCollection<TakeWrapper>& collection(LocalCacheDatabase& db) { return db.takeWrappers(); }
  static TakeWrapper wrap(const Take& t) { return TakeWrapper::of(t, {}); }
  static void deriveFrom(TakeWrapper& w, const Take& t) { w.statusType = TakeWrapper::statusTypeOf(t.status); }
  static Instant updatedAt(const Take& t) { return t.updatedAt; }
  static Take parse(const Json& json) { return Take::fromJson(json); }
  static Json toJson(const Take& t) { return t.toJson(); }
  static QCoro::Task<Take> fetch(state::Container& container, std::int64_t id);
  static QCoro::Task<> requestPush(state::Container& container, std::int64_t id);
  // Fresh download addresses are needed once a file that is not on disk yet has an expired one.
  static QCoro::Task<bool> extraNeedsRefresh(state::Container& container, std::int64_t id, Take take, Instant now);

  static TakeState initialState() { return TakeState::notSynced(); }
  static std::optional<cached::SyncedView<Take>> synced(const TakeState& s);
  static TakeState withSynced(const TakeState&, Take data, LoadSource source, Instant now) {
    return TakeState::synced(std::move(data), std::move(source), now);
  }
  // A shown take keeps where its copy came from and when; live updates only replace the record.
  static TakeState withMerged(const TakeState& current, Take merged, Instant now);
  static TakeState withFailure(const TakeState&, std::string message, Instant now) {
    return TakeState::notSynced(TakeFailure{std::move(message), now});
  }
  static void publishFresh(cached::CachedRecordController<TakeKind>& holder, const cached::Fresh<Take>& f,
                           cached::Publication why);
};

// Compiled once, in the holder's own file, not in every file that includes this one.
extern template class cached::CachedRecordController<TakeKind>;
extern template struct cached::RecordTask<TakeKind>;

class TakeStateController : public cached::CachedRecordController<TakeKind> {
 public:
  using CachedRecordController::CachedRecordController;
  using CachedRecordController::deltaUpdate;
  using CachedRecordController::fullUpdate;

  void deltaUpdate(const TakeDeltaUpdate& update) { deltaUpdate(update.resultDiff); }

  // Sends the new name and shows the returned take, which is cached too; a failure reaches the
  // caller and leaves the state alone.
  QCoro::Task<> renameTake(std::string name);

  // Starts the take's download when its files, or its version's sky capture, are missing; returns
  // once the download holder has it. The take views call it.
  QCoro::Task<> checkDownload(Take take, std::optional<ComposableVersion> version);

  // Stores one take; with `fullUpdatedAt` it counts as a complete copy stored now.
  static void writeToCache(const Take& take, LocalCacheDatabase& db, std::optional<Instant> fullUpdatedAt,
                           Instant now) {
    CachedRecordController::writeToCache(take, db, fullUpdatedAt, nullptr, now);
  }

 protected:
  // Starts again after a clear of the dependency folder.
  TakeState build() override;

 private:
  static QCoro::Task<> renameOf(Task t, std::string name);
};

extern const state::NotifierFamily<TakeStateController, std::int64_t> takeStateControllerProvider;

}  // namespace vorlane
