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

}  // namespace vorlane::fake_cloud
