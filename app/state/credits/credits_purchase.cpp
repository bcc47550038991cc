/*
 * Runs one page's purchase from the press to the closing toast. claim() takes the press, and
 * checkout() records the credits known beforehand, creates the session and opens its page in the
 * browser. The return comes in through the app links listener; onLinks() matches it to the pending
 * offer and starts handleReturn(), which compares fresh totals with the recorded one. The
 * coroutines hold a weak pointer to alive_ and test it after their awaits, because the page may be
 * gone by then.
 */
#include "app/state/credits/credits_purchase.h"

#include <QUrl>

#include <algorithm>
#include <stdexcept>

#include "app/rest/api_exception.h"
#include "app/state/credits/flow_optimistic_balance_controller.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/platform/url_opener_provider.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/settings/stripe_live_mode_provider.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace credits_purchase {
namespace {
Logger& log() { return Logger::get("credits_purchase"); }
}  // namespace
}  // namespace credits_purchase

CreditsPurchase::CreditsPurchase(state::Container& container, SaturatedCreditsBundleOffer offer, Hooks hooks)
    : container_(container), offer_(std::move(offer)), hooks_(std::move(hooks)) {
  // Changes from now on only: a return that came before this page does not count.
  links_ = container_.listen(appLinksStateProvider,
                             [this](const AppLinksState&, const AppLinksState& next) { onLinks(next); });
  // Keeps the balance holder, so that a balance event reaching it confirms a purchase.
  balance_ = container_.keepHeld(flowOptimisticBalanceProvider);
}

// alive_ is declared last and so destroyed first: the weak pointers in suspended coroutines expire
// before the other members go.
CreditsPurchase::~CreditsPurchase() = default;

bool CreditsPurchase::claim() {
  if (complete_ || busy_) return false;
  // Set here and not only in checkout(), so a second press between the two is refused.
  busy_ = true;
  return true;
}

bool CreditsPurchase::needsEmail() const {
  const auto* me = container_.read(meProvider).authenticatedOrNull();
  return me && !me->backendData.email;
}

void CreditsPurchase::setPurchasing(bool purchasing) {
  if (purchasing_ == purchasing) return;
  purchasing_ = purchasing;
  if (hooks_.changed) hooks_.changed();
}

// Takes the largest figure because each source may lag behind the others: with 500 from a balance
// event, 300 in the account record and 450 fetched, the result is 500. With no source known it is
// 0.
std::int64_t CreditsPurchase::knownTotal() {
  std::int64_t total = container_.read(flowOptimisticBalanceProvider).unclearedBalanceTotal();
  if (const auto* me = container_.read(meProvider).authenticatedOrNull()) {
    total = std::max(total, me->backendData.renderTokenBalance.balance);
  }
  if (fetchedTotal_) total = std::max(total, *fetchedTotal_);
  return total;
}

QCoro::Task<> CreditsPurchase::checkout(std::optional<std::string> newEmail, std::int64_t quantity) {
  return runCheckout(this, alive_, std::move(newEmail), quantity);
}

// Static, with self passed beside its liveness token: after an await, self must not be touched
// until alive has been tested.
QCoro::Task<> CreditsPurchase::runCheckout(CreditsPurchase* self, std::weak_ptr<int> alive,
                                           std::optional<std::string> newEmail, std::int64_t quantity) {
  self->busy_ = true;
  self->setPurchasing(true);
  try {
    StripeCheckoutIn body;
    body.newEmail = std::move(newEmail);
    body.offerUid = self->offer_.offerUid;
    body.source = CheckoutSource::hubMacOS();
    body.hasApplePay = false;
    body.quantity = quantity;
    body.livemode = self->container_.read(stripeLiveModeProvider);
    auto client = self->container_.read(iapApiClientProvider);
    // What the service holds before this checkout: what its return must exceed.
    co_await self->fetchWallet(alive);
    if (alive.expired()) co_return;
    self->totalBefore_ = self->knownTotal();
    const StripeCheckoutResponse response = co_await client->createStripeCheckoutSession(body);
    if (alive.expired()) co_return;
    // The address opens the user's session: logs name its host only.
    const QUrl url(QString::fromStdString(response.checkoutUrl), QUrl::StrictMode);
    credits_purchase::log().info("checkoutSession: checkout page on " + url.host().toStdString());
    if (!self->container_.read(serviceConfigProvider).isAllowedServerUrl(url)) {
      throw std::runtime_error("The checkout page's address is not a secure address");
    }
    // Recorded before the browser opens, so that a return finds its checkout already pending.
    self->pendingOfferUid_ = body.offerUid;
    const bool opened = self->container_.read(urlOpenerProvider)->openUrl(url);
    credits_purchase::log().info(std::string("opened checkout page: ") + (opened ? "true" : "false"));
    // Without a browser the page would wait for a return that cannot come: say so instead.
    if (!opened) {
      self->pendingOfferUid_.reset();
      throw std::runtime_error(kNoBrowserText);
    }
  } catch (...) {
    // The toast shows the failure's text form: for the service's refusal, its own message.
    const std::string text = errorTextOf(std::current_exception());
    credits_purchase::log().severe("error creating checkout session: " + text);
    // The failure may arrive after the page has gone; then it is only logged.
    if (!alive.expired() && self->hooks_.error) {
      self->hooks_.error(QString::fromStdString(text), QStringLiteral("Purchase Error"));
    }
  }
  if (alive.expired()) co_return;
  // Frees the button after success and failure alike. After a success pendingOfferUid_ stays set,
  // and that is what lets the return in later.
  self->busy_ = false;
  self->setPurchasing(false);
}

// A failed fetch is logged and leaves the earlier fetchedTotal_ in place, so both callers carry on
// with the totals they already have.
QCoro::Task<> CreditsPurchase::fetchWallet(std::weak_ptr<int> alive) {
  auto client = container_.read(creatorApiClientProvider);
  try {
    const CreatorFull creator = co_await client->getMeDetailV2();
    if (alive.expired()) co_return;
    fetchedTotal_ = creator.renderTokenBalance.balance;
  } catch (const std::exception& e) {
    credits_purchase::log().warning(std::string("fetching the wallet failed: ") + e.what());
  }
}

void CreditsPurchase::onLinks(const AppLinksState& next) {
  const auto* loaded = next.as<AppLinksStateLoaded>();
  if (!loaded || !loaded->checkoutResult) return;
  const CheckoutResult& result = *loaded->checkoutResult;
  if (!pendingOfferUid_ || *pendingOfferUid_ != result.offerUid) {
    credits_purchase::log().warning("ignoring a checkout return for no checkout of this page");
    return;
  }
  // Cleared before the return is handled, so the same link delivered twice is handled once.
  pendingOfferUid_.reset();
  launch(handleReturn(this, alive_, result), "checkout return");
}

// result is a copy: the links state it came from may have been replaced by the time the first wait
// ends.
QCoro::Task<> CreditsPurchase::handleReturn(CreditsPurchase* self, std::weak_ptr<int> alive, CheckoutResult result) {
  credits_purchase::log().info("purchaseComplete");
  self->busy_ = true;
  self->setPurchasing(true);
  auto delay = self->container_.read(delayProvider);
  co_await delay->wait(kReturnDelay);
  if (alive.expired()) co_return;

  bool confirmed = false;
  if (result.success) {
    // Each round looks at the known totals before spending a wallet fetch, since a balance event
    // may already have brought the credits. The first round starts right after the one-second
    // return delay and the other two wait two seconds each, so "Purchase Pending" appears after 1
    // + 2 + 2 = 5 seconds at the earliest.
    for (int attempt = 0; attempt < kConfirmAttempts && !confirmed; ++attempt) {
      if (attempt > 0) {
        co_await delay->wait(kConfirmInterval);
        if (alive.expired()) co_return;
      }
      // Strictly greater: with 500 before the checkout, a total still at 500 proves nothing, while
      // 600 confirms.
      confirmed = self->knownTotal() > self->totalBefore_;
      if (confirmed) break;
      co_await self->fetchWallet(alive);
      if (alive.expired()) co_return;
      confirmed = self->knownTotal() > self->totalBefore_;
    }
  }
  if (confirmed) {
    self->complete_ = true;
    self->hooks_.toast(QStringLiteral("Purchase Completed Successfully"), kToastDuration);
  } else if (result.success) {
    self->hooks_.toast(QStringLiteral("Purchase Pending"), kToastDuration);
  } else {
    self->hooks_.toast(QStringLiteral("Purchase Cancelled"), kToastDuration);
  }
  // A completed purchase keeps the flow busy for good; a pending or cancelled one allows another
  // press.
  self->busy_ = self->complete_;
  self->setPurchasing(false);
  if (self->hooks_.changed) self->hooks_.changed();
  // The page stays open as long as the toast is shown, then closes whatever the outcome was.
  co_await delay->wait(kCloseDelay);
  if (alive.expired()) co_return;
  self->busy_ = self->complete_;
  if (self->hooks_.close) self->hooks_.close();
}

}  // namespace vorlane
