/*
 * Maps the three strings of a take feed request to their JSON keys. Members can be renamed freely,
 * but the quoted keys are what add-ons send.
 */
#include "app/data_models/three_d_interface/take_jdi/data_classes/take_feed_request.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto TakeFeedRequest::fields() {
  return std::tuple{record::field("composable_uid", &TakeFeedRequest::composableUid),
                    record::field("composable_version_uid", &TakeFeedRequest::composableVersionUid),
                    record::field("blend_file_path", &TakeFeedRequest::blendFilePath)};
}
VORLANE_DEFINE_VALUE_RECORD(TakeFeedRequest)

}  // namespace vorlane
