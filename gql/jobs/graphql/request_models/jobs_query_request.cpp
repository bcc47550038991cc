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

std::shared_ptr<const GGetProcessingJobsReq> processingJobsReq(const JobsQueryRequest& request) {
  return GGetProcessingJobsReq::create([&](GGetProcessingJobsReqBuilder& b) {
    b.set_requestId(std::nullopt);
    auto uids = b.vars().query_in().take_jobs_to_query();
    for (const auto& u : request.takeJobsToQuery()) uids.add(u);
    b.set_fetchPolicy(FetchPolicy::NetworkOnly);
  });
}

}  // namespace vorlane::gql
