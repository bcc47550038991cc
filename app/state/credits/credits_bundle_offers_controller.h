#pragma once

// The credit bundle offer the screens sell: the first payment-provider offer the purchase service
// lists. A new holder is made for every remote-configuration state; it fetches at once only when
// the configuration is loaded, else on the credits dialog's refresh.

#include <cstdint>
#include <string>

#include <QCoro/QCoroTask>

#include "app/data_models/credits/credits_bundle_offer.h"
#include "app/state/container.h"
#include "app/utils/tagged_union.h"

namespace vorlane {

struct SaturatedCreditsBundleOffer {
  std::string offerId;
  std::string offerUid;
  std::int64_t tokenValue = 0;
  StripeCreditsBundleOfferSaturatedParams productDetails;
  bool operator==(const SaturatedCreditsBundleOffer&) const = default;
  std::string toString() const;
};

struct CreditBundleOffersLoading {
  bool operator==(const CreditBundleOffersLoading&) const = default;
};
struct CreditBundleOffersLoaded {
  SaturatedCreditsBundleOffer defaultOffer;
  bool operator==(const CreditBundleOffersLoaded&) const = default;
};
struct CreditBundleOffersFailedToLoad {
  std::string errorMessage;
  bool operator==(const CreditBundleOffersFailedToLoad&) const = default;
};

class CreditBundleOffersState
    : public TaggedUnion<CreditBundleOffersLoading, CreditBundleOffersLoaded, CreditBundleOffersFailedToLoad> {
 public:
  using TaggedUnion::TaggedUnion;
  CreditBundleOffersState() : TaggedUnion(CreditBundleOffersLoading{}) {}
  std::string toString() const;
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
