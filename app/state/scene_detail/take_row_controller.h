#pragma once

// One row of a take list: what its take's holders say, together, for the row to show. While it
// lives it clears a download failure left from an earlier attempt, loads the take's version, checks
// the take's files once that version is known to be a scene, and takes the row off its list (and
// off the list's cached page) a second after the take turns deleted.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/state/async_value.h"
#include "app/state/composables/composable_version_state.h"
#include "app/state/container.h"
#include "app/state/takes/models/take_state.h"
#include "app/state/takes/take_download_state.h"
#include "app/state/takes/take_is_downloaded.h"
#include "gql/takes/graphql/request_models/take_feed_request.h"
#include "lib/text/value_hash.h"

namespace vorlane {

// A row: the take and the list it is in.
struct TakeRowKey {
  gql::TakeFeedRequest request;
  std::int64_t takeId = 0;
  bool operator==(const TakeRowKey&) const = default;
};

struct TakeRow {
  TakeState take;
  // The take's version; not synced while the take is not.
  ComposableVersionState version;
  TakeDownloadState download;
  // The last finished download check, none before the first one ends: while a later check runs,
  // the earlier answer stays.
  std::optional<AsyncValue<TakeIsDownloaded>> downloaded;
  bool operator==(const TakeRow&) const = default;
};

class TakeRowController final : public state::StateHolder<TakeRow> {
 public:
  explicit TakeRowController(TakeRowKey key) : key_(std::move(key)) {}

  // The retries of the download cell: the download's failure cleared and the files checked again,
  // or the files checked again.
  void resetDownloadErrors();
  void checkDownloadAgain();

 protected:
  TakeRow build() override;

 private:
  void change(const std::function<void(TakeRow&)>& edit);
  void onTake(const TakeState& take);
  void followVersion(std::int64_t versionId);
  void checkDownloadSoon();
  static QCoro::Task<> leaveList(state::Container& container, state::WorkGuard alive, gql::TakeFeedRequest request,
                                 std::string uid);

  TakeRowKey key_;
  std::optional<std::int64_t> followedVersion_;
  state::Subscription version_;
  bool checked_ = false;
  bool leaving_ = false;
};

// While the row observes it.
extern const state::NotifierFamily<TakeRowController, TakeRowKey> takeRowProvider;

}  // namespace vorlane

template <>
struct std::hash<vorlane::TakeRowKey> {
  std::size_t operator()(const vorlane::TakeRowKey& k) const {
    return vorlane::hashCombine(std::hash<vorlane::gql::TakeFeedRequest>()(k.request),
                                std::hash<std::int64_t>()(k.takeId));
  }
};
