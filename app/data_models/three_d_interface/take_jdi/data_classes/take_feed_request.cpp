#include "app/data_models/three_d_interface/take_jdi/data_classes/take_feed_request.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_VALUE_RECORD(TakeFeedRequest)

}  // namespace vorlane
