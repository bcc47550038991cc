/*
 * Describes a render feed's members to RequestModel and builds the operation request for one of
 * its pages. The feed supplies the filter, and the caller supplies skip, limit and fetch policy,
 * so the same feed value can be reused from page to page.
 */
#include "gql/renders/graphql/request_models/render_feed_request.h"

#include "gql/renders/get_render_feed_peek.h"
#include "gql/runtime/request_model_impl.h"

namespace vorlane::gql {

auto RenderFeedRequest::fieldList() const {
  return std::tuple(field("requestId", f_.requestId), field("statusTypes", f_.statusTypes),
                    field("renderTypes", f_.renderTypes), field("takeUid", f_.takeUid), field("takeUids", f_.takeUids),
                    field("composableVersionUid", f_.composableVersionUid), field("composableUid", f_.composableUid),
                    field("ordering", f_.ordering), field("workspaceId", f_.workspaceId));
}

template class RequestModel<RenderFeedRequest>;

std::shared_ptr<const GGetRenderFeedPeekReq> renderFeedPageReq(const RenderFeedRequest& request, int64_t skip,
                                                               int64_t limit, std::optional<FetchPolicy> fetchPolicy) {
  return GGetRenderFeedPeekReq::create([&](GGetRenderFeedPeekReqBuilder& b) {
    b.set_fetchPolicy(fetchPolicy);
    auto vars = b.vars();
    vars.set_skip(skip).set_limit(limit);
    auto filter = vars.feed_filter_in();
    filter.set_take_uid(request.takeUid());
    // An absent list must stay apart from an empty one. With nullopt the filter's take_uids is
    // never reached, whereas a present but empty vector still reaches it, and list builders are
    // created empty on first access.
    if (request.takeUids()) {
      auto uids = filter.take_uids();
      for (const auto& u : *request.takeUids()) uids.add(u);
    }
    filter.set_composable_uid(request.composableUid());
    filter.set_composable_version_uid(request.composableVersionUid());
    // Status and render types are not optional in the model, so their lists are reached even when
    // empty.
    auto statuses = filter.status_types();
    for (const auto& s : request.statusTypes()) statuses.add(s);
    auto types = filter.render_types();
    for (const auto& t : request.renderTypes()) types.add(t);
    filter.set_ordering(request.ordering());
    filter.set_workspace_id(request.workspaceId());
  });
}

}  // namespace vorlane::gql
