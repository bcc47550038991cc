#include "app/data_models/fcm_tokens/fcm_token.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_VALUE_RECORD(FCMToken)

}  // namespace vorlane
