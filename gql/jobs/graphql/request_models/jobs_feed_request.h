#pragma once

// The filter of the paged jobs feed: which job states it lists. The cloud-jobs panel keys its
// feed by this value.

#include <cstddef>
#include <functional>
#include <string>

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

}  // namespace vorlane::gql

template <>
struct std::hash<vorlane::gql::JobsFeedRequest> {
  std::size_t operator()(const vorlane::gql::JobsFeedRequest& r) const { return r.hash(); }
};
