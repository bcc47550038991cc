/*
 * Names the request id and take list for RequestModel, then instantiates that base once
 * fieldList's body is known.
 */
#include "gql/jobs/graphql/request_models/jobs_query_request.h"

#include "gql/runtime/request_model_impl.h"

namespace vorlane::gql {

auto JobsQueryRequest::fieldList() const {
  return std::tuple(idField("requestId", f_.requestId), field("takeJobsToQuery", f_.takeJobsToQuery));
}

template class RequestModel<JobsQueryRequest>;

}  // namespace vorlane::gql
