// The composable status and licence unions, from their field lists.

#include "app/data_models/composables/composable_status.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(ComposableLicense)
VORLANE_DEFINE_RECORD_UNION(ComposableStatus)

}  // namespace vorlane
