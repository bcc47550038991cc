#include "gql/jobs/graphql/request_models/jobs_feed_request.h"

#include "gql/runtime/request_model_impl.h"

namespace vorlane::gql {

template class RequestModel<JobsFeedRequest>;

}  // namespace vorlane::gql
