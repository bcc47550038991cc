// The credit bundle offer and checkout records, from their field lists.

#include "app/data_models/common/value_record_impl.h"
#include "app/data_models/credits/credits_bundle_offer.h"
#include "app/data_models/credits/render_token_balance_update.h"
#include "app/data_models/credits/stripe_checkout.h"

namespace vorlane {

// The return type is deduced, so this body has to be seen before anything can call fields(); keep
// the define macro below it. The same order holds for the other records here.
constexpr auto StripeCreditsBundleOfferSaturatedParams::fields() {
  using R = StripeCreditsBundleOfferSaturatedParams;
  // Each entry ties a snake_case key to a member pointer, so renaming a C++ member leaves the key
  // alone, while editing the string changes the data format.
  return std::tuple{record::field("product_name", &R::productName),
                    record::field("product_description", &R::productDescription),
                    record::field("formatted_price", &R::formattedPrice), record::field("unit_amount", &R::unitAmount),
                    record::field("currency", &R::currency)};
}
VORLANE_DEFINE_VALUE_RECORD(StripeCreditsBundleOfferSaturatedParams)

constexpr auto CreditsBundleOfferTypeStripe::fields() {
  using R = CreditsBundleOfferTypeStripe;
  // The three identifiers are plain strings, whereas message and saturated_params point at
  // optional members, so those two can be absent.
  return std::tuple{record::field("lookup_key", &R::lookupKey), record::field("product_id", &R::productId),
                    record::field("price_id", &R::priceId), record::field("message", &R::message),
                    record::field("saturated_params", &R::saturatedParams)};
}
// The union comes after the Stripe alternative's list. The unknown alternative declares no fields
// and so has no list here.
VORLANE_DEFINE_RECORD_UNION(CreditsBundleOfferType)

constexpr auto CreditsBundleOfferInclusions::fields() {
  return std::tuple{record::field("render_tokens", &CreditsBundleOfferInclusions::renderTokens)};
}
VORLANE_DEFINE_VALUE_RECORD(CreditsBundleOfferInclusions)

constexpr auto CreditsBundleOfferInfo::fields() {
  return std::tuple{record::field("additional_info", &CreditsBundleOfferInfo::additionalInfo)};
}
VORLANE_DEFINE_VALUE_RECORD(CreditsBundleOfferInfo)

constexpr auto CreditsBundleOffer::fields() {
  using R = CreditsBundleOffer;
  // offer_type, inclusions and info are records in their own right, with their lists above this
  // one; their keys nest under these names and aren't flattened into the offer.
  return std::tuple{record::field("uid", &R::uid),
                    record::field("created_at", &R::createdAt),
                    record::field("updated_at", &R::updatedAt),
                    record::field("offer_type", &R::offerType),
                    record::field("inclusions", &R::inclusions),
                    record::field("info", &R::info),
                    record::field("active", &R::active),
                    record::field("order_index", &R::orderIndex)};
}
VORLANE_DEFINE_VALUE_RECORD(CreditsBundleOffer)

constexpr auto StripeSaturationParams::fields() {
  return std::tuple{record::field("livemode", &StripeSaturationParams::livemode),
                    record::field("country_code", &StripeSaturationParams::countryCode)};
}
VORLANE_DEFINE_VALUE_RECORD(StripeSaturationParams)

constexpr auto StripeCheckoutIn::fields() {
  using R = StripeCheckoutIn;
  // new_email is the one optional member; the other five hold a value even when the caller sets
  // nothing, such as quantity 0 and livemode false.
  return std::tuple{record::field("new_email", &R::newEmail), record::field("offer_uid", &R::offerUid),
                    record::field("source", &R::source),      record::field("has_apple_pay", &R::hasApplePay),
                    record::field("quantity", &R::quantity),  record::field("livemode", &R::livemode)};
}
VORLANE_DEFINE_VALUE_RECORD(StripeCheckoutIn)

constexpr auto StripeCheckoutResponse::fields() {
  return std::tuple{record::field("checkout_url", &StripeCheckoutResponse::checkoutUrl)};
}
VORLANE_DEFINE_VALUE_RECORD(StripeCheckoutResponse)

constexpr auto RenderTokenBalanceUpdate::fields() {
  using R = RenderTokenBalanceUpdate;
  // balance points at a whole wallet record and transaction at a whole ledger entry, so a change
  // to either of those lists also changes this event.
  return std::tuple{record::field("correlation_id", &R::correlationId), record::field("balance", &R::balance),
                    record::field("transaction", &R::transaction), record::field("take_uid", &R::takeUid)};
}
VORLANE_DEFINE_VALUE_RECORD(RenderTokenBalanceUpdate)

}  // namespace vorlane
