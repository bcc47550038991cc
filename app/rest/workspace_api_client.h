#pragma once

// The workspace service.

#include <cstdint>

#include "app/data_models/creators/workspace.h"
#include "app/rest/api_client.h"

namespace vorlane {

class WorkspaceApiClient : public ApiClient {
 public:
  using ApiClient::ApiClient;

  // A workspace's full record, by its numeric id.
  QCoro::Task<Workspace> getWorkspace(std::int64_t id);
};

}  // namespace vorlane
