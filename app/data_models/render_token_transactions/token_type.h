/*
 * Sorts render credits into six known kinds and an unknown one, each an empty marker struct with a
 * short name and a text. TokenType inherits its constructors from the text union, so each factory
 * can return a bare marker and have it converted.
 */
#pragma once

// The kind of a render credit, carried as one JSON text.

#include <string_view>

#include "app/data_models/common/record_union.h"

namespace vorlane {

// The texts say Credits in the plural where the short names say Credit: ExtraCreditsTokenType
// against extraCredit. Adding a suffix to one doesn't give the other, so both are spelled out.
struct TokenTypeExtraCredit {
  static constexpr std::string_view kName = "extraCredit", kText = "ExtraCreditsTokenType";
};
struct TokenTypeSystemCredit {
  static constexpr std::string_view kName = "systemCredit", kText = "SystemCreditsTokenType";
};
struct TokenTypeComplimentaryCredit {
  static constexpr std::string_view kName = "complimentaryCredit", kText = "ComplimentaryCreditsTokenType";
};
struct TokenTypePurchasedCredit {
  static constexpr std::string_view kName = "purchasedCredit", kText = "PurchasedCreditsTokenType";
};
struct TokenTypeFreeCredit {
  static constexpr std::string_view kName = "freeCredit", kText = "FreeCreditsTokenType";
};
struct TokenTypeRefundedCredit {
  static constexpr std::string_view kName = "refundedCredit", kText = "RefundedCreditsTokenType";
};
struct TokenTypeUnknown {
  static constexpr std::string_view kName = "unknown", kText = "UnknownTokenType";
};

// A new kind needs a marker struct, a place in this list and, by the pattern here, a factory
// below; the struct alone is not part of the union.
class TokenType : public record::TextUnion<TokenType, TokenTypeExtraCredit, TokenTypeSystemCredit,
                                           TokenTypeComplimentaryCredit, TokenTypePurchasedCredit, TokenTypeFreeCredit,
                                           TokenTypeRefundedCredit, TokenTypeUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "TokenType";

  static TokenType extraCredit() { return TokenTypeExtraCredit{}; }
  static TokenType systemCredit() { return TokenTypeSystemCredit{}; }
  static TokenType complimentaryCredit() { return TokenTypeComplimentaryCredit{}; }
  static TokenType purchasedCredit() { return TokenTypePurchasedCredit{}; }
  static TokenType freeCredit() { return TokenTypeFreeCredit{}; }
  static TokenType refundedCredit() { return TokenTypeRefundedCredit{}; }
  static TokenType unknown() { return TokenTypeUnknown{}; }

  // Logs "Unknown token type: <text>" on the logger "TokenType".
  static void onUnknownText(std::string_view text);
};

}  // namespace vorlane
