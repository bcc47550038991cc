#pragma once

// The takes whose jobs one processing-jobs query reports, in the caller's order.

#include <string>
#include <vector>

#include "gql/runtime/request_model.h"

namespace vorlane::gql {

class JobsQueryRequest : public RequestModel<JobsQueryRequest> {
 public:
  static constexpr const char* kModelName = "JobsQueryRequest";
  struct Fields {
    std::string requestId = {};  // empty when not given; not sent
    std::vector<std::string> takeJobsToQuery = {};
  };

  explicit JobsQueryRequest(Fields fields) : f_(std::move(fields)) {}

  const std::string& requestId() const { return f_.requestId; }
  const std::vector<std::string>& takeJobsToQuery() const { return f_.takeJobsToQuery; }

  // Defined in the model's source, the one file that makes its forms from it.
  auto fieldList() const;

 private:
  Fields f_;
};
extern template class RequestModel<JobsQueryRequest>;

}  // namespace vorlane::gql
