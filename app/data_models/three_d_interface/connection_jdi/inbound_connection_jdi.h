/*
 * Models the connection events of an add-on as a union of two structs, each pairing its
 * discriminator text with a payload. The static factories take a payload by value and move it into
 * the matching struct, which then becomes the union.
 */
#pragma once

// What an add-on sends about its connection, chosen by the event's "key".

#include <string_view>
#include <utility>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/connection_jdi/data_classes/connection_request.h"
#include "app/data_models/three_d_interface/connection_jdi/data_classes/heart_beat_request.h"

namespace vorlane {

struct InboundConnectionJdiConnectionRequest {
  // kText is the text on the wire, so an event looks like {"key": "connection_request", "data":
  // {...}}; changing it breaks add-ons that send it.
  static constexpr std::string_view kName = "connectionRequest", kText = "connection_request";
  ConnectionRequest requestData{};
  VORLANE_RECORD_FIELDS
};
struct InboundConnectionJdiHeartbeatRequest {
  static constexpr std::string_view kName = "heartbeatRequest", kText = "heartbeat_request";
  HeartBeatRequest requestData{};
  VORLANE_RECORD_FIELDS
};

class InboundConnectionJdi : public record::RecordUnion<InboundConnectionJdi, InboundConnectionJdiConnectionRequest,
                                                        InboundConnectionJdiHeartbeatRequest> {
 public:
  static constexpr std::string_view kName = "InboundConnectionJdi";
  static constexpr std::string_view kKey = "key";
  static constexpr bool kClosed = true;
  VORLANE_RECORD_UNION(InboundConnectionJdi)

  static InboundConnectionJdi connectionRequest(ConnectionRequest requestData) {
    // The struct converts implicitly to the union on return, so its type alone decides the event's
    // "key".
    return InboundConnectionJdiConnectionRequest{std::move(requestData)};
  }
  static InboundConnectionJdi heartbeatRequest(HeartBeatRequest requestData) {
    return InboundConnectionJdiHeartbeatRequest{std::move(requestData)};
  }
};

}  // namespace vorlane
