#pragma once

#include "app/api/repositories/graphql_repository.h"
#include "gql/jobs/get_jobs_feed.h"
#include "gql/jobs/get_processing_jobs.h"
#include "gql/jobs/graphql/request_models/jobs_requests.h"

namespace vorlane::api {

using JobsFeedRepository =
    RepositoryBase<gql::JobsFeedRequest, RecordValue<gql::GGetJobsFeedData>, RecordValue<gql::GGetJobsFeedVars>>;

class JobsRepository final : public JobsFeedRepository, private GraphqlRepository {
 public:
  using GraphqlRepository::GraphqlRepository;

  // The request's four state flags; no request id.
  std::shared_ptr<Stream> getFeed(const gql::JobsFeedRequest& request, int skip, int limit,
                                  gql::FetchPolicy policy) override;
  // Network only, no request id, no time-out.
  ResponseStreamPtr getProcessingJobs(const gql::JobsQueryRequest& request);
};

}  // namespace vorlane::api
