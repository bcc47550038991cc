/*
 * Lists a workspace's scenes page by page, with the same build as the take list. The workspace id
 * keys sceneFeedProvider, sceneFeedRequest() turns it into the query, and records() turns each
 * fetched page into ComposablePeek rows. Growth of the scene count is worked out from two
 * successive account or workspace states. Deleting a scene removes its rows from the feed and
 * rewrites the cached pages they came from, so that a page served from the cache does not bring
 * the scene back.
 */
#include "app/state/scenes_tab/scene_feed.h"

#include "app/state/async_value.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/repositories/repository_providers.h"
#include "app/utils/logging.h"
#include "gql/composables/get_composable_feed_peek.h"

namespace vorlane {

namespace scene_feed {
namespace {

Logger& log() { return Logger::get("scenes_tab"); }

// A null page and an empty record value both give an empty list.
std::vector<ComposablePeek> records(const SceneFeedData* page) {
  std::vector<ComposablePeek> out;
  if (!page || !*page) return out;
  for (const auto& item : (*page)->getComposablesPeekFeed()) out.push_back(ComposablePeek::fromGql(item));
  return out;
}

}  // namespace
}  // namespace scene_feed

const state::Provider<std::shared_ptr<api::ComposableFeedRepository>> sceneFeedRepositoryProvider(
    "sceneFeedRepositoryProvider", [](state::Ref& ref) -> std::shared_ptr<api::ComposableFeedRepository> {
      return ref.watch(composableRepositoryProvider);
    });

gql::ComposableFeedRequest sceneFeedRequest(std::optional<std::int64_t> workspaceId) {
  gql::ComposableFeedRequest::Fields f;
  // The id goes into the request twice, in its name and as the filter, and the two must agree:
  // workspace 7 gives "scene-feed-global-7", no workspace gives "scene-feed-global-null".
  f.requestId = "scene-feed-global-" + (workspaceId ? std::to_string(*workspaceId) : std::string("null"));
  f.feedScope = gql::GFeedScope::owned;
  f.composableTypes = {gql::GComposableTypeKey::SceneComposableType};
  f.statusTypes = {gql::GComposableStatusType::PrivateComposableStatus};
  f.workspaceId = workspaceId;
  return gql::ComposableFeedRequest(std::move(f));
}

// Adds no behaviour of its own; the base class gets the repository, the request, the page
// conversion and the uid of a record.
SceneFeed::SceneFeed(const std::optional<std::int64_t>& workspaceId)
    : SceneFeedNotifier(sceneFeedRepositoryProvider, sceneFeedRequest(workspaceId), scene_feed::records, "scenes_tab",
                        Options{true, [](const ComposablePeek& p) { return p.uid; }}) {}

// Needs an authenticated account on both sides, so signing in or out is not growth. Counts 12 then
// 14 give {12, 14}; an equal or smaller count gives none.
std::optional<SceneCountGrowth> sceneCountGrowth(const MeState& previous, const MeState& next) {
  const auto* before = previous.authenticatedOrNull();
  const auto* after = next.authenticatedOrNull();
  if (!before || !after || after->backendData.sceneCount <= before->backendData.sceneCount) return std::nullopt;
  return SceneCountGrowth{before->backendData.sceneCount, after->backendData.sceneCount};
}

// Same rule for a workspace: a state without data on either side gives none, so a workspace that
// has just loaded does not count as grown.
std::optional<SceneCountGrowth> sceneCountGrowth(const WorkspaceState& previous, const WorkspaceState& next) {
  const Workspace* before = previous.dataOrNull();
  const Workspace* after = next.dataOrNull();
  if (!before || !after || after->sceneCount <= before->sceneCount) return std::nullopt;
  return SceneCountGrowth{before->sceneCount, after->sceneCount};
}

bool sceneStateIsDeleted(const ComposableState& state) {
  const Composable* c = state.dataOrNull();
  return c && (c->status.is<ComposableStatusDeleted>() || c->status.is<ComposableStatusPendingDelete>());
}

void sceneFeedDelete(state::Container& container, SceneFeedNotifier& feed, const std::string& uid) {
  // The cache is itself an async value and may not be ready, which leaves a null pointer here; the
  // rows are still asked to go, and only the page rewrite is skipped.
  const auto& cacheValue = container.read(cacheProvider);
  const std::shared_ptr<api::NormalizedCache>* cache = cacheValue.valueOrNull();
  feed.deleteWhere([&uid](const SceneFeedRow& row) { return row.result.uid == uid; },
                   [&](const ComposablePeek& peek, const FeedOperationRequest<SceneFeedVars>& page) {
                     gql::RecordPtr cached =
                         cache && *cache && page.request ? (*cache)->readQuery(*page.request) : nullptr;
                     auto data = std::dynamic_pointer_cast<const gql::GGetComposableFeedPeekData>(cached);
                     // One test covers a cache that is not ready, a page without a request, a page
                     // not in the cache and a record of another type. Past it, the cache and the
                     // request are known to be set.
                     if (!data) {
                       scene_feed::log().severe("pageQuery is null for " + peek.toString());
                       return;
                     }
                     (*cache)->writeQuery(*page.request, *gql::withoutComposable(*data, peek.uid));
                   });
}

const state::NotifierFamily<SceneFeed, std::optional<std::int64_t>> sceneFeedProvider("_sceneFeedProvider");

// Kept alive because a holder built again would start from false, and the list would count as not
// yet seen.
const state::NotifierProvider<ScenesTabNeedsRefresh> scenesTabNeedsRefreshStateProvider(
    "_scenesTabNeedsRefreshStateProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
