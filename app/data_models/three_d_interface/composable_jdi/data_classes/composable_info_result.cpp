#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_info_result.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_WRITTEN_RECORD(ComposableInfoResult)

}  // namespace vorlane
