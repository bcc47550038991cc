#pragma once

// The credit bundle offer the screens sell: the first payment-provider offer the purchase service
// lists. A new holder is made for every remote-configuration state; it fetches at once only when
// the configuration is loaded, else on the credits dialog's refresh.

#include <cstdint>
#include <string>
#include <tuple>

#include <QCoro/QCoroTask>

#include "app/data_models/credits/credits_bundle_offer.h"
#include "app/state/container.h"
#include "app/utils/field_union.h"

namespace vorlane {

struct SaturatedCreditsBundleOffer {
  std::string offerId;
  std::string offerUid;
  std::int64_t tokenValue = 0;
  StripeCreditsBundleOfferSaturatedParams productDetails;
  bool operator==(const SaturatedCreditsBundleOffer&) const = default;
  auto fields() const {
    return std::tuple{unionField("offerId", offerId), unionField("offerUid", offerUid),
                      unionField("tokenValue", tokenValue), unionField("productDetails", productDetails)};
  }
  // The offer's one kind: "SaturatedCreditsBundleOffer.stripe(...)".
  std::string toString() const { return fieldsText("SaturatedCreditsBundleOffer.stripe", *this); }
};

struct CreditBundleOffersLoading {
  static constexpr const char* kName = "loading";
  bool operator==(const CreditBundleOffersLoading&) const = default;
};
struct CreditBundleOffersLoaded {
  static constexpr const char* kName = "loaded";
  SaturatedCreditsBundleOffer defaultOffer;
  auto fields() const { return std::tuple{unionField("defaultOffer", defaultOffer)}; }
  bool operator==(const CreditBundleOffersLoaded&) const = default;
};
struct CreditBundleOffersFailedToLoad {
  static constexpr const char* kName = "failedToLoad";
  std::string errorMessage;
  auto fields() const { return std::tuple{unionField("errorMessage", errorMessage)}; }
  bool operator==(const CreditBundleOffersFailedToLoad&) const = default;
};

class CreditBundleOffersState : public FieldUnion<CreditBundleOffersState, CreditBundleOffersLoading,
                                                  CreditBundleOffersLoaded, CreditBundleOffersFailedToLoad> {
 public:
  static constexpr const char* kName = "CreditBundleOffersState";
  using FieldUnion::FieldUnion;
  CreditBundleOffersState() : FieldUnion(CreditBundleOffersLoading{}) {}
};

class CreditsBundleOffersController final : public state::StateHolder<CreditBundleOffersState> {
 public:
  // Fetches the offers and publishes loaded or failedToLoad; never fails.
  QCoro::Task<> initialize_();
  // Starts initialize_ without waiting for it.
  void refresh();

 protected:
  CreditBundleOffersState build() override;
};

extern const state::NotifierProvider<CreditsBundleOffersController> creditsBundleOffersStateProvider;

}  // namespace vorlane
