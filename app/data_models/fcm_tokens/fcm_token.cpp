/*
 * Ties each FCMToken member to its key; fields() precedes the macro because its deduced return
 * type needs the body first.
 */
#include "app/data_models/fcm_tokens/fcm_token.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto FCMToken::fields() {
  return std::tuple{record::field("token", &FCMToken::token), record::field("created_at", &FCMToken::createdAt),
                    record::field("updated_at", &FCMToken::updatedAt)};
}
VORLANE_DEFINE_VALUE_RECORD(FCMToken)

}  // namespace vorlane
