/*
 * Models the state of a render as one alternative out of a closed set, where most alternatives are
 * bare tags and only the rendering and failed ones carry data. A failure holds a second, nested
 * union for its cause, which travels as a single text instead of a keyed record. API objects are
 * turned into a status by fromGql, which finds the concrete class and calls the matching factory.
 * The field lists of the two data-carrying states are defined in renders.cpp, so a change to their
 * members has to be made in both places.
 */
#pragma once

// The processing state of a cloud render, chosen by "status_type", and the kind of a failure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"

namespace vorlane {

namespace gql {
// Used only by reference in fromGql, so the API header is not needed here.
class GRenderPeek_status;
}

// In these error structs kName is the variant text and kText the text the service uses, here
// "timeout" and "TimeoutRenderError".
struct RenderErrorTypeTimeout {
  static constexpr std::string_view kName = "timeout", kText = "TimeoutRenderError";
};
struct RenderErrorTypeStale {
  static constexpr std::string_view kName = "stale", kText = "StaleRenderError";
};
// Only the struct name mentions a thumbnail; the texts and the factory say just "preparation".
struct RenderErrorTypeThumbnailPreparation {
  static constexpr std::string_view kName = "preparation", kText = "PreparationRenderError";
};
struct RenderErrorTypePackaging {
  static constexpr std::string_view kName = "packaging", kText = "PackagingRenderError";
};
struct RenderErrorTypeRendering {
  static constexpr std::string_view kName = "rendering", kText = "RenderingRenderError";
};
struct RenderErrorTypeArtifactsMissing {
  static constexpr std::string_view kName = "artifactsMissing", kText = "ArtifactsMissingRenderError";
};
struct RenderErrorTypeStabilizing {
  static constexpr std::string_view kName = "stabilizing", kText = "StabilizingRenderError";
};
// A cause of its own beside RenderErrorTypeTimeout: code that handles timeouts has to test for
// both.
struct RenderErrorTypeBatchPackagingTimeout {
  static constexpr std::string_view kName = "batchPackagingTimeout", kText = "BatchPackagingTimeoutRenderError";
};
struct RenderErrorTypeSceneBuild {
  static constexpr std::string_view kName = "sceneBuild", kText = "SceneBuildRenderError";
};
// Has a full wire text of its own, unlike UnknownRenderStatus, whose text is the bare "unknown".
struct RenderErrorTypeUnknown {
  static constexpr std::string_view kName = "unknown", kText = "UnknownRendererRenderError";
};

// Carried as one text; "UnknownRendererRenderError" and every unrecognised text are unknown.
class RenderErrorType : public record::TextUnion<RenderErrorType, RenderErrorTypeTimeout, RenderErrorTypeStale,
                                                 RenderErrorTypeThumbnailPreparation, RenderErrorTypePackaging,
                                                 RenderErrorTypeRendering, RenderErrorTypeArtifactsMissing,
                                                 RenderErrorTypeStabilizing, RenderErrorTypeBatchPackagingTimeout,
                                                 RenderErrorTypeSceneBuild, RenderErrorTypeUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "RenderErrorType";

  // The factories build the union from a tag struct by implicit conversion, using the constructors
  // inherited from TextUnion.
  static RenderErrorType timeout() { return RenderErrorTypeTimeout{}; }
  static RenderErrorType stale() { return RenderErrorTypeStale{}; }
  static RenderErrorType preparation() { return RenderErrorTypeThumbnailPreparation{}; }
  static RenderErrorType packaging() { return RenderErrorTypePackaging{}; }
  static RenderErrorType rendering() { return RenderErrorTypeRendering{}; }
  static RenderErrorType artifactsMissing() { return RenderErrorTypeArtifactsMissing{}; }
  static RenderErrorType stabilizing() { return RenderErrorTypeStabilizing{}; }
  static RenderErrorType batchPackagingTimeout() { return RenderErrorTypeBatchPackagingTimeout{}; }
  static RenderErrorType sceneBuild() { return RenderErrorTypeSceneBuild{}; }
  static RenderErrorType unknown() { return RenderErrorTypeUnknown{}; }

  // Does not fail on a new cause: an unrecognised text becomes unknown, so a failed render can
  // still be read.
  static RenderErrorType renderErrorTypeFromString(std::string_view text) { return fromJsonString(text); }
  // Returns a view, where the ToString functions of renderer_settings.h return an owned string.
  static std::string_view renderErrorTypeToString(const RenderErrorType& t) { return t.toJsonString(); }
};

// "default" is a C++ keyword and could not name the factory, hence the longer variant text; the
// wire text is unaffected.
struct DefaultRenderStatus {
  static constexpr std::string_view kName = "defaultStatus", kText = "DefaultRenderStatus";
};
struct DeletedRenderStatus {
  static constexpr std::string_view kName = "deleted", kText = "DeletedRenderStatus";
};
struct QueuedRenderStatus {
  static constexpr std::string_view kName = "queued", kText = "QueuedRenderStatus";
};
// The queuedFor states each name the step being waited for and are separate from plain queued. A
// check for "waiting" that tests only queued misses them.
struct QueuedForRenderingRenderStatus {
  static constexpr std::string_view kName = "queuedForRendering", kText = "QueuedForRenderingRenderStatus";
};
struct QueuedForPackagingRenderStatus {
  static constexpr std::string_view kName = "queuedForPackaging", kText = "QueuedForPackagingRenderStatus";
};
struct QueuedForPreparationRenderStatus {
  static constexpr std::string_view kName = "queuedForPreparation", kText = "QueuedForPreparationRenderStatus";
};
// Shares the variant text "packaging" with RenderErrorTypePackaging. They belong to different
// unions and their wire texts differ, so they can't be mixed up when read.
struct PackagingRenderStatus {
  static constexpr std::string_view kName = "packaging", kText = "PackagingRenderStatus";
};
struct CancelledRenderStatus {
  static constexpr std::string_view kName = "cancelled", kText = "CancelledRenderStatus";
};
struct RenderingRenderStatus {
  static constexpr std::string_view kName = "rendering", kText = "RenderingRenderStatus";
  // Both counts start at 0 and neither is checked against the other. Test totalFrames for 0 before
  // dividing to get a progress share.
  std::int64_t renderedFrames = 0;
  std::int64_t totalFrames = 0;

  // Declares fields(), whose body is in renders.cpp. Its return type is deduced, so it can be used
  // only after that definition.
  VORLANE_RECORD_FIELDS
};
struct PreparingRenderStatus {
  static constexpr std::string_view kName = "preparing", kText = "PreparingRenderStatus";
};
// The wire text has "VOD" in capitals although the identifiers use "Vod"; the same holds for
// VodPackagingRenderStatus.
struct QueuedForVodPackagingRenderStatus {
  static constexpr std::string_view kName = "queuedForVodPackaging", kText = "QueuedForVODPackagingRenderStatus";
};
struct VodPackagingRenderStatus {
  static constexpr std::string_view kName = "vodPackaging", kText = "VODPackagingRenderStatus";
};
struct QueuedForStabilizingRenderStatus {
  static constexpr std::string_view kName = "queuedForStabilizing", kText = "QueuedForStabilizingRenderStatus";
};
struct StabilizingRenderStatus {
  static constexpr std::string_view kName = "stabilizing", kText = "StabilizingRenderStatus";
};
struct BuildingRenderStatus {
  static constexpr std::string_view kName = "building", kText = "BuildingRenderStatus";
};
struct FailedRenderStatus {
  static constexpr std::string_view kName = "failedStatus", kText = "FailedRenderStatus";
  // The order of these members matters: failedStatus() fills them by position, and stackTrace and
  // message have the same type, so swapping them would still compile and silently exchange the
  // texts.
  RenderErrorType error{};
  // Optional, so a missing trace stays distinct from an empty one; the same goes for message.
  std::optional<std::string> stackTrace{};
  std::optional<std::string> message{};

  VORLANE_RECORD_FIELDS
};
struct UnknownRenderStatus {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

// A new status needs its struct, a place in this list, a factory and a branch in fromGql. Without
// the branch, API objects of that kind end up as unknown.
class RenderStatus
    : public record::RecordUnion<RenderStatus, DefaultRenderStatus, DeletedRenderStatus, QueuedRenderStatus,
                                 QueuedForRenderingRenderStatus, QueuedForPackagingRenderStatus,
                                 QueuedForPreparationRenderStatus, PackagingRenderStatus, CancelledRenderStatus,
                                 RenderingRenderStatus, PreparingRenderStatus, QueuedForVodPackagingRenderStatus,
                                 VodPackagingRenderStatus, QueuedForStabilizingRenderStatus, StabilizingRenderStatus,
                                 BuildingRenderStatus, FailedRenderStatus, UnknownRenderStatus> {
 public:
  static constexpr std::string_view kName = "RenderStatus";
  static constexpr std::string_view kKey = "status_type";
  // The counterpart, VORLANE_DEFINE_RECORD_UNION, stands in renders.cpp after the field lists it
  // depends on.
  VORLANE_RECORD_UNION(RenderStatus)

  static RenderStatus defaultStatus() { return DefaultRenderStatus{}; }
  static RenderStatus deleted() { return DeletedRenderStatus{}; }
  static RenderStatus queued() { return QueuedRenderStatus{}; }
  static RenderStatus queuedForRendering() { return QueuedForRenderingRenderStatus{}; }
  static RenderStatus queuedForPackaging() { return QueuedForPackagingRenderStatus{}; }
  static RenderStatus queuedForPreparation() { return QueuedForPreparationRenderStatus{}; }
  static RenderStatus packaging() { return PackagingRenderStatus{}; }
  static RenderStatus cancelled() { return CancelledRenderStatus{}; }
  // Rendered frames come first: rendering(30, 120) means 30 of 120 frames are done. Both are plain
  // integers, so the compiler does not notice a swap.
  static RenderStatus rendering(std::int64_t renderedFrames, std::int64_t totalFrames) {
    return RenderingRenderStatus{renderedFrames, totalFrames};
  }
  static RenderStatus preparing() { return PreparingRenderStatus{}; }
  static RenderStatus queuedForVodPackaging() { return QueuedForVodPackagingRenderStatus{}; }
  static RenderStatus vodPackaging() { return VodPackagingRenderStatus{}; }
  static RenderStatus queuedForStabilizing() { return QueuedForStabilizingRenderStatus{}; }
  static RenderStatus stabilizing() { return StabilizingRenderStatus{}; }
  static RenderStatus building() { return BuildingRenderStatus{}; }
  static RenderStatus failedStatus(RenderErrorType error, std::optional<std::string> stackTrace,
                                   std::optional<std::string> message) {
    // The two texts are taken by value and moved in, which spares a second copy of a possibly long
    // stack trace.
    return FailedRenderStatus{error, std::move(stackTrace), std::move(message)};
  }
  static RenderStatus unknown() { return UnknownRenderStatus{}; }

  // By the status kind the API record is; a kind the API records do not know gives unknown.
  static RenderStatus fromGql(const gql::GRenderPeek_status& status);
};

}  // namespace vorlane
