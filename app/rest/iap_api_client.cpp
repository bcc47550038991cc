#include "app/rest/iap_api_client.h"

#include "app/rest/reply_shapes.h"

namespace vorlane {

QCoro::Task<std::vector<Json>> IapApiClient::getCreditsBundleOffers(bool livemode) {
  // The offers are priced for one market, whatever the user's locale.
  Json body{{"livemode", livemode}, {"country_code", "US"}};
  return postFor<std::vector<Json>>(
      QStringLiteral("/iap-api/v1/credits-bundle-offers"), std::move(body), RequestKind::Read,
      [](const Json& reply) { return reply_shapes::objectList(reply, "CreditsBundleOffer"); },
      "List<CreditsBundleOffer>");
}

QCoro::Task<Json> IapApiClient::createStripeCheckoutSession(Json checkout) {
  return postFor<Json>(QStringLiteral("/iap-api/v1/stripe/create-checkout-session"), std::move(checkout),
                       RequestKind::Command,
                       [](const Json& reply) { return reply_shapes::object(reply, "StripeCheckoutResponse"); },
                       "StripeCheckoutResponse");
}

}  // namespace vorlane
