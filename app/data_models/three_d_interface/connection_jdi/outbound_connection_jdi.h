/*
 * Models the answers to connection events as a union that is built here and written out. A factory
 * wraps the payload in the struct whose kText becomes the event's "key", and the result goes into
 * the connection family of the outbound envelope.
 */
#pragma once

// Our answers about a connection, chosen by the event's "key".

#include <string_view>
#include <utility>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/connection_jdi/data_classes/connection_response.h"
#include "app/data_models/three_d_interface/connection_jdi/data_classes/heart_beat_response.h"

namespace vorlane {

struct OutboundConnectionJdiConnectionResponse {
  static constexpr std::string_view kName = "connectionResponse", kText = "connection_response";
  ConnectionResponse responseData{};
  VORLANE_RECORD_FIELDS
};
struct OutboundConnectionJdiHeartbeatResponse {
  // Mirrors "heartbeat_request" on the inbound side; the two texts are separate constants, so a
  // change to one does not carry over.
  static constexpr std::string_view kName = "heartbeatResponse", kText = "heartbeat_response";
  HeartBeatResponse responseData{};
  VORLANE_RECORD_FIELDS
};

class OutboundConnectionJdi : public record::RecordUnion<OutboundConnectionJdi, OutboundConnectionJdiConnectionResponse,
                                                         OutboundConnectionJdiHeartbeatResponse> {
 public:
  static constexpr std::string_view kName = "OutboundConnectionJdi";
  static constexpr std::string_view kKey = "key";
  VORLANE_WRITTEN_RECORD_UNION(OutboundConnectionJdi)

  static OutboundConnectionJdi connectionResponse(ConnectionResponse responseData) {
    return OutboundConnectionJdiConnectionResponse{std::move(responseData)};
  }
  // The default argument lets a caller answer a heartbeat with a default payload; a connection
  // response has to be given one.
  static OutboundConnectionJdi heartbeatResponse(HeartBeatResponse responseData = {}) {
    return OutboundConnectionJdiHeartbeatResponse{std::move(responseData)};
  }
};

}  // namespace vorlane
