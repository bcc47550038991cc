#include "gql/takes/graphql/request_models/take_feed_request.h"

#include "gql/runtime/model_text.h"

namespace vorlane::gql {

bool TakeFeedRequest::operator==(const TakeFeedRequest& o) const {
  const bool sameBlock = f_.filterBlock == o.f_.filterBlock ||
                         (f_.filterBlock && o.f_.filterBlock && *f_.filterBlock == *o.f_.filterBlock);
  return f_.requestId == o.f_.requestId && f_.statusTypes == o.f_.statusTypes && f_.takeTypes == o.f_.takeTypes &&
         f_.ordering == o.f_.ordering && f_.composableUid == o.f_.composableUid &&
         f_.workspaceId == o.f_.workspaceId && sameBlock;
}

std::size_t TakeFeedRequest::hash() const {
  uint32_t h = textHash("TakeFeedRequest");
  h = hashCombine(h, textHash(f_.requestId));
  h = hashCombine(h, listHash(f_.statusTypes));
  h = hashCombine(h, listHash(f_.takeTypes));
  h = hashCombine(h, f_.ordering.hash());
  h = hashCombine(h, textHash(f_.composableUid));
  h = hashCombine(h, optHash(f_.workspaceId));
  h = hashCombine(h, f_.filterBlock ? f_.filterBlock->hash() : 0);
  return hashFinish(h);
}

std::string TakeFeedRequest::toString() const {
  return "TakeFeedRequest(requestId: " + f_.requestId + ", statusTypes: " + listText(f_.statusTypes) +
         ", takeTypes: " + listText(f_.takeTypes) + ", ordering: " + f_.ordering.toString() +
         ", composableUid: " + f_.composableUid +
         ", workspaceId: " + optText(f_.workspaceId) +
         ", filterBlock: " + (f_.filterBlock ? f_.filterBlock->toString() : "null") + ")";
}

std::shared_ptr<const GGetTakeFeedPeekReq> takeFeedPageReq(const TakeFeedRequest& request, int64_t skip,
                                                           int64_t limit, std::optional<FetchPolicy> fetchPolicy) {
  return GGetTakeFeedPeekReq::create([&](GGetTakeFeedPeekReqBuilder& b) {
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
    if (request.filterBlock())
      filter.filter_block().replace(
          std::static_pointer_cast<const GFilterBlockInput>(request.filterBlock()->shared_from_this()));
  });
}

}  // namespace vorlane::gql
