#include "app/data_models/three_d_interface/connection_jdi/data_classes/connection_response.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_WRITTEN_RECORD(ConnectionResponse)

}  // namespace vorlane
