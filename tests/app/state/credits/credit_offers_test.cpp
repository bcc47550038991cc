/*
 * Checks which credits bundle offer ends up for sale and when the offers are requested. offer()
 * builds one entry of the service's JSON, the seed gives the list to the fake cloud, and
 * offersOf() waits for the provider's outcome. The configuration has to be loaded before that
 * wait: until loadConfig() the provider stays in its loading state and sends no request.
 */
#include <gtest/gtest.h>

#include "app/state/credits/credits_bundle_offers_controller.h"
#include "tests/support/credits_cloud.h"

using namespace vorlane;
using fake_cloud::Json;

namespace {

constexpr const char* kOffersPath = "/iap-api/v1/credits-bundle-offers";

// The uid is repeated in the lookup, product and price ids and in the product name, so entries
// stay distinguishable. Without saturation the saturated_params key is still there, but holds
// null.
Json offer(const std::string& uid, const std::string& typeKey, bool saturated, std::int64_t tokens = 100) {
  Json type = {
      {"lookup_key", "k_" + uid}, {"product_id", "prod_" + uid}, {"price_id", "price_" + uid}, {"message", nullptr}};
  type["saturated_params"] = saturated ? Json{{"product_name", uid},
                                              {"product_description", "d"},
                                              {"formatted_price", "$4.99"},
                                              {"unit_amount", 499},
                                              {"currency", "usd"}}
                                       : Json();
  type["offer_type_key"] = typeKey;
  return Json{{"uid", uid},
              {"created_at", "2024-01-01T00:00:00.000Z"},
              {"updated_at", "2024-01-01T00:00:00.000Z"},
              {"offer_type", type},
              {"inclusions", {{"render_tokens", tokens}}},
              {"info", {{"additional_info", nullptr}}},
              {"active", true},
              {"order_index", 0}};
}

// A failure ends the wait just as a successful load does, so callers have to check which of the
// two they got.
const CreditBundleOffersState& offersOf(fakes::CreditsCloud& env) {
  fakes::processEventsUntil(
      [&] { return !env.c->read(creditsBundleOffersStateProvider).is<CreditBundleOffersLoading>(); });
  return env.c->read(creditsBundleOffersStateProvider);
}

// The first payment-provider offer in the service's order is sold; anything else sells nothing.
TEST(CreditOffers, TheFirstStripeOfferOrNone) {
  const std::string stripe = "StripeCreditsBundleOfferType";
  struct Case {
    const char* what;
    Json offers;
    std::optional<std::string> sold;  // else failedToLoad
    std::string error;
  };
  // In the last case a complete o2 follows the incomplete o1, and the load still fails: the first
  // stripe offer is chosen before its params are looked at, with no fallback to the next one.
  const std::vector<Case> cases = {
      {"empty", Json::array(), std::nullopt, "No offers found"},
      {"only unknown kinds", Json::array({offer("o1", "AppleOfferType", true)}), std::nullopt, "No offers found"},
      {"unknown, then stripe", Json::array({offer("o1", "AppleOfferType", true), offer("o2", stripe, true, 250)}), "o2",
       ""},
      {"first stripe without params", Json::array({offer("o1", stripe, false), offer("o2", stripe, true)}),
       std::nullopt, "saturated_params"},
  };
  for (const Case& c : cases) {
    // Declared before env and therefore destroyed after it, so the seed's folder outlasts the
    // cloud built from it.
    QTemporaryDir dir;
    fakes::CreditsCloud env(fakes::seedWithOffers(dir, c.offers));
    env.loadConfig();
    const CreditBundleOffersState state = offersOf(env);
    if (c.sold) {
      const auto* loaded = state.as<CreditBundleOffersLoaded>();
      ASSERT_TRUE(loaded) << c.what << ": " << state.toString();
      EXPECT_EQ(loaded->defaultOffer.offerUid, *c.sold) << c.what;
      EXPECT_EQ(loaded->defaultOffer.offerId, *c.sold) << c.what;
      // o1 keeps offer()'s default of 100 tokens, so 250 can only have come from o2.
      EXPECT_EQ(loaded->defaultOffer.tokenValue, 250) << c.what;
      EXPECT_EQ(loaded->defaultOffer.productDetails.unitAmount, 499) << c.what;
    } else {
      const auto* failed = state.as<CreditBundleOffersFailedToLoad>();
      ASSERT_TRUE(failed) << c.what << ": " << state.toString();
      // A fragment is enough, so "saturated_params" may stand anywhere inside a longer message.
      EXPECT_NE(failed->errorMessage.find(c.error), std::string::npos) << c.what << ": " << failed->errorMessage;
    }
  }
}

// A new holder for every configuration state; it fetches by itself only once the configuration
// is loaded, and the offers body says whether payments are live.
TEST(CreditOffers, ANewHolderPerConfigurationStateFetchingOnlyWhenLoaded) {
  fakes::CreditsCloud env;
  state::Subscription keep = env.c->listen(creditsBundleOffersStateProvider, [](const auto&, const auto&) {});
  const auto* first = &env.c->notifier(creditsBundleOffersStateProvider);
  // Lets events run for a while first; a request count of zero taken at once would prove nothing.
  fakes::settleFor(200);
  EXPECT_TRUE(env.c->read(creditsBundleOffersStateProvider).is<CreditBundleOffersLoading>());
  EXPECT_EQ(env.cloud->requestCount(kOffersPath), 0);

  env.loadConfig();
  EXPECT_NE(&env.c->notifier(creditsBundleOffersStateProvider), first);
  ASSERT_TRUE(offersOf(env).is<CreditBundleOffersLoaded>());
  EXPECT_EQ(env.cloud->requestCount(kOffersPath), 1);

  // The dialog's refresh fetches again and keeps showing the outcome until the new one.
  env.c->notifier(creditsBundleOffersStateProvider).refresh();
  EXPECT_TRUE(env.c->read(creditsBundleOffersStateProvider).is<CreditBundleOffersLoaded>());
  // The state is still loaded after refresh(), so offersOf() would return immediately. The request
  // count is what shows that the second fetch went out.
  fakes::processEventsUntil([&] { return env.cloud->requestCount(kOffersPath) == 2; });
  const auto body = Json::parse(env.cloud->requests(kOffersPath).back().body.toStdString());
  // With two requests counted, back() is the one sent by the refresh. Comparing the whole object
  // also rejects extra fields.
  EXPECT_EQ(body, (Json{{"livemode", false}, {"country_code", "US"}}));
}

}  // namespace
