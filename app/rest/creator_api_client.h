#pragma once

// The account service.

#include "app/data_models/creators/creator_full.h"
#include "app/rest/api_client.h"

namespace vorlane {

class CreatorApiClient : public ApiClient {
 public:
  using ApiClient::ApiClient;

  // The signed-in account's full record.
  QCoro::Task<CreatorFull> getMeDetailV2();
};

}  // namespace vorlane
