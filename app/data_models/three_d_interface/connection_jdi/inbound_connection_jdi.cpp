#include "app/data_models/three_d_interface/connection_jdi/inbound_connection_jdi.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(InboundConnectionJdi)

}  // namespace vorlane
