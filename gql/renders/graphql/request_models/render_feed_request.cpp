#include "gql/renders/graphql/request_models/render_feed_request.h"

#include "gql/runtime/model_text.h"

namespace vorlane::gql {

bool RenderFeedRequest::operator==(const RenderFeedRequest& o) const {
  return f_.requestId == o.f_.requestId && f_.statusTypes == o.f_.statusTypes && f_.renderTypes == o.f_.renderTypes &&
         f_.takeUid == o.f_.takeUid && f_.takeUids == o.f_.takeUids &&
         f_.composableVersionUid == o.f_.composableVersionUid && f_.composableUid == o.f_.composableUid &&
         f_.ordering == o.f_.ordering && f_.workspaceId == o.f_.workspaceId;
}

std::size_t RenderFeedRequest::hash() const {
  uint32_t h = textHash("RenderFeedRequest");
  h = hashCombine(h, optHash(f_.requestId));
  h = hashCombine(h, listHash(f_.statusTypes));
  h = hashCombine(h, listHash(f_.renderTypes));
  h = hashCombine(h, optHash(f_.takeUid));
  h = hashCombine(h, optHash(f_.takeUids));
  h = hashCombine(h, optHash(f_.composableVersionUid));
  h = hashCombine(h, optHash(f_.composableUid));
  h = hashCombine(h, f_.ordering.hash());
  h = hashCombine(h, optHash(f_.workspaceId));
  return hashFinish(h);
}

std::string RenderFeedRequest::toString() const {
  return "RenderFeedRequest(requestId: " + optText(f_.requestId) + ", statusTypes: " + listText(f_.statusTypes) +
         ", renderTypes: " + listText(f_.renderTypes) + ", takeUid: " + optText(f_.takeUid) +
         ", takeUids: " + optText(f_.takeUids) + ", composableVersionUid: " + optText(f_.composableVersionUid) +
         ", composableUid: " + optText(f_.composableUid) + ", ordering: " + f_.ordering.toString() +
         ", workspaceId: " + optText(f_.workspaceId) + ")";
}

std::shared_ptr<const GGetRenderFeedPeekReq> renderFeedPageReq(const RenderFeedRequest& request, int64_t skip,
                                                               int64_t limit, std::optional<FetchPolicy> fetchPolicy) {
  return GGetRenderFeedPeekReq::create([&](GGetRenderFeedPeekReqBuilder& b) {
    b.set_fetchPolicy(fetchPolicy);
    auto vars = b.vars();
    vars.set_skip(skip).set_limit(limit);
    auto filter = vars.feed_filter_in();
    filter.set_take_uid(request.takeUid());
    if (request.takeUids()) {
      auto uids = filter.take_uids();
      for (const auto& u : *request.takeUids()) uids.add(u);
    }
    filter.set_composable_uid(request.composableUid());
    filter.set_composable_version_uid(request.composableVersionUid());
    auto statuses = filter.status_types();
    for (const auto& s : request.statusTypes()) statuses.add(s);
    auto types = filter.render_types();
    for (const auto& t : request.renderTypes()) types.add(t);
    filter.set_ordering(request.ordering());
    filter.set_workspace_id(request.workspaceId());
  });
}

}  // namespace vorlane::gql
