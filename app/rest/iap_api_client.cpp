/*
 * Builds the two purchase calls from typed parameter records, serialised with their `toJson`, and
 * reads the replies into typed results. Listing offers is a Read and may be repeated freely, while
 * opening a checkout session is a Command.
 */
#include "app/rest/iap_api_client.h"

#include "app/rest/reply_shapes.h"

namespace vorlane {

QCoro::Task<std::vector<CreditsBundleOffer>> IapApiClient::getCreditsBundleOffers(bool livemode) {
  // The offers are priced for one market, whatever the user's locale.
  StripeSaturationParams params;
  params.livemode = livemode;
  params.countryCode = "US";
  return postFor<std::vector<CreditsBundleOffer>>(
      QStringLiteral("/iap-api/v1/credits-bundle-offers"), params.toJson(), RequestKind::Read,
      [](const Json& reply) {
        std::vector<CreditsBundleOffer> offers;
        // One element that is not an object fails the whole call; an empty list gives no offers.
        for (const Json& offer : reply_shapes::objectList(reply, "CreditsBundleOffer")) {
          offers.push_back(CreditsBundleOffer::fromJson(offer));
        }
        return offers;
      },
      "List<CreditsBundleOffer>");
}

// After a receive time-out this is not sent again, since a session may already exist.
QCoro::Task<StripeCheckoutResponse> IapApiClient::createStripeCheckoutSession(StripeCheckoutIn checkout) {
  return postFor<StripeCheckoutResponse>(QStringLiteral("/iap-api/v1/stripe/create-checkout-session"),
                                         checkout.toJson(), RequestKind::Command, &StripeCheckoutResponse::fromJson,
                                         "StripeCheckoutResponse");
}

}  // namespace vorlane
