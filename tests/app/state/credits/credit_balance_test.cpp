/*
 * Drives the optimistic credit balance through a fake cloud and checks the state it holds after
 * accounts, balance events and a sign-out. SetUp fetches an account but does not authenticate with
 * it, so a test starts unsynced and decides itself when the first wallet arrives. Wallets then
 * come by two paths: inside the account handed to authenticate(), or through event(), which calls
 * the notifier's updateFromSSE() directly.
 */
#include <gtest/gtest.h>

#include "app/state/credits/flow_optimistic_balance_controller.h"
#include "tests/support/credits_cloud.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

RenderTokenWalletBalance wallet(std::int64_t total, std::vector<std::pair<TokenType, std::int64_t>> kinds = {}) {
  RenderTokenWalletBalance w;
  w.balance = total;
  for (auto& [type, amount] : kinds) w.tokenBalances.push_back(TokenTypeBalance{amount, type});
  return w;
}

RenderTokenBalanceUpdate balanceEvent(RenderTokenWalletBalance w) {
  RenderTokenBalanceUpdate u;
  u.correlationId = "cr_ada_lumen";
  u.balance = std::move(w);
  return u;
}

struct CreditBalance : ::testing::Test {
  fakes::CreditsCloud env;
  CreatorFull account;
  state::Subscription keep;

  void SetUp() override {
    account = env.fetchAccount();
    // The callback does nothing; holding the subscription keeps the provider observed for the
    // whole test.
    keep = env.c->listen(flowOptimisticBalanceProvider, [](const auto&, const auto&) {});
  }
  const FlowOptimisticBalanceState& balance() { return env.c->read(flowOptimisticBalanceProvider); }
  void event(RenderTokenWalletBalance w) {
    fakes::runTask(env.c->notifier(flowOptimisticBalanceProvider).updateFromSSE(balanceEvent(std::move(w))));
  }
  // Changes a copy, so the fixture's account keeps its own wallet of 128 for later steps.
  CreatorFull withWallet(RenderTokenWalletBalance w) {
    CreatorFull a = account;
    a.renderTokenBalance = std::move(w);
    return a;
  }
};

TEST_F(CreditBalance, NothingBeforeTheFirstAccountStateAndJobsOrEventsDoNotStartIt) {
  EXPECT_FALSE(balance().unclearedBalance());
  EXPECT_EQ(balance().unclearedBalanceTotal(), 0);
  EXPECT_EQ(balance().toString(), "FlowOptimisticBalanceState.unitialized()");
  env.enterFlatland();
  // The main window is already entered, so the missing account is the one thing that can keep
  // these 999 out.
  event(wallet(999));
  EXPECT_FALSE(balance().isSynced());

  env.authenticate(account);
  ASSERT_TRUE(balance().isSynced());
  EXPECT_EQ(balance().unclearedBalance(), account.renderTokenBalance);
  EXPECT_EQ(balance().unclearedBalanceTotal(), 128);
  EXPECT_EQ(balance().unclearedBalance(), balance().unclearedBalance());
}

// The wallet that arrives last wins; events count only in the main window.
TEST_F(CreditBalance, LastWalletWinsAndEventsCountOnlyInTheMainWindow) {
  const auto eventWallet = wallet(500, {{TokenType::purchasedCredit(), 480}, {TokenType::freeCredit(), 20}});
  struct Step {
    const char* what;
    std::function<void()> act;
    std::int64_t total;
  };
  const std::vector<Step> steps = {
      {"account", [&] { env.authenticate(account); }, 128},
      {"event outside the main window", [&] { event(eventWallet); }, 128},
      {"main window", [&] { env.enterFlatland(); }, 128},
      {"event", [&] { event(eventWallet); }, 500},
      {"account refetch with the older wallet", [&] { env.authenticate(withWallet(wallet(128))); }, 128},
      {"event again", [&] { event(wallet(300)); }, 300},
  };
  // The steps build on each other and cannot be reordered: the same eventWallet leaves 128 before
  // the main window is entered and gives 500 after it.
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(balance().unclearedBalanceTotal(), step.total) << step.what;
  }
  // The last step left a wallet of 300 without kinds, so equality here needs the 480 and 20 to
  // have come with the event.
  event(eventWallet);
  EXPECT_EQ(balance().unclearedBalance(), eventWallet) << "per-kind balances are replaced too";
}

TEST_F(CreditBalance, SignOutStartsAgainFromTheNextAccount) {
  env.authenticate(account);
  ASSERT_TRUE(balance().isSynced());
  fakes::scriptedMeOf(*env.c).set(MeState::loggedOut(account, account.uid));
  EXPECT_FALSE(balance().isSynced());
  EXPECT_EQ(balance().unclearedBalanceTotal(), 0);
  // The state reads unsynced right after the sign-out, but the notifier object is replaced only
  // while events are processed. Hence the address taken here, used for comparison alone, and the
  // wait before the next account.
  const auto* before = &env.c->notifier(flowOptimisticBalanceProvider);
  fakes::processEventsUntil([&] { return &env.c->notifier(flowOptimisticBalanceProvider) != before; });
  EXPECT_NE(&env.c->notifier(flowOptimisticBalanceProvider), before) << "a new holder";
  EXPECT_FALSE(balance().isSynced());
  env.authenticate(withWallet(wallet(7)));
  EXPECT_EQ(balance().unclearedBalanceTotal(), 7);
}

}  // namespace
