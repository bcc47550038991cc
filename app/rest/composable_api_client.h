#pragma once

// The service of composables and their versions. Records are ids' numbers; replies are read to
// the composable and version records (a reply that does not read raises ApiException).

#include <cstdint>
#include <vector>

#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_peek.h"
#include "app/data_models/composables/composable_version.h"
#include "app/rest/api_client.h"

namespace vorlane {

class ComposableApiClient : public ApiClient {
 public:
  using ApiClient::ApiClient;

  QCoro::Task<Composable> getComposable(std::int64_t id);
  // Asks the service to push the composable on the event stream; a reply that is not a JSON
  // object raises JsonReadError.
  QCoro::Task<Json> getComposableWsV2(std::int64_t id);
  QCoro::Task<Composable> updateComposableV2(std::int64_t id, Json body);
  QCoro::Task<Composable> deleteComposableV2(std::int64_t id);
  QCoro::Task<Composable> resetVersion(std::int64_t id, std::int64_t versionId);

  QCoro::Task<ComposableVersion> getComposableVersionV2(std::int64_t id);
  QCoro::Task<Json> getComposableVersionWsV2(std::int64_t id);
  QCoro::Task<ComposableVersion> createComposableVersionV2(Json body);
  QCoro::Task<ComposableVersion> updateComposableVersionV2(std::int64_t id, Json body);
  QCoro::Task<ComposableVersion> retryComposableVersionV2(std::int64_t id);
  QCoro::Task<ComposableVersion> cancelComposableVersionV2(std::int64_t id);
  // The versions of a composable, in the reply's order.
  QCoro::Task<std::vector<ComposableVersionPeekV2>> listVersions(std::int64_t composableId);
};

}  // namespace vorlane
