#pragma once

// The filter of the paged jobs feed: which job states it lists. The cloud-jobs panel keys its
// feed by this value.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gql/jobs.h"

namespace vorlane::gql {

class JobsFeedRequest {
 public:
  struct Fields {
    std::string requestId = {};  // empty when not given; not sent
    bool includeProcessing = false;
    bool includeCompleted = false;
    bool includeFailed = false;
    bool includeCancelled = false;
  };

  explicit JobsFeedRequest(Fields fields) : f_(std::move(fields)) {}

  const std::string& requestId() const { return f_.requestId; }
  bool includeProcessing() const { return f_.includeProcessing; }
  bool includeCompleted() const { return f_.includeCompleted; }
  bool includeFailed() const { return f_.includeFailed; }
  bool includeCancelled() const { return f_.includeCancelled; }

  bool operator==(const JobsFeedRequest& o) const;
  std::size_t hash() const;
  std::string toString() const;

 private:
  Fields f_;
};

// The request of one page: all four state flags, the page's skip and limit and the caller's
// fetch policy; no request id.
std::shared_ptr<const GGetJobsFeedReq> jobsFeedPageReq(const JobsFeedRequest& request, int64_t skip, int64_t limit,
                                                       std::optional<FetchPolicy> fetchPolicy);

}  // namespace vorlane::gql

template <>
struct std::hash<vorlane::gql::JobsFeedRequest> {
  std::size_t operator()(const vorlane::gql::JobsFeedRequest& r) const { return r.hash(); }
};
