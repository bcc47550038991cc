/*
 * Lists a scene's takes page by page and keeps the rows and the cached pages in step when takes
 * are deleted. sceneDetailTakeFeedRequest() builds the request that serves as the key of
 * takeViewFeedProvider, and the holder behind that key turns each fetched page into TakePeek
 * records through records(). Deleting goes the other way: the feed picks the rows by uid, and for
 * each one its page is read from the cache, rebuilt without the take and written back. The small
 * functions between them compare or format states and change nothing.
 */
#include "app/state/scene_detail/take_view_feed.h"

#include "app/state/async_value.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/repositories/repository_providers.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/utils/logging.h"
#include "gql/takes/get_take_feed_peek.h"

namespace vorlane {

namespace take_view_feed {
namespace {

// Both the pointer and the record value it points at can be empty, hence two tests before the
// double dereference; either case gives no rows.
std::vector<TakePeek> records(const TakeViewFeedData* page) {
  std::vector<TakePeek> out;
  if (!page || !*page) return out;
  for (const auto& item : (*page)->getTakePeekFeed()) out.push_back(TakePeek::fromGql(item));
  return out;
}

// Builds a new page and leaves the given one as it was, since the record read from the cache is
// shared and const. Every item with the uid goes, duplicates included.
std::shared_ptr<const gql::GGetTakeFeedPeekData> pageWithout(const gql::GGetTakeFeedPeekData& page,
                                                             const std::string& uid) {
  return page.rebuild([&](gql::GGetTakeFeedPeekDataBuilder& b) {
    b.getTakePeekFeed().removeWhere(
        [&](const gql::GGetTakeFeedPeekData_getTakePeekFeed& item) { return item.uid() == uid; });
  });
}

}  // namespace
}  // namespace take_view_feed

const state::Provider<std::shared_ptr<api::TakeFeedRepository>> takeViewFeedRepositoryProvider(
    "takeViewFeedRepositoryProvider",
    [](state::Ref& ref) -> std::shared_ptr<api::TakeFeedRepository> { return ref.watch(takeRepositoryProvider); });

std::string sceneDetailTakeRequestId(const std::string& sceneUid, std::optional<std::int64_t> workspaceId) {
  return "scene-detail-" + sceneUid + "-" + (workspaceId ? std::to_string(*workspaceId) : std::string("null"));
}

gql::TakeFeedRequest sceneDetailTakeFeedRequest(state::Container& container, const std::string& sceneUid) {
  // Only the id is taken from the workspace. With none selected it stays empty, and the request id
  // then ends in "null".
  const std::optional<WorkspaceBase>& workspace = container.read(workspaceSelectorProvider);
  const std::optional<std::int64_t> workspaceId = workspace ? std::optional<std::int64_t>(workspace->id) : std::nullopt;
  gql::TakeFeedRequest::Fields f;
  f.requestId = sceneDetailTakeRequestId(sceneUid, workspaceId);
  f.statusTypes = {gql::GTakeStatusType::DefaultTakeStatus};
  f.takeTypes = {gql::GTakeTypeKey::StillARTakeType, gql::GTakeTypeKey::VideoARTakeType};
  f.ordering = gql::GOrdering::descending;
  f.composableUid = sceneUid;
  f.workspaceId = workspaceId;
  return gql::TakeFeedRequest(std::move(f));
}

TakeViewFeed::TakeViewFeed(const gql::TakeFeedRequest& request)
    : TakeViewFeedNotifier(takeViewFeedRepositoryProvider, request, take_view_feed::records, "take_view",
                           Options{true, [](const TakePeek& p) { return p.uid; }}) {}

// Both states must hold data, so a first load is not growth. Counts 3 then 5 give {3, 5}; 5 then
// 5, or 5 then 3, give none.
std::optional<TakeCountGrowth> takeCountGrowth(const ComposableState& previous, const ComposableState& next) {
  const Composable* before = previous.dataOrNull();
  const Composable* after = next.dataOrNull();
  if (!before || !after || after->takeCount <= before->takeCount) return std::nullopt;
  return TakeCountGrowth{before->takeCount, after->takeCount};
}

bool takeStateIsDeleted(const TakeState& state) {
  const Take* take = state.dataOrNull();
  return take && (take->status.is<DeletedTakeStatus>() || take->status.is<PendingDeleteTakeStatus>());
}

// Only the height picks the label, and the width is just printed: 1080x1920 reads "1080p •
// (1080x1920)", 2160x3840 reads "4K • (2160x3840)".
std::string backplateResolutionText(const FrameSettings& frame) {
  const Vector2Int& size = frame.backplateResolution;
  return std::string(size.y > 1920 ? "4K" : "1080p") + " \u2022 (" + std::to_string(size.x) + "x" +
         std::to_string(size.y) + ")";
}

void takeViewFeedDelete(state::Container& container, TakeViewFeedNotifier& feed, const std::set<std::string>& uids,
                        const std::string& logger) {
  const auto& cacheValue = container.read(cacheProvider);
  const std::shared_ptr<api::NormalizedCache>* cache = cacheValue.valueOrNull();
  feed.deleteWhere([&uids](const TakeViewFeedRow& row) { return uids.count(row.result.uid) > 0; },
                   [&](const TakePeek& peek, const FeedOperationRequest<TakeViewFeedVars>& page) {
                     // Read again for each removed take, so that when two of them share a page the
                     // second rewrite starts from the result of the first.
                     gql::RecordPtr cached =
                         cache && *cache && page.request ? (*cache)->readQuery(*page.request) : nullptr;
                     auto data = std::dynamic_pointer_cast<const gql::GGetTakeFeedPeekData>(cached);
                     // Data that is not null also proves that the cache and the page's request
                     // were there, which the write below relies on when it dereferences both.
                     if (!data) {
                       Logger::get(logger).severe("pageQuery is null for " + peek.toString());
                       return;
                     }
                     (*cache)->writeQuery(*page.request, *take_view_feed::pageWithout(*data, peek.uid));
                   });
}

const state::NotifierFamily<TakeViewFeed, gql::TakeFeedRequest> takeViewFeedProvider("takeViewFeedProvider");

}  // namespace vorlane
