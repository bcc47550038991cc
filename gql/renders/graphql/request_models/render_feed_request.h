#pragma once

// The application's description of one render feed (the renders of a scene): the key of a
// paged render feed and the source of the filter of each of its pages.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gql/renders_fwd.h"
#include "gql/runtime/fetch_policy.h"
#include "gql/runtime/request_model.h"
#include "gql/schema/ordering.h"
#include "gql/schema/render_status_type.h"
#include "gql/schema/render_type_key.h"

namespace vorlane::gql {

class RenderFeedRequest : public RequestModel<RenderFeedRequest> {
 public:
  static constexpr const char* kModelName = "RenderFeedRequest";
  struct Fields {
    std::optional<std::string> requestId = std::nullopt;
    std::vector<GRenderStatusType> statusTypes = {};
    std::vector<GRenderTypeKey> renderTypes = {};
    std::optional<std::string> takeUid = std::nullopt;
    std::optional<std::vector<std::string>> takeUids = std::nullopt;
    std::optional<std::string> composableVersionUid = std::nullopt;
    std::optional<std::string> composableUid = std::nullopt;
    GOrdering ordering = GOrdering::descending;
    std::optional<int64_t> workspaceId = std::nullopt;
  };

  explicit RenderFeedRequest(Fields fields) : f_(std::move(fields)) {}

  const std::optional<std::string>& requestId() const { return f_.requestId; }
  const std::vector<GRenderStatusType>& statusTypes() const { return f_.statusTypes; }
  const std::vector<GRenderTypeKey>& renderTypes() const { return f_.renderTypes; }
  const std::optional<std::string>& takeUid() const { return f_.takeUid; }
  const std::optional<std::vector<std::string>>& takeUids() const { return f_.takeUids; }
  const std::optional<std::string>& composableVersionUid() const { return f_.composableVersionUid; }
  const std::optional<std::string>& composableUid() const { return f_.composableUid; }
  GOrdering ordering() const { return f_.ordering; }
  std::optional<int64_t> workspaceId() const { return f_.workspaceId; }

  // Defined in the model's source, the one file that makes its forms from it.
  auto fieldList() const;

 private:
  Fields f_;
};
extern template class RequestModel<RenderFeedRequest>;

// The request of one page: the feed's filter, the page's skip and limit and the caller's
// fetch policy. It carries no request id; the feed's own id is not sent. Callers that read it
// include gql/renders/get_render_feed_peek.h.
std::shared_ptr<const GGetRenderFeedPeekReq> renderFeedPageReq(const RenderFeedRequest& request, int64_t skip,
                                                               int64_t limit, std::optional<FetchPolicy> fetchPolicy);

}  // namespace vorlane::gql
