#pragma once

// The requests of the two job queries, made from their request models. Kept apart from the
// models, which need no record; callers that read a request include its operation's header
// (gql/jobs/get_jobs_feed.h, gql/jobs/get_processing_jobs.h).

#include <cstdint>
#include <memory>
#include <optional>

#include "gql/jobs/graphql/request_models/jobs_feed_request.h"
#include "gql/jobs/graphql/request_models/jobs_query_request.h"
#include "gql/jobs_fwd.h"
#include "gql/runtime/fetch_policy.h"

namespace vorlane::gql {

// The request of one feed page: all four state flags, the page's skip and limit and the
// caller's fetch policy; no request id.
std::shared_ptr<const GGetJobsFeedReq> jobsFeedPageReq(const JobsFeedRequest& request, int64_t skip, int64_t limit,
                                                       std::optional<FetchPolicy> fetchPolicy);

// The processing-jobs request: the take uids in order, network only, no request id.
std::shared_ptr<const GGetProcessingJobsReq> processingJobsReq(const JobsQueryRequest& request);

}  // namespace vorlane::gql
