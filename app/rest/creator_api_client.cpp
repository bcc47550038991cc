/*
 * Posts one Read call without a body and reads its reply directly with `CreatorFull::fromJson`.
 */
#include "app/rest/creator_api_client.h"

namespace vorlane {

QCoro::Task<CreatorFull> CreatorApiClient::getMeDetailV2() {
  return postFor<CreatorFull>(QStringLiteral("/creator-api/v2/creators/me-detail"), std::nullopt, RequestKind::Read,
                              &CreatorFull::fromJson, "CreatorFull");
}

}  // namespace vorlane
