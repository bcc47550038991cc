#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_save_response.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_WRITTEN_RECORD(ComposableSaveResponse)

}  // namespace vorlane
