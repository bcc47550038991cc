#include "gql/jobs/graphql/request_models/jobs_query_request.h"

#include "gql/runtime/request_model_impl.h"

namespace vorlane::gql {

template class RequestModel<JobsQueryRequest>;

}  // namespace vorlane::gql
