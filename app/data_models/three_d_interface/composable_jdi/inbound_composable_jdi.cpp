/*
 * Ties the payload of each inbound event to the key "data" and supplies the union's out-of-line
 * part.
 */
#include "app/data_models/three_d_interface/composable_jdi/inbound_composable_jdi.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto InboundComposableJdiSaveRequest::fields() {
  // Elsewhere a key is the snake_case form of its member's name; "data" is not, so the member's
  // name is passed as well.
  return std::tuple{record::field("data", &InboundComposableJdiSaveRequest::requestData, "requestData")};
}

constexpr auto InboundComposableJdiInfoRequest::fields() {
  return std::tuple{record::field("data", &InboundComposableJdiInfoRequest::requestData, "requestData")};
}
VORLANE_DEFINE_RECORD_UNION(InboundComposableJdi)

}  // namespace vorlane
