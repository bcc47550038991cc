/*
 * Maps the take list, the download flag and the optional error text to their JSON keys, using the
 * macro for records that are written.
 */
#include "app/data_models/three_d_interface/take_jdi/data_classes/take_feed_response.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto TakeFeedResponse::fields() {
  return std::tuple{record::field("takes", &TakeFeedResponse::takes),
                    record::field("downloading", &TakeFeedResponse::downloading),
                    record::field("error_message", &TakeFeedResponse::errorMessage)};
}
VORLANE_DEFINE_WRITTEN_RECORD(TakeFeedResponse)

}  // namespace vorlane
