#pragma once

// The service of composables and their versions. Records are ids' numbers; replies are the
// records' JSON objects.

#include <cstdint>
#include <vector>

#include "app/rest/api_client.h"

namespace vorlane {

class ComposableApiClient : public ApiClient {
 public:
  using ApiClient::ApiClient;

  QCoro::Task<Json> getComposable(std::int64_t id);
  // Asks the service to push the composable on the event stream; a reply that is not a JSON
  // object raises JsonReadError.
  QCoro::Task<Json> getComposableWsV2(std::int64_t id);
  QCoro::Task<Json> updateComposableV2(std::int64_t id, Json body);
  QCoro::Task<Json> deleteComposableV2(std::int64_t id);
  QCoro::Task<Json> resetVersion(std::int64_t id, std::int64_t versionId);

  QCoro::Task<Json> getComposableVersionV2(std::int64_t id);
  QCoro::Task<Json> getComposableVersionWsV2(std::int64_t id);
  QCoro::Task<Json> createComposableVersionV2(Json body);
  QCoro::Task<Json> updateComposableVersionV2(std::int64_t id, Json body);
  QCoro::Task<Json> retryComposableVersionV2(std::int64_t id);
  QCoro::Task<Json> cancelComposableVersionV2(std::int64_t id);
  // The versions of a composable, in the reply's order.
  QCoro::Task<std::vector<Json>> listVersions(std::int64_t composableId);
};

}  // namespace vorlane
