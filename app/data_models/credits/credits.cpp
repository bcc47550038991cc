// The credit bundle offer and checkout records, from their field lists.

#include "app/data_models/common/value_record_impl.h"
#include "app/data_models/credits/credits_bundle_offer.h"
#include "app/data_models/credits/render_token_balance_update.h"
#include "app/data_models/credits/stripe_checkout.h"

namespace vorlane {

VORLANE_DEFINE_VALUE_RECORD(StripeCreditsBundleOfferSaturatedParams)
VORLANE_DEFINE_RECORD_UNION(CreditsBundleOfferType)
VORLANE_DEFINE_VALUE_RECORD(CreditsBundleOfferInclusions)
VORLANE_DEFINE_VALUE_RECORD(CreditsBundleOfferInfo)
VORLANE_DEFINE_VALUE_RECORD(CreditsBundleOffer)
VORLANE_DEFINE_VALUE_RECORD(StripeSaturationParams)
VORLANE_DEFINE_VALUE_RECORD(StripeCheckoutIn)
VORLANE_DEFINE_VALUE_RECORD(StripeCheckoutResponse)
VORLANE_DEFINE_VALUE_RECORD(RenderTokenBalanceUpdate)

}  // namespace vorlane
