#pragma once

// The application's description of one take feed: the key of a paged take feed and the
// source of the request id and filter of each of its pages.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gql/runtime/fetch_policy.h"
#include "gql/runtime/request_model.h"
#include "gql/schema/filter_block_input.h"
#include "gql/schema/ordering.h"
#include "gql/schema/take_status_type.h"
#include "gql/schema/take_type_key.h"
#include "gql/takes_fwd.h"

namespace vorlane::gql {

class TakeFeedRequest : public RequestModel<TakeFeedRequest> {
 public:
  static constexpr const char* kModelName = "TakeFeedRequest";
  struct Fields {
    std::string requestId = {};
    std::vector<GTakeStatusType> statusTypes = {};
    std::vector<GTakeTypeKey> takeTypes = {};
    GOrdering ordering = GOrdering::descending;
    std::string composableUid = {};
    std::optional<int64_t> workspaceId = std::nullopt;
    std::shared_ptr<const GFilterBlockInput> filterBlock = nullptr;
  };

  explicit TakeFeedRequest(Fields fields) : f_(std::move(fields)) {}

  const std::string& requestId() const { return f_.requestId; }
  const std::vector<GTakeStatusType>& statusTypes() const { return f_.statusTypes; }
  const std::vector<GTakeTypeKey>& takeTypes() const { return f_.takeTypes; }
  GOrdering ordering() const { return f_.ordering; }
  const std::string& composableUid() const { return f_.composableUid; }
  std::optional<int64_t> workspaceId() const { return f_.workspaceId; }
  const GFilterBlockInput* filterBlock() const { return f_.filterBlock.get(); }

  // Defined in the model's source, the one file that makes its forms from it.
  auto fieldList() const;

 private:
  Fields f_;
};
extern template class RequestModel<TakeFeedRequest>;

// The request of one page of the feed: request id "<requestId>-<skip>-<limit>", the feed's
// filter, the page's skip and limit, and the caller's fetch policy. Callers that read it
// include gql/takes/get_take_feed_peek.h.
std::shared_ptr<const GGetTakeFeedPeekReq> takeFeedPageReq(const TakeFeedRequest& request, int64_t skip, int64_t limit,
                                                           std::optional<FetchPolicy> fetchPolicy);

}  // namespace vorlane::gql
