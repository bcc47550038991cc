#pragma once

// The purchase service: credit bundle offers and checkout sessions.

#include <vector>

#include "app/data_models/credits/credits_bundle_offer.h"
#include "app/data_models/credits/stripe_checkout.h"
#include "app/rest/api_client.h"

namespace vorlane {

class IapApiClient : public ApiClient {
 public:
  using ApiClient::ApiClient;

  // The offers on sale, in the reply's order.
  QCoro::Task<std::vector<CreditsBundleOffer>> getCreditsBundleOffers(bool livemode);
  // The reply holds the hosted checkout page's address.
  QCoro::Task<StripeCheckoutResponse> createStripeCheckoutSession(StripeCheckoutIn checkout);
};

}  // namespace vorlane
