#pragma once

// The application's description of one composable feed (the scene list or an asset grid
// tab): the key of a paged feed and the source of the request id and filter of each page.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gql/composables_fwd.h"
#include "gql/runtime/fetch_policy.h"
#include "gql/runtime/request_model.h"
#include "gql/schema/composable_license_type.h"
#include "gql/schema/composable_status_type.h"
#include "gql/schema/composable_type_key.h"
#include "gql/schema/feed_scope.h"
#include "gql/schema/filter_block_input.h"
#include "gql/schema/ordering.h"

namespace vorlane::gql {

class ComposableFeedRequest : public RequestModel<ComposableFeedRequest> {
 public:
  static constexpr const char* kModelName = "ComposableFeedRequest";
  struct Fields {
    std::string requestId = {};
    std::optional<GFeedScope> feedScope = std::nullopt;
    std::vector<GComposableTypeKey> composableTypes = {};
    std::vector<GComposableStatusType> statusTypes = {};
    std::optional<GOrdering> ordering = std::nullopt;
    std::optional<std::string> nameMatch = std::nullopt;
    std::optional<bool> realityBridge = std::nullopt;
    std::optional<int64_t> workspaceId = std::nullopt;
    std::optional<std::vector<GComposableLicenseType>> licenseFilter = std::nullopt;
    std::shared_ptr<const GFilterBlockInput> tagFilterBlock = nullptr;
  };

  explicit ComposableFeedRequest(Fields fields) : f_(std::move(fields)) {}

  const std::string& requestId() const { return f_.requestId; }
  std::optional<GFeedScope> feedScope() const { return f_.feedScope; }
  const std::vector<GComposableTypeKey>& composableTypes() const { return f_.composableTypes; }
  const std::vector<GComposableStatusType>& statusTypes() const { return f_.statusTypes; }
  std::optional<GOrdering> ordering() const { return f_.ordering; }
  const std::optional<std::string>& nameMatch() const { return f_.nameMatch; }
  std::optional<bool> realityBridge() const { return f_.realityBridge; }
  std::optional<int64_t> workspaceId() const { return f_.workspaceId; }
  const std::optional<std::vector<GComposableLicenseType>>& licenseFilter() const { return f_.licenseFilter; }
  const GFilterBlockInput* tagFilterBlock() const { return f_.tagFilterBlock.get(); }

  // Defined in the model's source, the one file that makes its forms from it.
  auto fieldList() const;

 private:
  Fields f_;
};
extern template class RequestModel<ComposableFeedRequest>;

// The request of one page: request id "<requestId>-<skip>-<limit>", the feed's filter, the
// page's skip and limit and the caller's fetch policy. The reality-bridge, licence and tag
// filters of the feed are not forwarded. Callers that read it include
// gql/composables/get_composable_feed_peek.h.
std::shared_ptr<const GGetComposableFeedPeekReq> composableFeedPageReq(const ComposableFeedRequest& request,
                                                                       int64_t skip, int64_t limit,
                                                                       std::optional<FetchPolicy> fetchPolicy);

// A cached page without the composable `uid`, the other items in their order.
std::shared_ptr<const GGetComposableFeedPeekData> withoutComposable(const GGetComposableFeedPeekData& page,
                                                                    const std::string& uid);

}  // namespace vorlane::gql
