#pragma once

// The filter of the paged jobs feed: which job states it lists. The cloud-jobs panel keys its
// feed by this value.

#include <string>

#include "gql/runtime/request_model.h"

namespace vorlane::gql {

class JobsFeedRequest : public RequestModel<JobsFeedRequest> {
 public:
  static constexpr const char* kModelName = "JobsFeedRequest";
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

  // Defined in the model's source, the one file that makes its forms from it.
  auto fieldList() const;

 private:
  Fields f_;
};
extern template class RequestModel<JobsFeedRequest>;

}  // namespace vorlane::gql
