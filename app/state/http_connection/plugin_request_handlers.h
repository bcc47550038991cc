#pragma once

// The answers to the add-ons' requests about a composable: its version information and the save
// of the scene open in Blender as its next version.

#include <QCoro/QCoroTask>

#include "app/data_models/takes/take.h"
#include "app/data_models/three_d_interface/blender_helpers_jdi/data_classes/jdi_value_unions.h"
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_info_request.h"
#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_save_request.h"
#include "app/data_models/three_d_interface/take_jdi/data_classes/take_feed_request.h"
#include "app/state/http_connection/http_response.h"

namespace vorlane {

class PluginController;

// The fixed text of a save that was not taken on; the reason is only logged.
inline constexpr char kPluginSaveFailedText[] = "An error occured while saving the scene";

// Always a JSON answer: the downloaded finished takes of the scene by sequence number, or none
// and the stage that failed.
QCoro::Task<HTTPResponse> handleTakeFeedRequest(PluginController& endpoint, TakeFeedRequest request);
JdiHumanOcclusionType getJdiHumanOcclusionType(const TakeType& takeType);

// Always a JSON answer: the info result, or the failure's text alone.
QCoro::Task<HTTPResponse> handleComposableInfoRequest(PluginController& endpoint, ComposableInfoRequest request);
// Answers once the save is started, without waiting for it; `success` false when it is refused.
QCoro::Task<HTTPResponse> handleComposableSaveRequest(PluginController& endpoint, ComposableSaveRequest request);

}  // namespace vorlane
