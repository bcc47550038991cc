#include "app/data_models/render_token_transactions/render_token_transaction.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(RenderTokenTransactionType)
VORLANE_DEFINE_VALUE_RECORD(RenderTokenTransaction)

}  // namespace vorlane
