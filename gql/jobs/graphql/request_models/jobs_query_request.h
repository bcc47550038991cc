#pragma once

// The takes whose jobs one processing-jobs query reports, in the caller's order.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vorlane::gql {

class JobsQueryRequest {
 public:
  struct Fields {
    std::string requestId = {};  // empty when not given; not sent
    std::vector<std::string> takeJobsToQuery = {};
  };

  explicit JobsQueryRequest(Fields fields) : f_(std::move(fields)) {}

  const std::string& requestId() const { return f_.requestId; }
  const std::vector<std::string>& takeJobsToQuery() const { return f_.takeJobsToQuery; }

  bool operator==(const JobsQueryRequest& o) const;
  std::size_t hash() const;
  std::string toString() const;

 private:
  Fields f_;
};

}  // namespace vorlane::gql

template <>
struct std::hash<vorlane::gql::JobsQueryRequest> {
  std::size_t operator()(const vorlane::gql::JobsQueryRequest& r) const { return r.hash(); }
};
