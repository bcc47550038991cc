/*
 * Binds the take answer's payload to the JSON key "data" and defines its union for writing.
 */
#include "app/data_models/three_d_interface/take_jdi/outbound_take_jdi.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto OutboundTakeJdiTakeFeedResponse::fields() {
  return std::tuple{record::field("data", &OutboundTakeJdiTakeFeedResponse::responseData, "responseData")};
}
VORLANE_DEFINE_WRITTEN_RECORD_UNION(OutboundTakeJdi)

}  // namespace vorlane
