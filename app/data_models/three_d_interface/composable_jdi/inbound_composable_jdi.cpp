#include "app/data_models/three_d_interface/composable_jdi/inbound_composable_jdi.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(InboundComposableJdi)

}  // namespace vorlane
