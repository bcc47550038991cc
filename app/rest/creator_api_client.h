#pragma once

// The account service.

#include "app/rest/api_client.h"

namespace vorlane {

class CreatorApiClient : public ApiClient {
 public:
  using ApiClient::ApiClient;

  // The signed-in account's full record (a JSON object).
  QCoro::Task<Json> getMeDetailV2();
};

}  // namespace vorlane
