#pragma once

// A live credit-balance event: the account's new wallet and the ledger entry that made it.

#include <optional>
#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"
#include "app/data_models/creators/render_token_wallet_balance.h"
#include "app/data_models/render_token_transactions/render_token_transaction.h"

namespace vorlane {

struct RenderTokenBalanceUpdate {
  std::string correlationId;
  RenderTokenWalletBalance balance{};
  RenderTokenTransaction transaction{};
  std::optional<std::string> takeUid{};

  static constexpr std::string_view kName = "RenderTokenBalanceUpdate";
  VORLANE_VALUE_RECORD(RenderTokenBalanceUpdate)
};

}  // namespace vorlane
