/*
 * Ties the heartbeat answer to its one JSON key, message, which has a fixed default text.
 */
#include "app/data_models/three_d_interface/connection_jdi/data_classes/heart_beat_response.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto HeartBeatResponse::fields() { return std::tuple{record::field("message", &HeartBeatResponse::message)}; }
VORLANE_DEFINE_WRITTEN_RECORD(HeartBeatResponse)

}  // namespace vorlane
