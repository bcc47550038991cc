#include "app/data_models/three_d_interface/blender_helpers_jdi/data_classes/jdi_ar_sky_capture_config.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_WRITTEN_RECORD(JdiDeviceExposureConfig)
VORLANE_DEFINE_WRITTEN_RECORD(JdiArSkyCaptureConfig)
VORLANE_DEFINE_WRITTEN_RECORD(JdiComposableValueOverrides)

}  // namespace vorlane
