/*
 * Keeps the latest wallet by replacing it whole whenever a source reports one; the last arrival
 * wins, even when it is lower. The account listener is what moves the state to synced and, on
 * logout, back to unitialized. Job snapshots and updateFromSSE() only replace a wallet that is
 * already known, so neither can bring a balance back after logout.
 */
#include "app/state/credits/flow_optimistic_balance_controller.h"

#include "app/state/flow/app_flow_controller.h"
#include "app/state/me/me_controller.h"
#include "app/state/processing_takes/processing_jobs_controller.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace flow_optimistic_balance {
namespace {
Logger& log() { return Logger::get("flow_optimistic_balance_controller"); }
}  // namespace
}  // namespace flow_optimistic_balance

std::optional<RenderTokenWalletBalance> FlowOptimisticBalanceState::unclearedBalance() const {
  const auto* synced = as<FlowOptimisticBalanceSynced>();
  if (!synced) return std::nullopt;
  return RenderTokenWalletBalance{synced->latestBalance.balance, synced->latestBalance.tokenBalances};
}

// Zero stands both for an empty wallet and for one not known yet; isSynced() tells them apart.
std::int64_t FlowOptimisticBalanceState::unclearedBalanceTotal() const {
  const auto* synced = as<FlowOptimisticBalanceSynced>();
  return synced ? synced->latestBalance.balance : 0;
}

FlowOptimisticBalanceState FlowOptimisticBalanceController::build() {
  // Set before the listeners are added, because they read and replace the state during
  // registration. Returning state_ afterwards keeps a wallet they have already synced.
  state_ = FlowOptimisticBalanceState::unitialized();
  // The account's current state arrives at once and may already sync the wallet.
  initializePersistedListener();
  return state_;
}

void FlowOptimisticBalanceController::initializePersistedListener() {
  // Registered before the account listener: its immediate call finds the state unsynced and is
  // dropped, so the account record supplies the first wallet and not an older jobs snapshot.
  persistedProcessingTakeListenerSub_ = ref().container().listen(
      processingTakeStateProvider,
      [this](const ProcessingJobState&, const ProcessingJobState& next) {
        // The account state starts the balance; the jobs only move a known one.
        const auto* synced = next.syncedOrNull();
        if (synced && synced->latestBalance && state().isSynced()) {
          setState(FlowOptimisticBalanceState::synced(*synced->latestBalance));
        }
      },
      true);
  persistedListenerSub_ = ref().container().listen(
      meProvider,
      [this](const MeState&, const MeState& next) {
        // Account states that are neither authenticated nor logged out match no branch and leave
        // the shown balance as it is.
        if (const auto* authenticated = next.authenticatedOrNull()) {
          if (!state().isSynced()) flow_optimistic_balance::log().finer("initializing latest balance");
          setState(FlowOptimisticBalanceState::synced(authenticated->backendData.renderTokenBalance));
        } else if (next.isLoggedOut() && state().isSynced()) {
          // The discard lands on the next turn; nobody sees the last account's wallet meanwhile.
          setState(FlowOptimisticBalanceState::unitialized());
          ref().invalidateSelf();
        }
      },
      true);
}

QCoro::Task<> FlowOptimisticBalanceController::updateFromSSE(RenderTokenBalanceUpdate update) {
  flow_optimistic_balance::log().fine("loading sseData renderTokenBalanceUpdate");
  if (!state().isSynced()) {
    flow_optimistic_balance::log().finest("flow balance not synced");
    co_return;
  }
  if (ref().read(appFlowProvider).kind != AppFlow::Kind::flatland) co_return;
  setState(FlowOptimisticBalanceState::synced(std::move(update.balance)));
}

const state::NotifierProvider<FlowOptimisticBalanceController> flowOptimisticBalanceProvider(
    "flowOptimisticBalanceProvider");

}  // namespace vorlane
