/*
 * Sends jobs requests built by the gql helpers: feed pages go through sendFeed, which adds typed
 * data and the 10 s watch, while processing jobs come back as raw responses from plain send.
 */
#include "app/api/repositories/jobs_repository.h"

namespace vorlane::api {

std::shared_ptr<JobsRepository::Stream> JobsRepository::getFeed(const gql::JobsFeedRequest& request, int skip,
                                                                int limit, gql::FetchPolicy policy) {
  return sendFeed<gql::GGetJobsFeedData, gql::GGetJobsFeedVars>(gql::jobsFeedPageReq(request, skip, limit, policy),
                                                                skip, limit, policy);
}

ResponseStreamPtr JobsRepository::getProcessingJobs(const gql::JobsQueryRequest& request) {
  return send(gql::processingJobsReq(request));
}

}  // namespace vorlane::api
