#pragma once

// The credit wallet: a total and one balance per credit kind.

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/data_models/render_token_transactions/token_type.h"

namespace vorlane {

struct TokenTypeBalance {
  std::int64_t balance = 0;
  TokenType tokenType{};

  static constexpr std::string_view kName = "TokenTypeBalance";
  VORLANE_VALUE_RECORD(TokenTypeBalance)
};

struct RenderTokenWalletBalance {
  std::int64_t balance = 0;
  std::vector<TokenTypeBalance> tokenBalances{};

  static constexpr std::string_view kName = "RenderTokenWalletBalance";
  VORLANE_VALUE_RECORD(RenderTokenWalletBalance)
};

}  // namespace vorlane
