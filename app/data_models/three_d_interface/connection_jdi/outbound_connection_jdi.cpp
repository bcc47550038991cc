#include "app/data_models/three_d_interface/connection_jdi/outbound_connection_jdi.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_WRITTEN_RECORD_UNION(OutboundConnectionJdi)

}  // namespace vorlane
