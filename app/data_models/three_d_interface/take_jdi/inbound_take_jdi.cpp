#include "app/data_models/three_d_interface/take_jdi/inbound_take_jdi.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(InboundTakeJdi)

}  // namespace vorlane
