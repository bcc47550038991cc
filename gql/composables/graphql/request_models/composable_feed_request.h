#pragma once

// The application's description of one composable feed (the scene list or an asset grid
// tab): the key of a paged feed and the source of the request id and filter of each page.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gql/composables.h"

namespace vorlane::gql {

class ComposableFeedRequest {
 public:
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

  bool operator==(const ComposableFeedRequest& o) const;
  std::size_t hash() const;
  std::string toString() const;

 private:
  Fields f_;
};

// The request of one page: request id "<requestId>-<skip>-<limit>", the feed's filter, the
// page's skip and limit and the caller's fetch policy. The reality-bridge, licence and tag
// filters of the feed are not forwarded.
std::shared_ptr<const GGetComposableFeedPeekReq> composableFeedPageReq(const ComposableFeedRequest& request,
                                                                       int64_t skip, int64_t limit,
                                                                       std::optional<FetchPolicy> fetchPolicy);

// A cached page without the composable `uid`, the other items in their order.
std::shared_ptr<const GGetComposableFeedPeekData> withoutComposable(const GGetComposableFeedPeekData& page,
                                                                    const std::string& uid);

}  // namespace vorlane::gql

template <>
struct std::hash<vorlane::gql::ComposableFeedRequest> {
  std::size_t operator()(const vorlane::gql::ComposableFeedRequest& r) const { return r.hash(); }
};
