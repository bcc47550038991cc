#pragma once

// The bodies of the purchase service's offers and checkout requests, and the checkout's answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/common/value_record.h"
#include "app/data_models/credits/checkout_source.h"

namespace vorlane {

struct StripeSaturationParams {
  bool livemode = false;
  std::string countryCode = "US";

  static constexpr std::string_view kName = "StripeSaturationParams";
  static constexpr auto fields() {
    return std::tuple{record::field("livemode", &StripeSaturationParams::livemode),
                      record::field("country_code", &StripeSaturationParams::countryCode)};
  }
  VORLANE_VALUE_RECORD(StripeSaturationParams)
};

struct StripeCheckoutIn {
  std::optional<std::string> newEmail{};
  std::string offerUid;
  CheckoutSource source{};
  bool hasApplePay = false;
  std::int64_t quantity = 0;
  bool livemode = false;

  static constexpr std::string_view kName = "StripeCheckoutIn";
  static constexpr auto fields() {
    using R = StripeCheckoutIn;
    return std::tuple{record::field("new_email", &R::newEmail),   record::field("offer_uid", &R::offerUid),
                      record::field("source", &R::source),        record::field("has_apple_pay", &R::hasApplePay),
                      record::field("quantity", &R::quantity),    record::field("livemode", &R::livemode)};
  }
  VORLANE_VALUE_RECORD(StripeCheckoutIn)
};

struct StripeCheckoutResponse {
  std::string checkoutUrl;

  static constexpr std::string_view kName = "StripeCheckoutResponse";
  static constexpr auto fields() {
    return std::tuple{record::field("checkout_url", &StripeCheckoutResponse::checkoutUrl)};
  }
  VORLANE_VALUE_RECORD(StripeCheckoutResponse)
};

}  // namespace vorlane
