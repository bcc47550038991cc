#pragma once

// The purchase service: credit bundle offers and checkout sessions.

#include <vector>

#include "app/rest/api_client.h"

namespace vorlane {

class IapApiClient : public ApiClient {
 public:
  using ApiClient::ApiClient;

  // The offers on sale, in the reply's order.
  QCoro::Task<std::vector<Json>> getCreditsBundleOffers(bool livemode);
  // `checkout`: the checkout request's JSON object. The reply holds the hosted page's address.
  QCoro::Task<Json> createStripeCheckoutSession(Json checkout);
};

}  // namespace vorlane
