#include "gql/jobs/graphql/request_models/jobs_query_request.h"

#include "gql/runtime/model_text.h"

namespace vorlane::gql {

bool JobsQueryRequest::operator==(const JobsQueryRequest& o) const {
  return f_.requestId == o.f_.requestId && f_.takeJobsToQuery == o.f_.takeJobsToQuery;
}

std::size_t JobsQueryRequest::hash() const {
  uint32_t h = textHash("JobsQueryRequest");
  h = hashCombine(h, textHash(f_.requestId));
  h = hashCombine(h, listHash(f_.takeJobsToQuery));
  return hashFinish(h);
}

std::string JobsQueryRequest::toString() const {
  return "JobsQueryRequest(requestId: " + idText(f_.requestId) +
         ", takeJobsToQuery: " + listText(f_.takeJobsToQuery) + ")";
}

}  // namespace vorlane::gql
