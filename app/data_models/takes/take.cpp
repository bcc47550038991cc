#include "app/data_models/takes/take.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_VALUE_RECORD(Take)

}  // namespace vorlane
