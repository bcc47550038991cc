/*
 * Holds two request bodies, whose livemode flags both start false, and the answer with the
 * checkout address.
 */
#pragma once

// The bodies of the purchase service's offers and checkout requests, and the checkout's answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"
#include "app/data_models/credits/checkout_source.h"

namespace vorlane {

struct StripeSaturationParams {
  bool livemode = false;
  // A default country applies until the caller sets one, so leaving it out doesn't give an empty
  // code.
  std::string countryCode = "US";

  static constexpr std::string_view kName = "StripeSaturationParams";
  VORLANE_VALUE_RECORD(StripeSaturationParams)
};

struct StripeCheckoutIn {
  std::optional<std::string> newEmail{};
  std::string offerUid;
  CheckoutSource source{};
  bool hasApplePay = false;
  // Starts at zero, so the caller has to set the number wanted.
  std::int64_t quantity = 0;
  bool livemode = false;

  static constexpr std::string_view kName = "StripeCheckoutIn";
  VORLANE_VALUE_RECORD(StripeCheckoutIn)
};

struct StripeCheckoutResponse {
  std::string checkoutUrl;

  static constexpr std::string_view kName = "StripeCheckoutResponse";
  VORLANE_VALUE_RECORD(StripeCheckoutResponse)
};

}  // namespace vorlane
