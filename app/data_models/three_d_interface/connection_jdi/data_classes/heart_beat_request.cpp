/*
 * Ties the heartbeat request to its one JSON key, connection_id, which names the connection to
 * keep.
 */
#include "app/data_models/three_d_interface/connection_jdi/data_classes/heart_beat_request.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto HeartBeatRequest::fields() {
  return std::tuple{record::field("connection_id", &HeartBeatRequest::connectionId)};
}
VORLANE_DEFINE_VALUE_RECORD(HeartBeatRequest)

}  // namespace vorlane
