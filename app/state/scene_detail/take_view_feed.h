#pragma once

// The scene page's take list: one paged feed holder per take request, the
// refresh on a grown take count, and the removal of deleted takes from the rows
// and from the cached pages that held them.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/api/repositories/take_repository.h"
#include "app/data_models/takes/take.h"
#include "app/data_models/takes/take_peek.h"
#include "app/state/common/infinite_scroll_notifier.h"
#include "app/state/composables/composable_state.h"
#include "app/state/container.h"
#include "app/state/takes/models/take_state.h"
#include "gql/takes/graphql/request_models/take_feed_request.h"

namespace vorlane {

inline constexpr int kTakeViewPageSize = 48;

using TakeViewFeedData = RecordValue<gql::GGetTakeFeedPeekData>;
using TakeViewFeedVars = RecordValue<gql::GGetTakeFeedPeekVars>;
using TakeViewFeedNotifier = InfiniteScrollNotifier<TakePeek, gql::TakeFeedRequest, TakeViewFeedData, TakeViewFeedVars>;
using TakeViewFeedRow = TakeViewFeedNotifier::Row;

// The take repository seen as the feed's repository.
extern const state::Provider<std::shared_ptr<api::TakeFeedRepository>> takeViewFeedRepositoryProvider;

// "scene-detail-<uid>-<workspace id or null>".
std::string sceneDetailTakeRequestId(const std::string& sceneUid, std::optional<std::int64_t> workspaceId);

// The scene page's request: the scene's ready still and video takes, newest
// first, of the workspace selected now. Read, not followed: a page keeps the
// workspace it was laid out in.
gql::TakeFeedRequest sceneDetailTakeFeedRequest(state::Container& container, const std::string& sceneUid);

class TakeViewFeed final : public TakeViewFeedNotifier {
 public:
  explicit TakeViewFeed(const gql::TakeFeedRequest& request);
};

// By request; gone once no view observes it, so a tab opened again starts from
// the cached page 0.
extern const state::NotifierFamily<TakeViewFeed, gql::TakeFeedRequest> takeViewFeedProvider;

// The grown take count (old, new) of a synced scene that stayed synced; none
// for anything else.
struct TakeCountGrowth {
  std::int64_t from = 0;
  std::int64_t to = 0;
  bool operator==(const TakeCountGrowth&) const = default;
};
std::optional<TakeCountGrowth> takeCountGrowth(const ComposableState& previous, const ComposableState& next);

// True when the state is a synced take that is deleted or about to be.
bool takeStateIsDeleted(const TakeState& state);

// "1080p" up to a backplate 1920 high, "4K" above, then " •
// (<width>x<height>)".
std::string backplateResolutionText(const FrameSettings& frame);

// Drops every row whose take uid is in `uids` and rewrites the cached page of
// each without it; a page missing from the cache is logged to `logger` and the
// row goes anyway.
void takeViewFeedDelete(state::Container& container, TakeViewFeedNotifier& feed, const std::set<std::string>& uids,
                        const std::string& logger);

}  // namespace vorlane
