#include "gql/composables/graphql/request_models/composable_feed_request.h"

#include "gql/runtime/model_text.h"

namespace vorlane::gql {

bool ComposableFeedRequest::operator==(const ComposableFeedRequest& o) const {
  const bool sameBlock = f_.tagFilterBlock == o.f_.tagFilterBlock ||
                         (f_.tagFilterBlock && o.f_.tagFilterBlock && *f_.tagFilterBlock == *o.f_.tagFilterBlock);
  return f_.requestId == o.f_.requestId && f_.feedScope == o.f_.feedScope &&
         f_.composableTypes == o.f_.composableTypes && f_.statusTypes == o.f_.statusTypes &&
         f_.ordering == o.f_.ordering && f_.nameMatch == o.f_.nameMatch && f_.realityBridge == o.f_.realityBridge &&
         f_.workspaceId == o.f_.workspaceId && f_.licenseFilter == o.f_.licenseFilter && sameBlock;
}

std::size_t ComposableFeedRequest::hash() const {
  uint32_t h = textHash("ComposableFeedRequest");
  h = hashCombine(h, textHash(f_.requestId));
  h = hashCombine(h, optHash(f_.feedScope));
  h = hashCombine(h, listHash(f_.composableTypes));
  h = hashCombine(h, listHash(f_.statusTypes));
  h = hashCombine(h, optHash(f_.ordering));
  h = hashCombine(h, optHash(f_.nameMatch));
  h = hashCombine(h, optHash(f_.realityBridge));
  h = hashCombine(h, optHash(f_.workspaceId));
  h = hashCombine(h, optHash(f_.licenseFilter));
  h = hashCombine(h, f_.tagFilterBlock ? f_.tagFilterBlock->hash() : 0);
  return hashFinish(h);
}

std::string ComposableFeedRequest::toString() const {
  return "ComposableFeedRequest(requestId: " + f_.requestId + ", feedScope: " + optText(f_.feedScope) +
         ", composableTypes: " + listText(f_.composableTypes) + ", statusTypes: " + listText(f_.statusTypes) +
         ", ordering: " + optText(f_.ordering) + ", nameMatch: " + optText(f_.nameMatch) +
         ", realityBridge: " + optText(f_.realityBridge) + ", workspaceId: " + optText(f_.workspaceId) +
         ", licenseFilter: " + optText(f_.licenseFilter) +
         ", tagFilterBlock: " + (f_.tagFilterBlock ? f_.tagFilterBlock->toString() : "null") + ")";
}

std::shared_ptr<const GGetComposableFeedPeekReq> composableFeedPageReq(const ComposableFeedRequest& request,
                                                                       int64_t skip, int64_t limit,
                                                                       std::optional<FetchPolicy> fetchPolicy) {
  return GGetComposableFeedPeekReq::create([&](GGetComposableFeedPeekReqBuilder& b) {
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
    b.getComposablesPeekFeed().removeWhere(
        [&](const GGetComposableFeedPeekData_getComposablesPeekFeed& item) { return item.uid() == uid; });
  });
}

}  // namespace vorlane::gql
