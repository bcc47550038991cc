#pragma once

// One buy-credits page's checkout: one checkout session per press, the hosted page opened in the
// browser, and the browser's return. A return is only a hint: it counts while a checkout for its
// offer is pending, and success is shown only once the service shows more credits.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/state/app_links/app_links_controller.h"
#include "app/state/container.h"
#include "app/state/credits/credits_bundle_offers_controller.h"
#include "app/utils/clock.h"

namespace vorlane {

class CreditsPurchase {
 public:
  static constexpr Duration kReturnDelay = std::chrono::seconds(1);
  static constexpr Duration kToastDuration = std::chrono::seconds(2);
  static constexpr Duration kCloseDelay = std::chrono::seconds(2);
  static constexpr Duration kConfirmInterval = std::chrono::seconds(2);
  static constexpr int kConfirmAttempts = 3;
  // The "Purchase Error" when the checkout page could not be handed to a browser.
  static constexpr const char* kNoBrowserText = "The checkout page could not be opened: no web browser was found.";

  // What the page does for the flow; every hook is called only while the flow lives.
  struct Hooks {
    std::function<void()> changed;
    std::function<void(const QString& message, Duration autoClose)> toast;
    std::function<void(const QString& message, const QString& title)> error;
    std::function<void()> close;
  };

  CreditsPurchase(state::Container& container, SaturatedCreditsBundleOffer offer, Hooks hooks);
  ~CreditsPurchase();
  CreditsPurchase(const CreditsPurchase&) = delete;
  CreditsPurchase& operator=(const CreditsPurchase&) = delete;

  bool isPurchasing() const { return purchasing_; }
  bool isPurchaseComplete() const { return complete_; }
  // The offer of the checkout opened in the browser and not yet returned.
  const std::optional<std::string>& pendingOfferUid() const { return pendingOfferUid_; }

  // Takes a press of the buy button: false while a checkout or its return runs, and after a
  // completed purchase. A taken press must be followed by checkout().
  bool claim();
  // The signed-in account has no e-mail: the page asks for one before checkout.
  bool needsEmail() const;
  QCoro::Task<> checkout(std::optional<std::string> newEmail, std::int64_t quantity);

 private:
  void onLinks(const AppLinksState& next);
  static QCoro::Task<> handleReturn(CreditsPurchase* self, std::weak_ptr<int> alive, CheckoutResult result);
  static QCoro::Task<> runCheckout(CreditsPurchase* self, std::weak_ptr<int> alive, std::optional<std::string> newEmail,
                                   std::int64_t quantity);
  // The credits the service is known to hold now: the account's wallet, a later balance event or
  // a wallet fetched since.
  std::int64_t knownTotal();
  QCoro::Task<> fetchWallet(std::weak_ptr<int> alive);
  void setPurchasing(bool purchasing);

  state::Container& container_;
  SaturatedCreditsBundleOffer offer_;
  Hooks hooks_;
  bool purchasing_ = false;
  bool complete_ = false;
  bool busy_ = false;
  std::optional<std::string> pendingOfferUid_;
  std::int64_t totalBefore_ = 0;
  std::optional<std::int64_t> fetchedTotal_;
  state::Subscription links_;
  state::Subscription balance_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace vorlane
