/*
 * Both take events carry a TakeFeedRequest under "data", so only the event's "key" tells a real
 * request from a probe.
 */
#include "app/data_models/three_d_interface/take_jdi/inbound_take_jdi.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto InboundTakeJdiTakeFeedRequest::fields() {
  return std::tuple{record::field("data", &InboundTakeJdiTakeFeedRequest::requestData, "requestData")};
}

constexpr auto InboundTakeJdiDummyRequest::fields() {
  return std::tuple{record::field("data", &InboundTakeJdiDummyRequest::requestData, "requestData")};
}
VORLANE_DEFINE_RECORD_UNION(InboundTakeJdi)

}  // namespace vorlane
