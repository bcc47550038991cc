/*
 * Wraps a TakeFeedResponse as the event of the take family. The union has a single alternative,
 * yet it still gives the event its "key" beside "data", as in the other families.
 */
#pragma once

// Our answer about takes, chosen by the event's "key".

#include <string_view>
#include <utility>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/take_jdi/data_classes/take_feed_response.h"

namespace vorlane {

struct OutboundTakeJdiTakeFeedResponse {
  static constexpr std::string_view kName = "takeFeedResponse", kText = "take_feed_response";
  TakeFeedResponse responseData{};
  VORLANE_RECORD_FIELDS
};

class OutboundTakeJdi : public record::RecordUnion<OutboundTakeJdi, OutboundTakeJdiTakeFeedResponse> {
 public:
  static constexpr std::string_view kName = "OutboundTakeJdi";
  static constexpr std::string_view kKey = "key";
  VORLANE_WRITTEN_RECORD_UNION(OutboundTakeJdi)

  static OutboundTakeJdi takeFeedResponse(TakeFeedResponse responseData) {
    // A failed request uses this same alternative, with the error text inside the payload.
    return OutboundTakeJdiTakeFeedResponse{std::move(responseData)};
  }
};

}  // namespace vorlane
