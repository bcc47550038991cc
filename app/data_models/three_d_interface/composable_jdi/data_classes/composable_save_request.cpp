#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_save_request.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_VALUE_RECORD(ComposableSaveRequest)

}  // namespace vorlane
