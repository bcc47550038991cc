/*
 * Names the members that the jobs feed's model is made from, then instantiates its base, which
 * needs fieldList's deduced return type to be known by then.
 */
#include "gql/jobs/graphql/request_models/jobs_feed_request.h"

#include "gql/runtime/request_model_impl.h"

namespace vorlane::gql {

auto JobsFeedRequest::fieldList() const {
  return std::tuple(idField("requestId", f_.requestId), field("includeProcessing", f_.includeProcessing),
                    field("includeCompleted", f_.includeCompleted), field("includeFailed", f_.includeFailed),
                    field("includeCancelled", f_.includeCancelled));
}

template class RequestModel<JobsFeedRequest>;

}  // namespace vorlane::gql
