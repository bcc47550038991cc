#pragma once

// The credit balance the screens show while someone is signed in: the wallet that reached this
// machine last, from the account record, a jobs snapshot or a live balance event. Nothing is
// deducted locally.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include <QCoro/QCoroTask>

#include "app/data_models/creators/render_token_wallet_balance.h"
#include "app/data_models/credits/render_token_balance_update.h"
#include "app/state/container.h"
#include "app/utils/field_union.h"

namespace vorlane {

struct FlowOptimisticBalanceUnitialized {
  static constexpr const char* kName = "unitialized";
  bool operator==(const FlowOptimisticBalanceUnitialized&) const = default;
};
struct FlowOptimisticBalanceSynced {
  static constexpr const char* kName = "synced";
  RenderTokenWalletBalance latestBalance;
  auto fields() const { return std::tuple{unionField("latestBalance", latestBalance)}; }
  bool operator==(const FlowOptimisticBalanceSynced&) const = default;
};

class FlowOptimisticBalanceState
    : public FieldUnion<FlowOptimisticBalanceState, FlowOptimisticBalanceUnitialized, FlowOptimisticBalanceSynced> {
 public:
  static constexpr const char* kName = "FlowOptimisticBalanceState";
  using FieldUnion::FieldUnion;
  FlowOptimisticBalanceState() : FieldUnion(FlowOptimisticBalanceUnitialized{}) {}
  static FlowOptimisticBalanceState unitialized() { return FlowOptimisticBalanceUnitialized{}; }
  static FlowOptimisticBalanceState synced(RenderTokenWalletBalance wallet) {
    return FlowOptimisticBalanceSynced{std::move(wallet)};
  }

  bool isSynced() const { return is<FlowOptimisticBalanceSynced>(); }
  // A fresh copy of the latest wallet; none before the first one.
  std::optional<RenderTokenWalletBalance> unclearedBalance() const;
  std::int64_t unclearedBalanceTotal() const;
};

class FlowOptimisticBalanceController final : public state::StateHolder<FlowOptimisticBalanceState> {
 public:
  // The event stream's receiver of "render-token-balance-update": applied only while the wallet is
  // known and the main window is shown, else dropped. Never fails.
  QCoro::Task<> updateFromSSE(RenderTokenBalanceUpdate update);

 protected:
  FlowOptimisticBalanceState build() override;

 private:
  void initializePersistedListener();
  state::Subscription persistedListenerSub_;
  state::Subscription persistedProcessingTakeListenerSub_;
};

extern const state::NotifierProvider<FlowOptimisticBalanceController> flowOptimisticBalanceProvider;

}  // namespace vorlane
