/*
 * Binds the payload of each connection request to the JSON key "data", then lets the macro define
 * the union. fields() has a deduced return type, so it must be defined before any use.
 */
#include "app/data_models/three_d_interface/connection_jdi/inbound_connection_jdi.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto InboundConnectionJdiConnectionRequest::fields() {
  return std::tuple{record::field("data", &InboundConnectionJdiConnectionRequest::requestData, "requestData")};
}

constexpr auto InboundConnectionJdiHeartbeatRequest::fields() {
  return std::tuple{record::field("data", &InboundConnectionJdiHeartbeatRequest::requestData, "requestData")};
}
VORLANE_DEFINE_RECORD_UNION(InboundConnectionJdi)

}  // namespace vorlane
