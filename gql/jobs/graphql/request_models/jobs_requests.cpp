/*
 * Turns the two job request models into operation requests, each filled through nested builders
 * inside its create callback. The feed page leaves the fetch policy to its caller, while the
 * processing-jobs request fixes its own.
 */
#include "gql/jobs/graphql/request_models/jobs_requests.h"

#include "gql/jobs/get_jobs_feed.h"
#include "gql/jobs/get_processing_jobs.h"

namespace vorlane::gql {

std::shared_ptr<const GGetJobsFeedReq> jobsFeedPageReq(const JobsFeedRequest& request, int64_t skip, int64_t limit,
                                                       std::optional<FetchPolicy> fetchPolicy) {
  return GGetJobsFeedReq::create([&](GGetJobsFeedReqBuilder& b) {
    auto vars = b.vars();
    vars.feed_filter_in()
        .set_include_processing(request.includeProcessing())
        .set_include_completed(request.includeCompleted())
        .set_include_cancelled(request.includeCancelled())
        .set_include_failed(request.includeFailed());
    b.set_fetchPolicy(fetchPolicy);
    vars.set_limit(limit).set_skip(skip);
  });
}

std::shared_ptr<const GGetProcessingJobsReq> processingJobsReq(const JobsQueryRequest& request) {
  return GGetProcessingJobsReq::create([&](GGetProcessingJobsReqBuilder& b) {
    // Set to none outright: an id held by the model is not carried over.
    b.set_requestId(std::nullopt);
    auto uids = b.vars().query_in().take_jobs_to_query();
    for (const auto& u : request.takeJobsToQuery()) uids.add(u);
    // A cached answer could show job states that have since moved on.
    b.set_fetchPolicy(FetchPolicy::NetworkOnly);
  });
}

}  // namespace vorlane::gql
