/*
 * Wraps the two answers and the update notice in one union, so a sender deals with a single type.
 * The text under "key" tells the add-on which payload to expect under "data". The save and
 * information answers pair with the inbound requests, while the notice has no request of its own.
 */
#pragma once

// Our answers and notices about a scene, chosen by the event's "key".

#include <string_view>
#include <utility>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_info_response.h"
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_save_response.h"
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_version_updated_notifier.h"

namespace vorlane {

struct OutboundComposableJdiSaveResponse {
  static constexpr std::string_view kName = "composableSaveResponse", kText = "composable_save_response";
  ComposableSaveResponse responseData{};
  VORLANE_RECORD_FIELDS
};
struct OutboundComposableJdiInfoResponse {
  // Differs from the inbound text only in its ending: composable_info_request is answered by
  // composable_info_response.
  static constexpr std::string_view kName = "composableInfoResponse", kText = "composable_info_response";
  ComposableInfoResponse responseData{};
  VORLANE_RECORD_FIELDS
};
struct OutboundComposableJdiVersionUpdatedNotifier {
  static constexpr std::string_view kName = "composableVersionUpdatedNotifier",
                                    kText = "composable_version_updated_notifier";
  // Named responseData like its siblings although the notice answers no request; in JSON it is
  // "data" in all three cases.
  ComposableVersionUpdatedNotifier responseData{};
  VORLANE_RECORD_FIELDS
};

// A further message needs its own alternative here, an entry in this type list, a fields()
// definition in the source file and a factory.
class OutboundComposableJdi
    : public record::RecordUnion<OutboundComposableJdi, OutboundComposableJdiSaveResponse,
                                 OutboundComposableJdiInfoResponse, OutboundComposableJdiVersionUpdatedNotifier> {
 public:
  static constexpr std::string_view kName = "OutboundComposableJdi";
  static constexpr std::string_view kKey = "key";
  VORLANE_WRITTEN_RECORD_UNION(OutboundComposableJdi)

  static OutboundComposableJdi composableSaveResponse(ComposableSaveResponse responseData) {
    // Moves the payload into the alternative, which then converts to the union on return; the
    // positional braces rely on responseData being the first data member.
    return OutboundComposableJdiSaveResponse{std::move(responseData)};
  }
  static OutboundComposableJdi composableInfoResponse(ComposableInfoResponse responseData) {
    return OutboundComposableJdiInfoResponse{std::move(responseData)};
  }
  static OutboundComposableJdi composableVersionUpdatedNotifier(ComposableVersionUpdatedNotifier responseData) {
    return OutboundComposableJdiVersionUpdatedNotifier{std::move(responseData)};
  }
};

}  // namespace vorlane
