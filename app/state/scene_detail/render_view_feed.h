#pragma once

// The renders list of a scene page: its feed request (the scene's finished
// renders, narrowed to the selected takes, in the selected workspace), one
// paged feed holder per request, the hover flag of each card, and the removal
// of deleted renders from the rows and from the cached pages that held them.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/api/repositories/render_repository.h"
#include "app/data_models/renders/render_peek.h"
#include "app/state/common/infinite_scroll_notifier.h"
#include "app/state/container.h"
#include "app/state/renders/models/render_state.h"

namespace vorlane {

inline constexpr int kRenderViewPageSize = 64;
inline constexpr char kRenderViewLogger[] = "render_view";
inline constexpr char kRenderCardLogger[] = "render_card";

using RenderViewFeedData = RecordValue<gql::GGetRenderFeedPeekData>;
using RenderViewFeedVars = RecordValue<gql::GGetRenderFeedPeekVars>;
using RenderViewFeedNotifier =
    InfiniteScrollNotifier<RenderPeek, gql::RenderFeedRequest, RenderViewFeedData, RenderViewFeedVars>;
using RenderViewRow = RenderViewFeedNotifier::Row;

// The request of the list. Its id names the scene, the workspace ("null"
// without one) and the take filter ("all" without one, else the uids in order),
// so that a page in flight for one list is never taken for another's.
gql::RenderFeedRequest renderViewRequest(const std::string& sceneUid, const std::set<std::string>& selectedTakes,
                                         std::optional<std::int64_t> workspaceId);

// By scene uid: the request for the present selection and workspace, rebuilt
// when either changes. Always set (a holder's value needs a default).
extern const state::ProviderFamily<std::optional<gql::RenderFeedRequest>, std::string> renderViewFeedFilter;

// The feed items of a page; an item that cannot be read is skipped.
std::vector<RenderPeek> renderViewItems(const RenderViewFeedData* page);

class RenderViewFeed final : public RenderViewFeedNotifier {
 public:
  explicit RenderViewFeed(const gql::RenderFeedRequest& request);
};

// By request: a new request is a new feed, loaded from its first page.
extern const state::NotifierFamily<RenderViewFeed, gql::RenderFeedRequest> renderViewFeedProvider;

// Whether the pointer is over the card of a render, by render uid.
class RenderCardHover final : public state::StateHolder<bool> {
 public:
  explicit RenderCardHover(const std::string& /*renderUid*/) {}
  void set(bool hovering) { setState(hovering); }

 protected:
  bool build() override { return false; }
};

extern const state::NotifierFamily<RenderCardHover, std::string> onHoverProvider;

// True when the state is a synced render that the service deleted.
bool renderStateIsDeleted(const RenderState& state);

// A cached page without the render `uid`, the other items in their order.
std::shared_ptr<const gql::GGetRenderFeedPeekData> withoutRender(const gql::GGetRenderFeedPeekData& page,
                                                                 const std::string& uid);

// Takes `row` out of the feed and out of the cached page it came from, so that
// a later cache-first first page does not bring it back.
void renderFeedDelete(state::Container& container, RenderViewFeedNotifier& feed, const RenderViewRow& row);

// The same for every row of a render in `uids`; a missing cached page is logged
// to `logger`.
void renderFeedDeleteWhere(state::Container& container, RenderViewFeedNotifier& feed, const std::set<std::string>& uids,
                           const char* logger);

}  // namespace vorlane
