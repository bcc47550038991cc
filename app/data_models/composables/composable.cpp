// The composable record, from its field list.

#include "app/data_models/composables/composable.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_VALUE_RECORD(ComposablExtras)
VORLANE_DEFINE_VALUE_RECORD(Composable)

}  // namespace vorlane
