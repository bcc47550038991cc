/*
 * Ties the payload of each outbound event to the key "data". The fields() bodies stand above the
 * union's macro line because their deduced return types are unknown until the compiler has seen
 * them.
 */
#include "app/data_models/three_d_interface/composable_jdi/outbound_composable_jdi.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

constexpr auto OutboundComposableJdiSaveResponse::fields() {
  // As with the inbound events, "data" does not follow from the member's name, so "responseData"
  // is given too.
  return std::tuple{record::field("data", &OutboundComposableJdiSaveResponse::responseData, "responseData")};
}

constexpr auto OutboundComposableJdiInfoResponse::fields() {
  return std::tuple{record::field("data", &OutboundComposableJdiInfoResponse::responseData, "responseData")};
}

constexpr auto OutboundComposableJdiVersionUpdatedNotifier::fields() {
  return std::tuple{record::field("data", &OutboundComposableJdiVersionUpdatedNotifier::responseData, "responseData")};
}
VORLANE_DEFINE_WRITTEN_RECORD_UNION(OutboundComposableJdi)

}  // namespace vorlane
