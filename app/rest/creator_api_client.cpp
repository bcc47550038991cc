#include "app/rest/creator_api_client.h"

#include "app/rest/reply_shapes.h"

namespace vorlane {

QCoro::Task<Json> CreatorApiClient::getMeDetailV2() {
  return postFor<Json>(QStringLiteral("/creator-api/v2/creators/me-detail"), std::nullopt, RequestKind::Read,
                       [](const Json& body) { return reply_shapes::object(body, "CreatorFull"); }, "CreatorFull");
}

}  // namespace vorlane
