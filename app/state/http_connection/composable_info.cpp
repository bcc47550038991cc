/*
 * Turns a composable's version state into the flat record that add-ons get. generateInfoResult()
 * fills it in one of three ways: a synced version reports its stored status and any error, a
 * version in a local step goes through busy(), and a state without a version gets the current time
 * and content version 0. The text of a synced version comes from statusText(), which asks
 * stageText() while the version is building.
 */
#include "app/state/http_connection/composable_info.h"

#include <string_view>

#include "app/utils/date_time_helpers.h"

namespace vorlane {

namespace composable_info {
namespace {

std::string stageText(const BuildingStage& stage) {
  return stage.map([](const BuildingStageQueuedForBuilding&) { return "Queued for Building"; },
                   [](const BuildingStageTesting&) { return "Testing Scene"; },
                   [](const BuildingStageBuilding&) { return "Building"; },
                   [](const BuildingStageQueuedForProxyGeneration&) { return "Queue for Proxy Generation"; },
                   [](const BuildingStageGeneratingProxy&) { return "Generating Proxy"; },
                   [](const BuildingStageQueuedForSplatGeneration&) { return "Queue for Splat Generation"; },
                   [](const BuildingStageGeneratingSplat&) { return "Generating Splat"; },
                   [](const BuildingStageUnknown&) { return "-"; });
}

// A building status shows its stage instead of a word of its own: one in BuildingStageTesting
// reads "Testing Scene".
std::string statusText(const ComposableVersionStatus& status) {
  // The lambdas all return std::string, as the building one does through stageText(); a bare
  // literal would make their return types differ.
  return status.map([](const DefaultComposableVersionStatus&) -> std::string { return "Default"; },
                    [](const DeletedComposableVersionStatus&) -> std::string { return "Deleted"; },
                    [](const BuildingComposableVersionStatus& s) { return stageText(s.stage); },
                    [](const CancelledComposableVersionStatus&) -> std::string { return "Cancelled"; },
                    [](const FailedComposableVersionStatus&) -> std::string { return "Failed"; },
                    [](const UnknownComposableVersionStatus&) -> std::string { return "Unknown"; });
}

// A version in the middle of a local step: its numbers, always updating, with the step's text.
ComposableInfoResult busy(const std::string& name, const ComposableVersion& data, std::string message) {
  // errorMessage stays empty even when data.status is a failed one, so an old failure is not
  // reported while a new step runs.
  return {.composableName = name,
          .backendContentVersion = data.contentVersion,
          .updatedAt = composableInfoTimeText(data.updatedAt),
          .updating = true,
          .updateMessage = std::move(message),
          .errorMessage = {}};
}

}  // namespace
}  // namespace composable_info

std::string composableInfoTimeText(Instant time) {
  // The remainder shows whether the time has anything below a millisecond: 1500000 leaves 0 and is
  // written with three digits, 1500250 leaves 250 and keeps its microseconds.
  return time.micros() % 1000 == 0 ? DateTimeHelpers::toIsoMillis(time) : time.toIso();
}

ComposableInfoResult generateInfoResult(const std::string& composableName, const ComposableVersionState& versionState,
                                        Instant now) {
  // Captures by reference, so it may be used only within this call.
  const auto withoutVersion = [&](std::string message, bool updating) {
    return ComposableInfoResult{.composableName = composableName,
                                .backendContentVersion = 0,
                                .updatedAt = composableInfoTimeText(now),
                                .updating = updating,
                                .updateMessage = std::move(message),
                                .errorMessage = {}};
  };
  // Only a synced or a deleted version can report updating as false; NotSynced reports true
  // although it has no version yet.
  return versionState.map(
      [&](const cv_state::Synced& s) {
        const auto* failed = s.data.status.as<FailedComposableVersionStatus>();
        std::optional<std::string> error;
        // The failure in the status goes first, and without a message its text ends in ": null".
        // The local failure is taken only when the status gave no error, so it never hides this
        // one.
        if (failed) error = failed->error.toString() + ": " + failed->message.value_or("null");
        // A failed local step (a save from Blender) must not read as a quiet success.
        if (!error && s.failure) error = s.failure->message();
        // A local failure changes only errorMessage: a version with the default status still reads
        // "Default" and is not updating.
        return ComposableInfoResult{.composableName = composableName,
                                    .backendContentVersion = s.data.contentVersion,
                                    .updatedAt = composableInfoTimeText(s.data.updatedAt),
                                    .updating = s.data.status.is<BuildingComposableVersionStatus>(),
                                    .updateMessage = composable_info::statusText(s.data.status),
                                    .errorMessage = std::move(error)};
      },
      [&](const cv_state::NotSynced&) { return withoutVersion("Not Synced", true); },
      [&](const cv_state::Building& s) { return composable_info::busy(composableName, s.data, "Building"); },
      [&](const cv_state::Retrying& s) { return composable_info::busy(composableName, s.data, "Retrying"); },
      [&](const cv_state::Cancelling& s) { return composable_info::busy(composableName, s.data, "Cancelling"); },
      [&](const cv_state::Extracting& s) { return composable_info::busy(composableName, s.data, "Extracting"); },
      [&](const cv_state::Updating& s) { return composable_info::busy(composableName, s.data, "Updating"); },
      [&](const cv_state::BuildingDelta& s) {
        // The one local step that brings its own text instead of a fixed word.
        return composable_info::busy(composableName, s.data, s.progressMessage);
      },
      // States of our holder that add-ons were never told of: the nearest of the above.
      [&](const cv_state::Deleting& s) { return composable_info::busy(composableName, s.data, "Deleting"); },
      [&](const cv_state::UpdatingDetails& s) { return composable_info::busy(composableName, s.data, "Updating"); },
      [&](const cv_state::Deleted&) { return withoutVersion("Deleted", false); });
}

}  // namespace vorlane
