/*
 * Describes a composable feed's members to RequestModel, builds the operation request for one page
 * of that feed, and drops a composable from a page already held. A page request is filled inside
 * the create callback, where the variables and then the filter are reached through the request
 * builder. The feed is read through a const reference, so one ComposableFeedRequest can serve a
 * run of pages that differ in skip and limit.
 */
#include "gql/composables/graphql/request_models/composable_feed_request.h"

#include "gql/composables/get_composable_feed_peek.h"
#include "gql/runtime/request_model_impl.h"

namespace vorlane::gql {

// The return type is deduced from this body, so it has to stand ahead of the instantiation that
// uses it.
auto ComposableFeedRequest::fieldList() const {
  return std::tuple(field("requestId", f_.requestId), field("feedScope", f_.feedScope),
                    field("composableTypes", f_.composableTypes), field("statusTypes", f_.statusTypes),
                    field("ordering", f_.ordering), field("nameMatch", f_.nameMatch),
                    field("realityBridge", f_.realityBridge), field("workspaceId", f_.workspaceId),
                    field("licenseFilter", f_.licenseFilter), field("tagFilterBlock", f_.tagFilterBlock));
}

template class RequestModel<ComposableFeedRequest>;

std::shared_ptr<const GGetComposableFeedPeekReq> composableFeedPageReq(const ComposableFeedRequest& request,
                                                                       int64_t skip, int64_t limit,
                                                                       std::optional<FetchPolicy> fetchPolicy) {
  return GGetComposableFeedPeekReq::create([&](GGetComposableFeedPeekReqBuilder& b) {
    // Skip and limit keep the pages of one feed apart: id "scenes" with skip 20 and limit 10 gives
    // "scenes-20-10".
    b.set_requestId(request.requestId() + "-" + std::to_string(skip) + "-" + std::to_string(limit));
    b.set_fetchPolicy(fetchPolicy);
    auto vars = b.vars();
    vars.set_skip(skip).set_limit(limit);
    auto filter = vars.feed_filter_in();
    filter.set_feed_scope(request.feedScope());
    auto statuses = filter.status_types();
    for (const auto& s : request.statusTypes()) statuses.add(s);
    auto types = filter.composable_types();
    for (const auto& t : request.composableTypes()) types.add(t);
    filter.set_ordering(request.ordering());
    filter.set_name_match(request.nameMatch());
    filter.set_workspace_id(request.workspaceId());
  });
}

std::shared_ptr<const GGetComposableFeedPeekData> withoutComposable(const GGetComposableFeedPeekData& page,
                                                                    const std::string& uid) {
  return page.rebuild([&](GGetComposableFeedPeekDataBuilder& b) {
    // Items are matched by uid alone; the edit goes through the builder because the page is const.
    b.getComposablesPeekFeed().removeWhere(
        [&](const GGetComposableFeedPeekData_getComposablesPeekFeed& item) { return item.uid() == uid; });
  });
}

}  // namespace vorlane::gql
