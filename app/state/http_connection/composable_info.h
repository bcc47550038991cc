#pragma once

// What add-ons are told about a scene's version: in the answer to an information request and in
// every notice of a version change.

#include <string>

#include "app/data_models/three_d_interface/composable_jdi/data_classes/composable_info_result.h"
#include "app/state/composables/composable_version_state.h"
#include "app/utils/instant.h"

namespace vorlane {

// The result for a scene named `composableName` whose version is in `versionState`; `now` stands
// for the time of states that carry no version.
ComposableInfoResult generateInfoResult(const std::string& composableName, const ComposableVersionState& versionState,
                                        Instant now);

// "2026-03-01T10:00:00.000Z" in UTC, with three more digits when the time has microseconds.
std::string composableInfoTimeText(Instant time);

}  // namespace vorlane
