/*
 * Wraps each request from an add-on in an alternative of one union, so a single type covers the
 * events of this channel. The text under "key" picks the alternative, and the request itself sits
 * under "data". The factories build the same alternatives in code.
 */
#pragma once

// What an add-on asks about its scene, chosen by the event's "key".

#include <string_view>
#include <utility>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_info_request.h"
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_save_request.h"

namespace vorlane {

struct InboundComposableJdiSaveRequest {
  // An event with this text looks like {"key": "composable_save_request", "data":
  // {"composable_uid": "...", "blend_file_path": "..."}}.
  static constexpr std::string_view kName = "composableSaveRequest", kText = "composable_save_request";
  ComposableSaveRequest requestData{};
  VORLANE_RECORD_FIELDS
};
struct InboundComposableJdiInfoRequest {
  static constexpr std::string_view kName = "composableInfoRequest", kText = "composable_info_request";
  ComposableInfoRequest requestData{};
  VORLANE_RECORD_FIELDS
};

class InboundComposableJdi : public record::RecordUnion<InboundComposableJdi, InboundComposableJdiSaveRequest,
                                                        InboundComposableJdiInfoRequest> {
 public:
  static constexpr std::string_view kName = "InboundComposableJdi";
  static constexpr std::string_view kKey = "key";
  static constexpr bool kClosed = true;
  VORLANE_RECORD_UNION(InboundComposableJdi)

  static InboundComposableJdi composableSaveRequest(ComposableSaveRequest requestData) {
    // The braces fill members by position, so requestData must stay the first data member. The
    // argument is taken by value and moved on, which spares a second copy of its strings.
    return InboundComposableJdiSaveRequest{std::move(requestData)};
  }
  static InboundComposableJdi composableInfoRequest(ComposableInfoRequest requestData) {
    return InboundComposableJdiInfoRequest{std::move(requestData)};
  }
};

}  // namespace vorlane
