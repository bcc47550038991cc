#include <gtest/gtest.h>

#include "app/state/app_links/app_links_controller.h"
#include "app/state/credits/credits_purchase.h"
#include "app/state/credits/flow_optimistic_balance_controller.h"
#include "tests/support/credits_cloud.h"

using namespace vorlane;
using namespace std::chrono_literals;
using fake_cloud::Json;

namespace {

constexpr const char* kSessionPath = "/iap-api/v1/stripe/create-checkout-session";
constexpr const char* kMeDetailPath = "/creator-api/v2/creators/me-detail";

// One buy-credits page's checkout against the fake cloud, with what it showed.
struct Checkout {
  fakes::CreditsCloud& env;
  std::vector<std::string> toasts, errors;
  int closes = 0;
  std::unique_ptr<CreditsPurchase> purchase;

  explicit Checkout(fakes::CreditsCloud& e) : env(e) {
    e.loadConfig();
    fakes::processEventsUntil(
        [&] { return e.c->read(creditsBundleOffersStateProvider).is<CreditBundleOffersLoaded>(); });
    const auto* loaded = e.c->read(creditsBundleOffersStateProvider).as<CreditBundleOffersLoaded>();
    EXPECT_TRUE(loaded);
    CreditsPurchase::Hooks hooks;
    hooks.toast = [this](const QString& m, Duration d) {
      EXPECT_EQ(d, 2s);
      toasts.push_back(m.toStdString());
    };
    hooks.error = [this](const QString& m, const QString& t) {
      errors.push_back(t.toStdString() + ": " + m.toStdString());
    };
    hooks.close = [this] { ++closes; };
    purchase = std::make_unique<CreditsPurchase>(*e.c, loaded->defaultOffer, std::move(hooks));
  }
  bool press(std::optional<std::string> email = std::nullopt, std::int64_t quantity = 80) {
    if (!purchase->claim()) return false;
    fakes::runTask(purchase->checkout(std::move(email), quantity));
    return true;
  }
  void link(const char* text) { env.c->notifier(appLinksStateProvider).handleLink(QUrl(QString::fromLatin1(text))); }
};

struct CheckoutFlow : ::testing::Test {
  fakes::CreditsCloud env;
  void SetUp() override {
    env.c->read(appLinksStateProvider);
    fakes::processEventsUntil([&] { return env.c->read(appLinksStateProvider).is<AppLinksStateLoaded>(); });
    env.authenticate();
  }
};

// What the fake got, and the browser given the page's address.
TEST_F(CheckoutFlow, TheBodyAsTheServiceGotItAndThePageOpened) {
  Checkout page(env);
  EXPECT_FALSE(page.purchase->needsEmail());
  ASSERT_TRUE(page.press(std::nullopt, 80));
  ASSERT_TRUE(page.press(std::string("new@example.com"), 2));
  const auto sessions = env.cloud->requests(kSessionPath);
  ASSERT_EQ(sessions.size(), 2);
  EXPECT_EQ(
      sessions[0].body.toStdString(),
      R"({"new_email":null,"offer_uid":"offer_100","source":"CheckoutSourceHubMacOS","has_apple_pay":false,"quantity":80,"livemode":false})");
  EXPECT_EQ(Json::parse(sessions[1].body.toStdString())["new_email"], "new@example.com");
  ASSERT_EQ(env.opener->opened.size(), 2u);
  EXPECT_TRUE(env.opener->opened[0].path().startsWith("/checkout/sessions/cs_test_"));
  EXPECT_EQ(page.purchase->pendingOfferUid(), std::optional<std::string>("offer_100"));
  EXPECT_TRUE(page.errors.empty());
}

// No browser to take the checkout page: the page says so and is free for another press, not left
// waiting for a return that cannot come.
TEST_F(CheckoutFlow, NoBrowserForTheCheckoutPageIsAPurchaseError) {
  Checkout page(env);
  env.opener->answer = false;
  ASSERT_TRUE(page.press());
  EXPECT_EQ(page.errors, std::vector<std::string>{std::string("Purchase Error: ") + CreditsPurchase::kNoBrowserText});
  EXPECT_EQ(env.opener->opened.size(), 1u);
  EXPECT_EQ(page.purchase->pendingOfferUid(), std::nullopt);
  EXPECT_FALSE(page.purchase->isPurchasing());
  EXPECT_TRUE(page.purchase->claim());
}

// A press while a checkout runs starts none; the flow is free again once it is done.
TEST_F(CheckoutFlow, OnePressOneSession) {
  Checkout page(env);
  ASSERT_TRUE(page.purchase->claim());
  EXPECT_FALSE(page.purchase->claim());
  auto running = page.purchase->checkout(std::nullopt, 2);
  EXPECT_TRUE(page.purchase->isPurchasing());
  EXPECT_FALSE(page.purchase->claim());
  fakes::runTask(std::move(running));
  EXPECT_EQ(env.cloud->checkoutSessions().size(), 1u);
  EXPECT_FALSE(page.purchase->isPurchasing());
  EXPECT_TRUE(page.purchase->claim());
}

// Returns: forged and mismatched ones change nothing; success shows only once the service holds
// more credits (paid), else "Purchase Pending"; the page closes 2 s after its toast.
TEST_F(CheckoutFlow, TheReturnIsAHintConfirmedByTheService) {
  struct Case {
    const char* what;
    bool checkout;
    std::optional<bool> paid;  // how the payment page ended, none: not at all
    const char* link;
    std::vector<std::string> toasts;
    bool complete;
  };
  const std::vector<Case> cases = {
      {"forged: no checkout started", false, true, "vorlane://checkout?success=true&offer_uid=offer_100", {}, false},
      {"another offer", true, true, "vorlane://checkout?success=true&offer_uid=offer_999", {}, false},
      {"no offer uid", true, true, "vorlane://checkout?success=true", {}, false},
      {"paid",
       true,
       true,
       "vorlane://checkout?success=true&offer_uid=offer_100",
       {"Purchase Completed Successfully"},
       true},
      {"claims success, unpaid",
       true,
       false,
       "vorlane://checkout?success=true&offer_uid=offer_100",
       {"Purchase Pending"},
       false},
      {"claims success, never ended",
       true,
       std::nullopt,
       "vorlane://checkout?success=true&offer_uid=offer_100",
       {"Purchase Pending"},
       false},
      {"cancelled", true, false, "vorlane://checkout?success=false&offer_uid=offer_100", {"Purchase Cancelled"}, false},
      {"success not exactly true",
       true,
       std::nullopt,
       "vorlane://checkout?success=TRUE&offer_uid=offer_100",
       {"Purchase Cancelled"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checkout page(env);
    if (c.checkout) {
      ASSERT_TRUE(page.press());
    }
    if (c.paid) env.cloud->completeCheckout({}, *c.paid);
    const int fetchesBefore = env.cloud->requestCount(kMeDetailPath);
    page.link(c.link);
    if (c.toasts.empty()) {
      env.advance(10s);
      EXPECT_TRUE(page.toasts.empty());
      EXPECT_EQ(page.closes, 0);
      EXPECT_FALSE(page.purchase->isPurchasing());
      EXPECT_EQ(page.purchase->pendingOfferUid().has_value(), c.checkout);
      continue;
    }
    EXPECT_TRUE(page.purchase->isPurchasing());
    env.advance(999ms, 50);
    EXPECT_TRUE(page.toasts.empty()) << "nothing before 1 s";
    env.advance(1ms);
    for (int i = 0; i < 2 && page.toasts.empty(); ++i) env.advance(2s);
    EXPECT_EQ(page.toasts, c.toasts);
    EXPECT_EQ(page.purchase->isPurchaseComplete(), c.complete);
    EXPECT_FALSE(page.purchase->isPurchasing());
    if (c.toasts[0] == "Purchase Pending") {
      EXPECT_EQ(env.cloud->requestCount(kMeDetailPath) - fetchesBefore, 3);
    }
    EXPECT_EQ(page.closes, 0);
    env.advance(2s);
    EXPECT_EQ(page.closes, 1);
    EXPECT_EQ(page.purchase->claim(), !c.complete) << "a completed purchase takes no more presses";
  }
}

// A live balance event above the wallet before confirms without waiting for a refetch.
TEST_F(CheckoutFlow, ABalanceEventConfirms) {
  env.enterFlatland();
  Checkout page(env);
  ASSERT_TRUE(page.press());
  RenderTokenBalanceUpdate update;
  update.balance.balance = 8128;
  fakes::runTask(env.c->notifier(flowOptimisticBalanceProvider).updateFromSSE(update));
  const int fetchesBefore = env.cloud->requestCount(kMeDetailPath);
  page.link("vorlane://checkout?success=true&offer_uid=offer_100");
  env.advance(1s);
  EXPECT_EQ(page.toasts, std::vector<std::string>{"Purchase Completed Successfully"});
  EXPECT_EQ(env.cloud->requestCount(kMeDetailPath), fetchesBefore);
}

// The paid session credits the wallet that me-detail serves.
TEST_F(CheckoutFlow, APaidSessionCreditsTheWallet) {
  Checkout page(env);
  ASSERT_TRUE(page.press(std::nullopt, 80));
  ASSERT_TRUE(env.cloud->completeCheckout());
  EXPECT_FALSE(env.cloud->completeCheckout()) << "a session ends once";
  const CreatorFull after = env.fetchAccount();
  EXPECT_EQ(after.renderTokenBalance.balance, 128 + 8000);
}

// The service's refusal reaches the toast as the failure's text form: the backend's own message
// and code, not the HTTP status phrase.
TEST_F(CheckoutFlow, ARefusedCheckoutShowsTheServiceMessage) {
  Checkout page(env);
  env.cloud->failNext(kSessionPath, 1, 502, R"({"message":"Checkout is closed for maintenance","code":52001})");
  ASSERT_TRUE(page.press());
  EXPECT_EQ(page.errors, std::vector<std::string>{"Purchase Error: Checkout is closed for maintenance (52001)"});
  EXPECT_TRUE(env.opener->opened.empty());
  EXPECT_FALSE(page.purchase->isPurchasing());
}

// A message that holds a record, as a service passing the payment provider's failure on sends it:
// the toast shows that record's words; other JSON in a message is shown as the service wrote it.
TEST_F(CheckoutFlow, AServiceMessageHoldingJsonShowsItsTextOnly) {
  struct Case {
    const char* body;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {R"({"message":"{\"message\":\"Your card was declined\",\"code\":40210}","code":52001})",
       "Purchase Error: Your card was declined (40210)"},
      {R"({"message":"{\"error\":{\"type\":\"card_error\",\"code\":\"card_declined\"}}","code":52001})",
       R"(Purchase Error: {"error":{"type":"card_error","code":"card_declined"}} (52001))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Checkout page(env);
    env.cloud->failNext(kSessionPath, 1, 502, c.body);
    ASSERT_TRUE(page.press());
    EXPECT_EQ(page.errors, std::vector<std::string>{c.shown});
    EXPECT_TRUE(env.opener->opened.empty());
  }
}

// Only https leaves the machine; plain http only to loopback while the services are there too.
TEST(CheckoutAddress, AnAddressThatIsNotSecureOpensNothing) {
  fakes::CreditsCloud env(
      {}, [](ServiceConfig& services) { services.graphqlUrl = QUrl("https://graphql.example.com/graphql"); });
  env.authenticate();
  Checkout page(env);
  ASSERT_TRUE(page.press());
  EXPECT_TRUE(env.opener->opened.empty());
  ASSERT_EQ(page.errors.size(), 1u);
  EXPECT_EQ(page.errors[0].rfind("Purchase Error: ", 0), 0u) << page.errors[0];
  EXPECT_FALSE(page.purchase->pendingOfferUid());
  EXPECT_FALSE(page.purchase->isPurchasing());
}

}  // namespace
