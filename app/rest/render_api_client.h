#pragma once

// The service of renders and takes. Records are ids' numbers; replies are the records' JSON
// objects.

#include <cstdint>

#include "app/rest/api_client.h"

namespace vorlane {

class RenderApiClient : public ApiClient {
 public:
  using ApiClient::ApiClient;

  QCoro::Task<Json> getRenderV2(std::int64_t id);
  // Asks the service to push the render on the event stream; a reply that is not a JSON object
  // raises JsonReadError.
  QCoro::Task<Json> getRenderWsV2(std::int64_t id);
  QCoro::Task<Json> createStillRenderV2(Json body);
  QCoro::Task<Json> createVideoRenderV2(Json body);
  QCoro::Task<Json> retryRenderV2(std::int64_t id);
  QCoro::Task<Json> cancelRenderV2(std::int64_t id);

  QCoro::Task<Json> getTakeV2(std::int64_t id);
  QCoro::Task<Json> getTakeWsV2(std::int64_t id);
  QCoro::Task<Json> updateTakeV2(std::int64_t id, Json body);
};

}  // namespace vorlane
