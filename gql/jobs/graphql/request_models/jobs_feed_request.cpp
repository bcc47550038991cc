#include "gql/jobs/graphql/request_models/jobs_feed_request.h"

#include "gql/runtime/model_text.h"

namespace vorlane::gql {

bool JobsFeedRequest::operator==(const JobsFeedRequest& o) const {
  return f_.requestId == o.f_.requestId && f_.includeProcessing == o.f_.includeProcessing &&
         f_.includeCompleted == o.f_.includeCompleted && f_.includeFailed == o.f_.includeFailed &&
         f_.includeCancelled == o.f_.includeCancelled;
}

std::size_t JobsFeedRequest::hash() const {
  uint32_t h = textHash("JobsFeedRequest");
  h = hashCombine(h, textHash(f_.requestId));
  for (bool flag : {f_.includeProcessing, f_.includeCompleted, f_.includeFailed, f_.includeCancelled})
    h = hashCombine(h, valueHashOf(flag));
  return hashFinish(h);
}

std::string JobsFeedRequest::toString() const {
  return "JobsFeedRequest(requestId: " + idText(f_.requestId) + ", includeProcessing: " +
         valueText(f_.includeProcessing) + ", includeCompleted: " + valueText(f_.includeCompleted) +
         ", includeFailed: " + valueText(f_.includeFailed) + ", includeCancelled: " +
         valueText(f_.includeCancelled) + ")";
}

}  // namespace vorlane::gql
