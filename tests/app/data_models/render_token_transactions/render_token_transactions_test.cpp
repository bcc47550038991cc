/*
 * Reads token transactions, their transaction types and token types from JSON or wire text and
 * checks what is kept, what falls back to unknown and what fails. One valid transaction serves as
 * the base: the first test reads it whole, then damages one key at a time and compares the failure
 * text. The later tests cover the discriminated transaction type with its reason, and the token
 * type, whose fallback also logs a warning. Unknown values are treated differently by level, since
 * a transaction type keeps its text while a reason or token type is replaced by a fixed one.
 */
#include <gtest/gtest.h>

#include "app/data_models/render_token_transactions/render_token_transaction.h"
#include "app/data_models/render_token_transactions/token_type.h"
#include "app/utils/logging.h"
#include "tests/app/data_models/record_checks.h"
#include "tests/support/log_capture.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

namespace {

// Parsed anew on each call, so a caller can change its copy freely. The amount has a fraction on
// purpose, to show the truncation.
Json transaction() {
  return Json::parse(R"({"uid":"tx1","amount":12.9,
    "transaction_type":{"__typename":"BurnTokenTransactionType","burn_reason":"BurnReasonRendering"},
    "created_at":"2024-05-01T10:20:30.456Z",
    "from_creator":{"id":1,"uid":"c1","username":"ada"},
    "to_creator":{"id":2,"uid":"c2","username":"bo","name":"Bo"}})");
}

}  // namespace

TEST(RenderTokenTransaction, ReadsTruncatesAndWritesInOrder) {
  const RenderTokenTransaction t = RenderTokenTransaction::fromJson(transaction());
  // 12.9 is cut to 12, not rounded to 13, and the written form then holds the integer.
  EXPECT_EQ(t.amount, 12);
  EXPECT_EQ(t.transactionType, RenderTokenTransactionType::burn(BurnReason::rendering()));
  const Json written = t.toJson();
  EXPECT_EQ(written["amount"], 12);
  // Collected in iteration order, because the order of the keys is itself under test.
  std::vector<std::string> keys;
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"uid", "amount", "transaction_type", "created_at", "from_creator",
                                            "to_creator"}));
  expectRoundTrip(t);
  EXPECT_EQ(t.toString().rfind("RenderTokenTransaction(uid: tx1, amount: 12, transactionType: "
                               "RenderTokenTransactionType.burn(burnReason: BurnReason.rendering()), ",
                               0),
            0u);

  struct Case {
    const char* key;
    Json value;
    const char* failure;
  };
  // A discarded value marks a key to be removed. It is not a JSON value, so it cannot be mistaken
  // for one that a row wants to set, such as null.
  const Json gone = Json::value_t::discarded;
  // The failure names the outermost record and the dotted path to the bad value, so a missing uid
  // inside to_creator is reported as RenderTokenTransaction to_creator.uid.
  const Case cases[] = {
      {"from_creator", gone, "RenderTokenTransaction from_creator: missing required value"},
      {"to_creator", Json{{"id", 2}}, "RenderTokenTransaction to_creator.uid: missing required value"},
      {"uid", 1, "RenderTokenTransaction uid: expected string, got integer"},
      {"amount", "12", "RenderTokenTransaction amount: expected integer, got string"},
      {"created_at", 5, "RenderTokenTransaction created_at: expected string, got integer"},
      {"transaction_type", Json{{"__typename", "MintTokenTransactionType"}},
       "RenderTokenTransaction transaction_type.mint_reason: missing required value"},
      {"transaction_type", Json{{"__typename", "MintTokenTransactionType"}, {"mint_reason", 1}},
       "RenderTokenTransaction transaction_type.mint_reason: expected string, got integer"},
      {"transaction_type", Json{{"__typename", false}},
       "RenderTokenTransaction transaction_type.__typename: expected string, got boolean"},
  };
  for (const auto& c : cases) {
    Json j = transaction();
    if (c.value.is_discarded()) j.erase(c.key);
    else j[c.key] = c.value;
    EXPECT_EQ(readFailure<RenderTokenTransaction>(j), c.failure) << c.key;
  }
}

TEST(RenderTokenTransactionType, ReasonsAreFixedTextsAndTheTypenameIsKept) {
  struct Case {
    const char* json;
    const char* written;
  };
  // Reasons match by exact case, and an unmatched one is written as the fixed Unknown text of its
  // own family. An unmatched __typename is written back unchanged but without its reason, and a
  // missing one becomes "unknown" even when a reason is present.
  const Case cases[] = {
      {R"({"__typename":"MintTokenTransactionType","mint_reason":"MintReasonSuperCreator"})",
       R"({"mint_reason":"MintReasonSuperCreator","__typename":"MintTokenTransactionType"})"},
      {R"({"__typename":"MintTokenTransactionType","mint_reason":"MintReasonBirthday"})",
       R"({"mint_reason":"MintReasonUnknown","__typename":"MintTokenTransactionType"})"},
      {R"({"__typename":"MintTokenTransactionType","mint_reason":"MintReasonUnknown"})",
       R"({"mint_reason":"MintReasonUnknown","__typename":"MintTokenTransactionType"})"},
      {R"({"__typename":"TransferTokenTransactionType","transfer_reason":"TransferReasonFailureRefund"})",
       R"({"transfer_reason":"TransferReasonFailureRefund","__typename":"TransferTokenTransactionType"})"},
      {R"({"__typename":"BurnTokenTransactionType","burn_reason":"burnreasonrendering"})",
       R"({"burn_reason":"BurnReasonUnknown","__typename":"BurnTokenTransactionType"})"},
      {R"({"mint_reason":"MintReasonSuperCreator"})", R"({"__typename":"unknown"})"},
      {R"({"__typename":"GiftTokenTransactionType","gift_reason":"x"})",
       R"({"__typename":"GiftTokenTransactionType"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite<RenderTokenTransactionType>(c.json), c.written) << c.json;
  EXPECT_EQ(RenderTokenTransactionType::mint(MintReason::superCreator()).toString(),
            "RenderTokenTransactionType.mint(mintReason: MintReason.superCreator())");
  // The same reason under mint and burn must not compare equal; the next check holds the kind
  // fixed and varies the reason.
  EXPECT_NE(RenderTokenTransactionType::mint(MintReason::superCreator()),
            RenderTokenTransactionType::burn(BurnReason::superCreator()));
  EXPECT_NE(RenderTokenTransactionType::mint(MintReason::superCreator()),
            RenderTokenTransactionType::mint(MintReason::flowAllocation()));
  // Two different unrecognised names are one value for equality and hash, although each would be
  // written back with its own text.
  const auto a = RenderTokenTransactionType::fromJson(Json::parse(R"({"__typename":"A"})"));
  const auto b = RenderTokenTransactionType::fromJson(Json::parse(R"({"__typename":"B"})"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(a.toString(), "RenderTokenTransactionType.unknown()");
  EXPECT_EQ(mintReasonFromString("MintReasonFlowAllocation"), MintReason::flowAllocation());
  // Goes through text to reason and back: "nope" is not kept but comes out as the fallback text.
  EXPECT_EQ(TransferReason::transferReasonToString(transferReasonFromString("nope")), "TransferReasonUnknown");
  EXPECT_EQ(BurnReason::burnReasonToString(burnReasonFromString("BurnReasonSuperCreator")), "BurnReasonSuperCreator");
}

TEST(TokenType, WireTextsAndTheWarningForOthers) {
  const TokenType all[] = {TokenType::extraCredit(),     TokenType::systemCredit(), TokenType::complimentaryCredit(),
                           TokenType::purchasedCredit(), TokenType::freeCredit(),   TokenType::refundedCredit(),
                           TokenType::unknown()};
  // The list includes unknown, so its own wire text must read back as unknown too.
  for (const auto& t : all) EXPECT_EQ(TokenType::fromJsonString(t.toJsonString()), t) << t.toString();
  EXPECT_EQ(TokenType::freeCredit().toString(), "TokenType.freeCredit()");
  // Has to exist before the read below, whose warning it collects. It takes messages alone, so the
  // expected text has no level or logger name.
  const test::LogCapture warnings(
      {.logger = "TokenType", .form = test::LogCapture::Form::message, .from = LogLevel::Warning});
  const TokenType lower = TokenType::fromJsonString("freecreditstokentype");
  EXPECT_EQ(lower, TokenType::unknown());
  EXPECT_EQ(lower.toJsonString(), "UnknownTokenType");
  // Comparing the whole list also proves that the read warned exactly once.
  EXPECT_EQ(warnings, (std::vector<std::string>{"Unknown token type: freecreditstokentype"}));
  // One handler per kind, in the order map expects; a new kind would need another one here.
  const auto label = [](const TokenType& t) {
    return t.map(
        [](const TokenTypeExtraCredit&) { return "extra"; }, [](const TokenTypeSystemCredit&) { return "system"; },
        [](const TokenTypeComplimentaryCredit&) { return "gift"; },
        [](const TokenTypePurchasedCredit&) { return "bought"; }, [](const TokenTypeFreeCredit&) { return "free"; },
        [](const TokenTypeRefundedCredit&) { return "refund"; }, [](const TokenTypeUnknown&) { return "?"; });
  };
  // The labels are C strings, so they are compared by content rather than by pointer.
  EXPECT_STREQ(label(TokenType::purchasedCredit()), "bought");
  EXPECT_STREQ(label(lower), "?");
}
