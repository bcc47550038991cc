#pragma once

// What an add-on asks about takes, chosen by the event's "key".

#include <string_view>
#include <utility>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/take_jdi/data_classes/take_feed_request.h"

namespace vorlane {

struct InboundTakeJdiTakeFeedRequest {
  static constexpr std::string_view kName = "takeFeedRequest", kText = "take_feed_request";
  TakeFeedRequest requestData{};
  VORLANE_RECORD_FIELDS
};
// A complete request that add-ons send to probe the endpoint; it is read but not answered.
struct InboundTakeJdiDummyRequest {
  static constexpr std::string_view kName = "dummyRequest", kText = "dummy_request";
  TakeFeedRequest requestData{};
  VORLANE_RECORD_FIELDS
};

class InboundTakeJdi
    : public record::RecordUnion<InboundTakeJdi, InboundTakeJdiTakeFeedRequest, InboundTakeJdiDummyRequest> {
 public:
  static constexpr std::string_view kName = "InboundTakeJdi";
  static constexpr std::string_view kKey = "key";
  static constexpr bool kClosed = true;
  VORLANE_RECORD_UNION(InboundTakeJdi)

  static InboundTakeJdi takeFeedRequest(TakeFeedRequest requestData) {
    return InboundTakeJdiTakeFeedRequest{std::move(requestData)};
  }
  static InboundTakeJdi dummyRequest(TakeFeedRequest requestData) {
    return InboundTakeJdiDummyRequest{std::move(requestData)};
  }
};

}  // namespace vorlane
