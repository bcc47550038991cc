#include "app/data_models/three_d_interface/connection_jdi/data_classes/heart_beat_request.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_VALUE_RECORD(HeartBeatRequest)

}  // namespace vorlane
