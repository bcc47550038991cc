/*
 * Keeps one take's row up to date by merging four sources: the take, its composable version, its
 * download state and whether its files are downloaded. build() subscribes to the sources and reads
 * their present values; later updates pass through change(), which also starts the download check
 * once the take and a scene version are both known. onTake() follows the take's version and, for a
 * deleted take, launches leaveList() to remove it from the feed after a wait. Loads and resets of
 * other holders are put off with later() while the row is being built.
 */
#include "app/state/scene_detail/take_row_controller.h"

#include <chrono>

#include "app/data_models/common/load_behaviour.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/scene_detail/take_view_feed.h"
#include "app/state/takes/take_download_controller.h"
#include "app/state/takes/take_state_controller.h"
#include "app/utils/async.h"

namespace vorlane {

namespace take_row {
namespace {

constexpr auto kDeletedTakeWait = std::chrono::seconds(1);

LoadBehaviour versionLoad() {
  LoadBehaviourCacheFirstNetworkFallback b;
  b.feedDataSource = DataSource::Link;
  b.peekUpdatedAt = std::nullopt;
  b.minUpdatedAtDifference = std::chrono::seconds(5);
  b.maxCacheAge = std::chrono::seconds(120);
  b.skipCacheSet = true;
  return LoadBehaviour(b);
}

// Whether the version is a scene (standard or Blender): only then are a take's files fetched.
bool versionIsScene(const ComposableVersionState& version) {
  // A version without data counts as no scene for now; change() asks again after each edit until
  // the check has started.
  const ComposableVersion* data = version.data();
  return data && data->composableType.is<SceneComposableType>();
}

}  // namespace
}  // namespace take_row

TakeRow TakeRowController::build() {
  state::Ref& r = ref();
  const std::int64_t id = key_.takeId;
  r.listen(takeDownloadControllerProvider(id), [this](const TakeDownloadState&, const TakeDownloadState& next) {
    change([&](TakeRow& row) { row.download = next; });
  });
  r.listen(takeIsDownloadedProvider(id),
           [this](const AsyncValue<TakeIsDownloaded>&, const AsyncValue<TakeIsDownloaded>& next) {
             change([&](TakeRow& row) {
               // A loading value is passed over, so the row keeps its last answer while a new one
               // is on its way.
               if (!next.isLoading()) row.downloaded = next;
             });
           });
  r.listen(takeStateControllerProvider(id), [this](const TakeState&, const TakeState& next) { onTake(next); });
  // A failure left from an earlier attempt is cleared once the row is laid out.
  later("take row: reset errors", [this, id] { ref().notifier(takeDownloadControllerProvider(id)).resetIfErrors(); });

  TakeRow row;
  row.download = r.read(takeDownloadControllerProvider(id));
  if (const auto& now = r.read(takeIsDownloadedProvider(id)); !now.isLoading()) row.downloaded = now;
  // Stored before onTake(), whose edits go through change() and start from the current state. The
  // result is state_ and not `row`, which has been moved from and lacks the take and version.
  state_ = std::move(row);
  onTake(r.read(takeStateControllerProvider(id)));
  return state_;
}

// Edits a copy and publishes it whole. If the take arrives first and its scene version later, it
// is the second edit that meets the condition below.
void TakeRowController::change(const std::function<void(TakeRow&)>& edit) {
  TakeRow next = state();
  edit(next);
  setState(std::move(next));
  if (!checked_ && state().take.dataOrNull() && take_row::versionIsScene(state().version)) {
    // Set before the check is scheduled, so that later edits, which meet the same condition, do
    // not start another.
    checked_ = true;
    checkDownloadSoon();
  }
}

void TakeRowController::onTake(const TakeState& take) {
  change([&](TakeRow& row) { row.take = take; });
  const Take* record = take.dataOrNull();
  if (record) followVersion(record->composableVersionId);
  // Further updates of a deleted take find leaving_ set and launch no second removal.
  if (takeStateIsDeleted(take) && !leaving_) {
    leaving_ = true;
    launch(leaveList(ref().container(), guard(), key_.request, record->uid), "take row: leave the list");
  }
}

void TakeRowController::followVersion(std::int64_t versionId) {
  // Each take update comes through here; without this return, each would subscribe and load again
  // for the same version.
  if (followedVersion_ == versionId) return;
  followedVersion_ = versionId;
  state::Container& c = ref().container();
  version_ = c.listen(composableVersionStateControllerProvider(versionId),
                      [this](const ComposableVersionState&, const ComposableVersionState& next) {
                        change([&](TakeRow& row) { row.version = next; });
                      });
  change([&](TakeRow& row) { row.version = c.read(composableVersionStateControllerProvider(versionId)); });
  // What a holder starts while it is built waits for the build to end.
  const auto load = [this, versionId] {
    ref()
        .notifier(composableVersionStateControllerProvider(versionId))
        .load(take_row::versionLoad(), /*autoDownload=*/false);
  };
  if (mounted()) {
    load();
  } else {
    later("take row: load version", load);
  }
}

void TakeRowController::checkDownloadSoon() {
  // The take and version are looked up when the work runs, not captured now, so the check uses the
  // row's latest values and is dropped if either is missing.
  later("take row: check download", [this] {
    const Take* take = state().take.dataOrNull();
    const ComposableVersion* version = state().version.data();
    if (!take || !version) return;
    launch(ref().notifier(takeStateControllerProvider(key_.takeId)).checkDownload(*take, *version),
           "take check download");
  });
}

void TakeRowController::resetDownloadErrors() {
  ref().notifier(takeDownloadControllerProvider(key_.takeId)).resetIfErrors();
  // Cleared alone, the row would show the files missing and fetch nothing.
  checkDownloadAgain();
}

// Goes past the once-only condition in change(), so a check can be repeated on request.
void TakeRowController::checkDownloadAgain() {
  checked_ = true;
  checkDownloadSoon();
}

// Uses no member, and owns its request and uid, because the row may be gone when the wait ends;
// `alive` tells whether it is.
QCoro::Task<> TakeRowController::leaveList(state::Container& container, state::WorkGuard alive,
                                           gql::TakeFeedRequest request, std::string uid) {
  co_await container.read(delayProvider)->wait(take_row::kDeletedTakeWait);
  // Gone with its row, or its list gone first: nothing to take off.
  if (alive.expired() || !container.exists(takeViewFeedProvider(request))) co_return;
  takeViewFeedDelete(container, container.notifier(takeViewFeedProvider(request)), {uid}, "take_view");
}

const state::NotifierFamily<TakeRowController, TakeRowKey> takeRowProvider("takeRowProvider");

}  // namespace vorlane
