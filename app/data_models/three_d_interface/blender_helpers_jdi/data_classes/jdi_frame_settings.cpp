#include "app/data_models/three_d_interface/blender_helpers_jdi/data_classes/jdi_frame_settings.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_WRITTEN_RECORD(JdiVector2Int)
VORLANE_DEFINE_WRITTEN_RECORD(JdiFrameSettings)

}  // namespace vorlane
