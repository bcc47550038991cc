/*
 * Gives the ledger entry and its mint, transfer and burn kinds their keys. Each kind stores its
 * reason under a key of its own, so the three lists come first, then the union over them, then the
 * transaction that holds the union.
 */
#include "app/data_models/render_token_transactions/render_token_transaction.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto RenderTokenTransactionTypeMint::fields() {
  return std::tuple{record::field("mint_reason", &RenderTokenTransactionTypeMint::mintReason)};
}

constexpr auto RenderTokenTransactionTypeTransfer::fields() {
  return std::tuple{record::field("transfer_reason", &RenderTokenTransactionTypeTransfer::transferReason)};
}

constexpr auto RenderTokenTransactionTypeBurn::fields() {
  return std::tuple{record::field("burn_reason", &RenderTokenTransactionTypeBurn::burnReason)};
}
VORLANE_DEFINE_RECORD_UNION(RenderTokenTransactionType)

constexpr auto RenderTokenTransaction::fields() {
  using R = RenderTokenTransaction;
  // from_creator and to_creator are separate nested records, so the two sides of an entry keep
  // their own data.
  return std::tuple{record::field("uid", &R::uid),
                    record::field("amount", &R::amount),
                    record::field("transaction_type", &R::transactionType),
                    record::field("created_at", &R::createdAt),
                    record::field("from_creator", &R::fromCreator),
                    record::field("to_creator", &R::toCreator)};
}
VORLANE_DEFINE_VALUE_RECORD(RenderTokenTransaction)

}  // namespace vorlane
