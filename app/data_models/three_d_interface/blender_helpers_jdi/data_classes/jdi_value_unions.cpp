/*
 * Provides the out-of-line part of the take's choice types, one macro line for each union that the
 * header declares with VORLANE_WRITTEN_RECORD_UNION.
 */
#include "app/data_models/three_d_interface/blender_helpers_jdi/data_classes/jdi_value_unions.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_WRITTEN_RECORD_UNION(JdiTakeType)
VORLANE_DEFINE_WRITTEN_RECORD_UNION(JdiTakeOrientation)
VORLANE_DEFINE_WRITTEN_RECORD_UNION(JdiTakeOrientationCaptureDirection)
VORLANE_DEFINE_WRITTEN_RECORD_UNION(JdiHumanOcclusionType)
VORLANE_DEFINE_WRITTEN_RECORD_UNION(JdiTakeExperimentalFeature)

}  // namespace vorlane
