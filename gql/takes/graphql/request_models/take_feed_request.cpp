/*
 * Lists the fields of a take feed's key for the shared model code, and builds the request of one
 * page from that key. The feed's filter is copied alike for each page, while skip and limit set
 * the page apart.
 */
#include "gql/takes/graphql/request_models/take_feed_request.h"

#include "gql/runtime/request_model_impl.h"
#include "gql/takes/get_take_feed_peek.h"

namespace vorlane::gql {

// The return type is deduced, so this body must stand before the instantiation below.
auto TakeFeedRequest::fieldList() const {
  return std::tuple(field("requestId", f_.requestId), field("statusTypes", f_.statusTypes),
                    field("takeTypes", f_.takeTypes), field("ordering", f_.ordering),
                    field("composableUid", f_.composableUid), field("workspaceId", f_.workspaceId),
                    field("filterBlock", f_.filterBlock));
}

template class RequestModel<TakeFeedRequest>;

std::shared_ptr<const GGetTakeFeedPeekReq> takeFeedPageReq(const TakeFeedRequest& request, int64_t skip, int64_t limit,
                                                           std::optional<FetchPolicy> fetchPolicy) {
  return GGetTakeFeedPeekReq::create([&](GGetTakeFeedPeekReqBuilder& b) {
    // Request id "feed" with skip 20 and limit 10 gives "feed-20-10".
    b.set_requestId(request.requestId() + "-" + std::to_string(skip) + "-" + std::to_string(limit));
    b.set_fetchPolicy(fetchPolicy);
    auto vars = b.vars();
    vars.set_skip(skip).set_limit(limit);
    auto filter = vars.feed_filter_in();
    auto statuses = filter.status_types();
    for (const auto& s : request.statusTypes()) statuses.add(s);
    auto types = filter.take_types();
    for (const auto& t : request.takeTypes()) types.add(t);
    filter.set_composable_uid(request.composableUid());
    filter.set_ordering(request.ordering());
    filter.set_workspace_id(request.workspaceId());
    // The getter returns a raw pointer, so shared ownership is regained from the block itself.
    if (request.filterBlock())
      filter.filter_block().replace(
          std::static_pointer_cast<const GFilterBlockInput>(request.filterBlock()->shared_from_this()));
  });
}

}  // namespace vorlane::gql
