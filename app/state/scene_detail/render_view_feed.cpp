/*
 * Builds the render list's request, turns its pages into rows and removes deleted renders.
 * renderViewFeedFilter derives the request from the selected takes and the workspace; that request
 * is the key of renderViewFeedProvider, whose notifier is given the repository and
 * renderViewItems() to convert pages. Deletion touches two places: the row leaves the notifier,
 * and the page it came from is read from the normalized cache, rebuilt without the render and
 * written back.
 */
#include "app/state/scene_detail/render_view_feed.h"

#include <exception>

#include "app/api/graphql/normalized_cache.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/repositories/repository_providers.h"
#include "app/state/scene_detail/scene_detail_providers.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/utils/logging.h"
#include "gql/renders/get_render_feed_peek.h"

namespace vorlane {

namespace render_view_feed {
namespace {

Logger& log() { return Logger::get(kRenderViewLogger); }

// The render repository seen as the feed's repository.
const state::Provider<std::shared_ptr<api::RenderFeedRepository>> repositoryProvider(
    "renderViewRepositoryProvider",
    [](state::Ref& ref) -> std::shared_ptr<api::RenderFeedRepository> { return ref.watch(renderRepositoryProvider); });

// Null while the cache provider has no value, so callers must test the result.
std::shared_ptr<api::NormalizedCache> feedCache(state::Container& container) {
  const auto& value = container.read(cacheProvider);
  const std::shared_ptr<api::NormalizedCache>* cache = value.valueOrNull();
  return cache ? *cache : nullptr;
}

// Rewrites the cached page of `page` without `peek`; logs when the page is not
// cached.
void patchRenderViewPage(const std::shared_ptr<api::NormalizedCache>& cache, const RenderPeek& peek,
                         const FeedOperationRequest<RenderViewFeedVars>& page, const char* logger) {
  // No cache, a page without a request, a page not cached and a record of another type all end in
  // a null `data`, since dynamic_cast of a null pointer gives null.
  gql::RecordPtr cached = cache && page.request ? cache->readQuery(*page.request) : nullptr;
  const auto* data = dynamic_cast<const gql::GGetRenderFeedPeekData*>(cached.get());
  if (!data) {
    Logger::get(logger).severe("pageQuery is null for " + peek.toString());
    return;
  }
  cache->writeQuery(*page.request, *withoutRender(*data, peek.uid));
}

}  // namespace
}  // namespace render_view_feed

// For scene "s1", takes {"b", "a"} and workspace 7 the id is "render-view-s1-7-a,b". A std::set
// iterates in sorted order, so the same selection gives the same id in whatever order it was made.
// With neither takes nor workspace the id is "render-view-s1-null-all".
gql::RenderFeedRequest renderViewRequest(const std::string& sceneUid, const std::set<std::string>& selectedTakes,
                                         std::optional<std::int64_t> workspaceId) {
  gql::RenderFeedRequest::Fields f;
  std::string takes;
  for (const std::string& uid : selectedTakes) takes += (takes.empty() ? "" : ",") + uid;
  f.requestId = "render-view-" + sceneUid + "-" + (workspaceId ? std::to_string(*workspaceId) : std::string("null")) +
                "-" + (selectedTakes.empty() ? std::string("all") : takes);
  f.statusTypes = {gql::GRenderStatusType::DefaultRenderStatus};
  f.renderTypes = {gql::GRenderTypeKey::StillRenderType, gql::GRenderTypeKey::VideoRenderType};
  // With nothing selected takeUids stays unset, so the request carries no take filter at all.
  if (!selectedTakes.empty()) f.takeUids = std::vector<std::string>(selectedTakes.begin(), selectedTakes.end());
  f.composableUid = sceneUid;
  f.ordering = gql::GOrdering::descending;
  f.workspaceId = workspaceId;
  return gql::RenderFeedRequest(std::move(f));
}

const state::ProviderFamily<std::optional<gql::RenderFeedRequest>, std::string> renderViewFeedFilter(
    "renderViewFeedFilter", [](state::Ref& ref, const std::string& sceneUid) -> std::optional<gql::RenderFeedRequest> {
      // The selection is not keyed by scene: the filter of every scene uid watches the same set.
      const std::set<std::string>& selected = ref.watch(selectedTakeCardsProvider);
      const std::optional<WorkspaceBase>& workspace = ref.watch(workspaceSelectorProvider);
      return renderViewRequest(sceneUid, selected,
                               workspace ? std::optional<std::int64_t>(workspace->id) : std::nullopt);
    });

std::vector<RenderPeek> renderViewItems(const RenderViewFeedData* page) {
  std::vector<RenderPeek> out;
  // Two cases give an empty list: no page pointer, and a page value that holds no record.
  if (!page || !*page) return out;
  for (const auto& item : (*page)->getRenderPeekFeed()) {
    // The try sits inside the loop, so a bad item costs only itself: of three items whose second
    // throws, the first and third are returned.
    try {
      out.push_back(RenderPeek::fromGql(item));
    } catch (const std::exception& e) {
      render_view_feed::log().warning(std::string("skipping a feed item: ") + e.what());
    }
  }
  return out;
}

RenderViewFeed::RenderViewFeed(const gql::RenderFeedRequest& request)
    : RenderViewFeedNotifier(render_view_feed::repositoryProvider, request, renderViewItems, kRenderViewLogger,
                             Options{true, [](const RenderPeek& p) { return p.uid; }}) {}

const state::NotifierFamily<RenderViewFeed, gql::RenderFeedRequest> renderViewFeedProvider("renderViewFeedProvider");

// A state without data gives false, so a record that is not there is never taken for a deleted
// one.
bool renderStateIsDeleted(const RenderState& state) {
  const Render* r = state.dataOrNull();
  return r && r->status.is<DeletedRenderStatus>();
}

// The page passed in stays as it is; rebuild() returns a new one. Every item with the uid is
// dropped, and a uid that is not on the page leaves the content the same.
std::shared_ptr<const gql::GGetRenderFeedPeekData> withoutRender(const gql::GGetRenderFeedPeekData& page,
                                                                 const std::string& uid) {
  return page.rebuild([&](gql::GGetRenderFeedPeekDataBuilder& b) {
    b.getRenderPeekFeed().removeWhere(
        [&](const gql::GGetRenderFeedPeekData_getRenderPeekFeed& item) { return item.uid() == uid; });
  });
}

void renderFeedDelete(state::Container& container, RenderViewFeedNotifier& feed, const RenderViewRow& row) {
  feed.deleteRow(row);
  const std::shared_ptr<api::NormalizedCache> cache = render_view_feed::feedCache(container);
  gql::RecordPtr cached =
      cache && row.operationRequest.request ? cache->readQuery(*row.operationRequest.request) : nullptr;
  const auto* data = dynamic_cast<const gql::GGetRenderFeedPeekData*>(cached.get());
  // The row has already left the feed at this point, so returning here only leaves the cache as it
  // was.
  if (!data) {
    render_view_feed::log().severe("pageQuery is null for ResultData(result: " + row.result.toString() + ")");
    return;
  }
  cache->writeQuery(*row.operationRequest.request, *withoutRender(*data, row.result.uid));
}

// The cache is fetched once, but each patch reads its page again, so removals from one page add
// up: {a, b, c} without a is written back as {b, c}, and then without b as {c}.
void renderFeedDeleteWhere(state::Container& container, RenderViewFeedNotifier& feed, const std::set<std::string>& uids,
                           const char* logger) {
  const std::shared_ptr<api::NormalizedCache> cache = render_view_feed::feedCache(container);
  feed.deleteWhere([&uids](const RenderViewRow& row) { return uids.count(row.result.uid) > 0; },
                   [&](const RenderPeek& peek, const FeedOperationRequest<RenderViewFeedVars>& page) {
                     render_view_feed::patchRenderViewPage(cache, peek, page, logger);
                   });
}

const state::NotifierFamily<RenderCardHover, std::string> onHoverProvider("_onHoverProvider");

}  // namespace vorlane
