/*
 * Binds the payload of each connection answer to the JSON key "data" and defines the union with
 * the macro for written records. The member's own name, responseData, differs from the key.
 */
#include "app/data_models/three_d_interface/connection_jdi/outbound_connection_jdi.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto OutboundConnectionJdiConnectionResponse::fields() {
  return std::tuple{record::field("data", &OutboundConnectionJdiConnectionResponse::responseData, "responseData")};
}

constexpr auto OutboundConnectionJdiHeartbeatResponse::fields() {
  return std::tuple{record::field("data", &OutboundConnectionJdiHeartbeatResponse::responseData, "responseData")};
}
VORLANE_DEFINE_WRITTEN_RECORD_UNION(OutboundConnectionJdi)

}  // namespace vorlane
