/*
 * Describes a purchasable bundle as an offer record that nests a provider choice, the credits
 * included and free-form extra information. The provider choice is a union keyed by
 * offer_type_key: the Stripe alternative carries identifiers and optional price details, the
 * unknown one carries nothing. The field lists for these types sit in credits.cpp, so a new member
 * needs an entry there too.
 */
#pragma once

// A credit bundle offer of the purchase service, with its payment provider's details.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/utils/instant.h"
#include "app/utils/json.h"

namespace vorlane {

struct StripeCreditsBundleOfferSaturatedParams {
  std::string productName;
  std::string productDescription;
  // Display text held beside the number; nothing here derives one from the other. For a price of
  // 19.99 in a currency with cents, unitAmount is 1999.
  std::string formattedPrice;
  // In the currency's minor units (cents).
  std::int64_t unitAmount = 0;
  std::string currency;

  static constexpr std::string_view kName = "StripeCreditsBundleOfferSaturatedParams";
  VORLANE_VALUE_RECORD(StripeCreditsBundleOfferSaturatedParams)
};

struct CreditsBundleOfferTypeStripe {
  static constexpr std::string_view kName = "stripe", kText = "StripeCreditsBundleOfferType";
  std::string lookupKey;
  std::string productId;
  std::string priceId;
  std::optional<std::string> message{};
  // Empty when no price details are present, so a reader must test it before using the product
  // name or price.
  std::optional<StripeCreditsBundleOfferSaturatedParams> saturatedParams{};

  VORLANE_RECORD_FIELDS
};
struct CreditsBundleOfferTypeUnknown {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class CreditsBundleOfferType
    : public record::RecordUnion<CreditsBundleOfferType, CreditsBundleOfferTypeStripe, CreditsBundleOfferTypeUnknown> {
 public:
  static constexpr std::string_view kName = "CreditsBundleOfferType";
  static constexpr std::string_view kKey = "offer_type_key";
  VORLANE_RECORD_UNION(CreditsBundleOfferType)

  static CreditsBundleOfferType unknown() { return CreditsBundleOfferTypeUnknown{}; }
};

struct CreditsBundleOfferInclusions {
  std::int64_t renderTokens = 0;

  static constexpr std::string_view kName = "CreditsBundleOfferInclusions";
  VORLANE_VALUE_RECORD(CreditsBundleOfferInclusions)
};

struct CreditsBundleOfferInfo {
  // Kept as it came; nothing reads it.
  std::optional<Json> additionalInfo{};

  static constexpr std::string_view kName = "CreditsBundleOfferInfo";
  VORLANE_VALUE_RECORD(CreditsBundleOfferInfo)
};

struct CreditsBundleOffer {
  std::string uid;
  Instant createdAt{};
  Instant updatedAt{};
  CreditsBundleOfferType offerType{};
  CreditsBundleOfferInclusions inclusions{};
  CreditsBundleOfferInfo info{};
  // Starts false, so an offer built by default is inactive until a value is set.
  bool active = false;
  std::int64_t orderIndex = 0;

  static constexpr std::string_view kName = "CreditsBundleOffer";
  VORLANE_VALUE_RECORD(CreditsBundleOffer)
};

}  // namespace vorlane
