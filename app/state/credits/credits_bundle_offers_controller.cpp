/*
 * Reduces the purchase service's offer list to a single loading, loaded or failedToLoad state.
 * build() answers loading straight away and, once the remote configuration is loaded, queues
 * initialize_() for later; refresh() starts the same fetch on demand. Both paths end in the free
 * coroutine initialize(), which picks the first Stripe offer and hands the outcome back to
 * setState through a callback.
 */
#include "app/state/credits/credits_bundle_offers_controller.h"

#include <stdexcept>

#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/settings/stripe_live_mode_provider.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace credits_bundle_offers {
namespace {
Logger& log() { return Logger::get("credits_bundle_offers_controller"); }

// Client, mode, guard and callback are parameters, so the coroutine frame owns them and needs
// nothing from the holder after the await.
QCoro::Task<> initialize(CreditsBundleOffersController* self, std::shared_ptr<IapApiClient> client, bool livemode,
                         state::WorkGuard guard, std::function<void(CreditBundleOffersState)> publish) {
  CreditBundleOffersState outcome;
  try {
    const std::vector<CreditsBundleOffer> offers = co_await client->getCreditsBundleOffers(livemode);
    log().finer("fetched " + std::to_string(offers.size()) + " credits bundle offers");
    const CreditsBundleOffer* chosen = nullptr;
    for (const CreditsBundleOffer& offer : offers) {
      if (offer.offerType.template as<CreditsBundleOfferTypeStripe>()) {
        chosen = &offer;
        break;
      }
    }
    if (!chosen) {
      outcome = CreditBundleOffersFailedToLoad{"No offers found"};
    } else {
      const auto& stripe = *chosen->offerType.template as<CreditsBundleOfferTypeStripe>();
      // The throw lands in the catch below and becomes failedToLoad with this text; later Stripe
      // offers in the list are not tried.
      if (!stripe.saturatedParams) throw std::runtime_error("offer " + chosen->uid + " has no saturated_params");
      // The one uid fills both offerId and offerUid.
      outcome = CreditBundleOffersLoaded{SaturatedCreditsBundleOffer{
          chosen->uid, chosen->uid, chosen->inclusions.renderTokens, *stripe.saturatedParams}};
    }
  } catch (...) {
    outcome = CreditBundleOffersFailedToLoad{AsyncError::fromCurrentException().message};
  }
  (void)self;
  // publish reaches the holder through a raw pointer, so the guard is tested after the last await
  // and before the call.
  if (guard.expired()) co_return;
  publish(std::move(outcome));
}
}  // namespace
}  // namespace credits_bundle_offers

CreditBundleOffersState CreditsBundleOffersController::build() {
  const RemoteConfigState& config = ref().watch(remoteConfigStateProvider);
  if (config.loadedOrNull()) {
    // After this holder is in place, so that what it fetches is published through it.
    later("credits bundle offers", [this] { launch(initialize_(), "credits bundle offers"); });
  }
  return CreditBundleOffersLoading{};
}

QCoro::Task<> CreditsBundleOffersController::initialize_() {
  credits_bundle_offers::log().finer("initializing credits bundle offers");
  // Read at each fetch, so a refresh uses the mode of that moment.
  const bool livemode = ref().read(stripeLiveModeProvider);
  return credits_bundle_offers::initialize(this, ref().read(iapApiClientProvider), livemode, guard(),
                                           [this](CreditBundleOffersState next) { setState(std::move(next)); });
}

void CreditsBundleOffersController::refresh() {
  credits_bundle_offers::log().info("fetching credits bundle offers...");
  launch(initialize_(), "credits bundle offers");
}

const state::NotifierProvider<CreditsBundleOffersController> creditsBundleOffersStateProvider(
    "creditsBundleOffersStateProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
