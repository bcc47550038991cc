#pragma once

#include <functional>
#include <string>

#include "tools/fake_cloud/checkout_service.h"

namespace vorlane::fake_cloud {

// Ends a checkout session as the payment page would. Paid: the account's wallet gains the
// session's credits (purchased ones) and `announce` gets the "render-token-balance-update"
// payload to send on the event gateway. Returns the payload, or null for an unknown or already
// ended session; an unpaid session only ends.
Json completeCheckoutSession(CloudCore& core, CheckoutService& checkout, const std::string& sessionId, bool paid);

// Changes the account's wallet by `credits`: a gain goes to its purchased credits, a charge comes
// from its free, then complimentary, then purchased credits. Returns the
// "render-token-balance-update" payload with a transaction of `transactionType`
// ({"__typename": "BurnTokenTransactionType", "burn_reason": ...}).
Json changeWallet(CloudCore& core, qint64 credits, const std::string& transactionUid, const Json& transactionType);

}  // namespace vorlane::fake_cloud
