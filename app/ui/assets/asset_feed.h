#pragma once

// The asset grid's feed: the owned assets of the signed-in account, newest first, optionally
// narrowed by a name search. One feed holder per filter; a new search starts a new feed.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "app/data_models/composables/composable_peek.h"
#include "app/state/common/infinite_scroll_notifier.h"
#include "app/state/container.h"
#include "gql/composables/get_composable_feed_peek.h"
#include "gql/composables/graphql/request_models/composable_feed_request.h"

namespace vorlane {

using AssetFeedPage = RecordValue<gql::GGetComposableFeedPeekData>;
using AssetFeedVars = RecordValue<gql::GGetComposableFeedPeekVars>;
using AssetFeedNotifier =
    InfiniteScrollNotifier<ComposablePeek, gql::ComposableFeedRequest, AssetFeedPage, AssetFeedVars>;
using AssetFeedRow = AssetFeedNotifier::Row;
using AssetFeedOperationRequest = FeedOperationRequest<AssetFeedVars>;

inline constexpr int kAssetFeedPageSize = 32;
inline constexpr char kAssetFeedLogger[] = "asset_explore_grid";

// A submitted search as the feed takes it: the ends trimmed, inner blanks kept ("red chair"
// stays "red chair", so multi-word names still match).
std::string assetSearchText(std::string_view submitted);

// The feed request for a submitted search (absent before any submission): id
// "scene-feed-global-<text>" ("null" without a submission), `nameMatch` only for a non-empty text.
gql::ComposableFeedRequest assetFeedFilter(const std::optional<std::string>& search);

// The feed items of a page as rows; items whose times do not parse are skipped.
std::vector<ComposablePeek> assetFeedItems(const AssetFeedPage* page);

class AssetFeed final : public AssetFeedNotifier {
 public:
  explicit AssetFeed(const gql::ComposableFeedRequest& request);
};

extern const state::NotifierFamily<AssetFeed, gql::ComposableFeedRequest> assetFeedProvider;

// Takes the rows of asset `uid` out of the feed and out of the cached pages they came from, so a
// later cache-first first page does not bring the asset back.
void removeAssetFromFeed(state::Container& container, AssetFeedNotifier& feed, const std::string& uid);

// Rewrites the cached page of `page` without asset `uid`; logs and does nothing when the page is
// not cached.
QCoro::Task<> removeAssetFromCachedPage(state::Container& container, std::string uid, std::string resultText,
                                        AssetFeedOperationRequest page);

}  // namespace vorlane
