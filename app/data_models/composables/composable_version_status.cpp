// The version status union, from its field lists.

#include "app/data_models/composables/composable_version_status.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(ComposableVersionStatus)

}  // namespace vorlane
