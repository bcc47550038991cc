#pragma once

// The workspace service.

#include <cstdint>

#include "app/rest/api_client.h"

namespace vorlane {

class WorkspaceApiClient : public ApiClient {
 public:
  using ApiClient::ApiClient;

  // A workspace's full record (a JSON object), by its numeric id.
  QCoro::Task<Json> getWorkspace(std::int64_t id);
};

}  // namespace vorlane
