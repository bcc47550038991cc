// Render-credit ledger records: the transaction type union in the base fragment and in the
// mint and burn mutations, whose root fields may be absent.

#include <gtest/gtest.h>

#include "gql/render_token_transactions/burn_render_tokens.h"
#include "gql/render_token_transactions/mint_render_tokens.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {

using namespace testing_support;

// Builds one ledger entry without a type name of its own, so the preset has to supply it in the
// output.
Json entry(Json type) {
  return {{"uid", "e1"}, {"amount", 40}, {"transaction_type", std::move(type)}, {"created_at", "t"}};
}

TEST(LedgerRecords, TransactionTypesInEveryTree) {
  struct Case {
    Json type, written;
  };
  // The first case puts the type name second, so the choice cannot depend on it leading the
  // object. The unknown refund type keeps its name but loses "reason"; with no type name the base
  // name "TokenTransactionType" is written and "transfer_reason" is dropped.
  const Case cases[] = {
      {{{"mint_reason", "MintReasonSuperCreator"}, {"__typename", "MintTokenTransactionType"}, {"message", "m"}},
       {{"__typename", "MintTokenTransactionType"}, {"mint_reason", "MintReasonSuperCreator"}, {"message", "m"}}},
      {{{"__typename", "BurnTokenTransactionType"}, {"burn_reason", "BurnReasonRendering"}},
       {{"__typename", "BurnTokenTransactionType"}, {"burn_reason", "BurnReasonRendering"}}},
      {{{"__typename", "RefundTokenTransactionType"}, {"reason", "r"}}, {{"__typename", "RefundTokenTransactionType"}}},
      {{{"transfer_reason", "r"}}, {{"__typename", "TokenTransactionType"}}},
  };
  const std::pair<const char*, const char*> trees[] = {{"GRenderTokenTransactionBaseData", ""},
                                                       {"GMintRenderTokensData", "mintRenderTokens"},
                                                       {"GBurnRenderTokensData", "burnRenderTokens"}};
  for (const auto& [kind, root] : trees) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind) + " " + c.type.dump());
      // An empty root means the entry is the whole record; otherwise it is wrapped under the
      // mutation's field and unwrapped again after rewriting.
      Json in = *root ? Json{{root, entry(c.type)}} : entry(c.type);
      Json out = rewritten(kind, in);
      if (*root) out = out.at(root);
      EXPECT_EQ(keysOf(out),
                (std::vector<std::string>{"__typename", "uid", "amount", "transaction_type", "created_at"}));
      EXPECT_EQ(out.at("transaction_type"), c.written);
    }
  }
  // The mutation roots are optional: an answer without them reads.
  EXPECT_EQ(GMintRenderTokensData::fromJson({{"mintRenderTokens", nullptr}})->toJson(),
            Json({{"__typename", "Mutation"}}));
  auto base = GRenderTokenTransactionBaseData::fromJson(
      entry({{"__typename", "TransferTokenTransactionType"}, {"transfer_reason", "gift"}}));
  // The accessor hands out the union's common type, so the field of one member is reached by a
  // cast; the assertion stops the test before a null pointer would be used.
  const auto* transfer = dynamic_cast<const GTransferTokenTransactionType*>(&base->transaction_type());
  ASSERT_NE(transfer, nullptr);
  EXPECT_EQ(transfer->transfer_reason(), "gift");
}

TEST(LedgerRecords, FailuresAndDocuments) {
  // Choosing the mint class by its type name makes the reason mandatory, and the message must name
  // that field.
  EXPECT_NE(readFailure("GRenderTokenTransactionBaseData", entry({{"__typename", "MintTokenTransactionType"}}))
                .find("\"mint_reason\""),
            std::string::npos);
  Json real = entry({{"__typename", "BurnTokenTransactionType"}, {"burn_reason", "b"}});
  // A fraction is refused, not rounded, in the integer field.
  real["amount"] = 1.5;
  EXPECT_NE(readFailure("GRenderTokenTransactionBaseData", real), "");
  Json noAmount = entry({{"__typename", "BurnTokenTransactionType"}, {"burn_reason", "b"}});
  noAmount.erase("amount");
  EXPECT_NE(readFailure("GBurnRenderTokensData", {{"burnRenderTokens", noAmount}}).find("\"amount\""),
            std::string::npos);

  const std::vector<std::string> types = {"MintTokenTransactionType", "TransferTokenTransactionType",
                                          "BurnTokenTransactionType"};
  std::vector<std::string> base = {"RenderTokenTransactionBase"};
  base.insert(base.end(), types.begin(), types.end());
  // A request for one member of the union still carries the definitions of all three, in the same
  // order.
  EXPECT_EQ(
      definitionNames(GBurnTokenTransactionTypeReqBuilder().set_idFields(Json::object()).build()->document().document),
      types);
  EXPECT_EQ(definitionNames(
                GRenderTokenTransactionBaseReqBuilder().set_idFields(Json::object()).build()->document().document),
            base);
  auto mint = GMintRenderTokensReqBuilder()
                  .update([](GMintRenderTokensReqBuilder& b) {
                    b.vars().mint_in().set_to_uid("u1").set_amount(5).set_token_type(GTokenType::ExtraCreditsTokenType);
                  })
                  .build();
  // Five definitions in order: the operation, the base fragment, then the three transaction types.
  std::vector<std::string> mintDefs = {"MintRenderTokens"};
  mintDefs.insert(mintDefs.end(), base.begin(), base.end());
  EXPECT_EQ(definitionNames(mint->operation().document), mintDefs);
  // Comparing the dumped text also fixes the key order and shows the enum written by its name.
  EXPECT_EQ(mint->toJson().at("vars").dump(),
            R"({"mint_in":{"to_uid":"u1","amount":5,"token_type":"ExtraCreditsTokenType"}})");
}

}  // namespace
}  // namespace vorlane::gql
