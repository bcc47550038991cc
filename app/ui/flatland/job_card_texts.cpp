/*
 * Holds the wording and the decisions behind the job cards as free functions over the data models,
 * with no Qt types and no stored state. One group maps a status, error, type or resolution to its
 * text; renderProgress() combines the frame count, the status and the failure text into what the
 * progress area shows. The last group compares two successive states and tells whether a job is
 * over or the set of jobs has changed. Those comparisons answer false until both states hold data,
 * so a first load does not count as a change.
 */
#include "app/ui/flatland/job_card_texts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorlane {

namespace {

std::string framesText(std::int64_t done, std::int64_t total) {
  return std::to_string(done) + "/" + std::to_string(total) + " Frames";
}

// Equal when each list's jobs all occur in the other, so order and repeats do not matter: {A, B}
// matches {B, A} and also {A, A, B}. One direction would not do, as {A} lies inside {A, B}. The
// cost grows with the product of the two lengths.
bool sameJobs(const std::vector<Job>& a, const std::vector<Job>& b) {
  auto inside = [](const std::vector<Job>& from, const std::vector<Job>& to) {
    return std::all_of(from.begin(), from.end(),
                       [&](const Job& j) { return std::find(to.begin(), to.end(), j) != to.end(); });
  };
  return inside(a, b) && inside(b, a);
}

}  // namespace

std::string takeFailureText(const TakeErrorType& error) {
  return error.map([](const TakeErrorTypeProcessingFailed&) { return "Failed to process take"; },
                   [](const TakeErrorTypeProcessingUploadFailed&) { return "Failed to upload take artifacts"; },
                   [](const TakeErrorTypeRenderCreationTakeError&) { return "Render failed to create"; },
                   [](const TakeErrorTypeStale&) { return "Take staleness occured"; },
                   [](const TakeErrorTypeTimeout&) { return "Take timeout occured"; },
                   [](const TakeErrorTypeUnknown&) { return "Unknown take failure"; });
}

std::string takeStatusLine(const Take& take) {
  // A placeholder is settled before its status is mapped: anything other than Deleted reads
  // "Creating...", so a placeholder being processed does not say "Processing...".
  if (take.takeType.is<PlaceholderTakeType>()) {
    return take.status.is<DeletedTakeStatus>() ? "Deleted" : "Creating...";
  }
  // The literals are wrapped in std::string so that these branches return the same type as
  // takeFailureText().
  return take.status.map([&](const DefaultTakeStatus&) { return take.formatString(); },
                         [](const QueuedForProcessingTakeStatus&) { return std::string("Queued for processing..."); },
                         [](const ProcessingTakeStatus&) { return std::string("Processing..."); },
                         [](const PendingDeleteTakeStatus&) { return std::string("Deleted"); },
                         [](const DeletedTakeStatus&) { return std::string("Deleted"); },
                         [](const FailedTakeStatus& f) { return takeFailureText(f.error); },
                         [](const UnknownTakeStatus&) { return std::string("Unknown Take Status"); });
}

// Several statuses share a word, so the text cannot be mapped back to a status. Queued reads
// "Creating", while "Queued" is kept for a render that waits for rendering; a waiting and a
// running packaging step look the same.
std::string renderStatusMessage(const RenderStatus& status) {
  return status.map(
      [](const DefaultRenderStatus&) { return "Completed"; }, [](const BuildingRenderStatus&) { return "Building"; },
      [](const QueuedRenderStatus&) { return "Creating"; },
      [](const QueuedForPreparationRenderStatus&) { return "Preparing"; },
      [](const PreparingRenderStatus&) { return "Preparing"; },
      [](const QueuedForRenderingRenderStatus&) { return "Queued"; },
      [](const RenderingRenderStatus&) { return "Rendering"; },
      [](const QueuedForPackagingRenderStatus&) { return "Packaging"; },
      [](const PackagingRenderStatus&) { return "Packaging"; },
      [](const QueuedForVodPackagingRenderStatus&) { return "Packaging"; },
      [](const VodPackagingRenderStatus&) { return "Packaging"; },
      [](const QueuedForStabilizingRenderStatus&) { return "Stabilizing"; },
      [](const StabilizingRenderStatus&) { return "Stabilizing"; },
      [](const DeletedRenderStatus&) { return "Deleted"; }, [](const CancelledRenderStatus&) { return "Cancelled"; },
      [](const FailedRenderStatus&) { return "Error"; }, [](const UnknownRenderStatus&) { return "-"; });
}

// Shown as the message of a failed render through renderProgress(); the status cell of the same
// card just says "Error".
std::string renderFailureText(const RenderErrorType& error) {
  return error.map(
      [](const RenderErrorTypeArtifactsMissing&) { return "An internal error occurred."; },
      [](const RenderErrorTypeBatchPackagingTimeout&) { return "A batch packaging timeout error occurred."; },
      [](const RenderErrorTypePackaging&) { return "A packaging error occurred."; },
      [](const RenderErrorTypeThumbnailPreparation&) { return "A preparation error occurred."; },
      [](const RenderErrorTypeRendering&) { return "A rendering error occurred."; },
      [](const RenderErrorTypeSceneBuild&) { return "A scene build error occurred."; },
      [](const RenderErrorTypeStabilizing&) { return "A stabilizing error occurred."; },
      [](const RenderErrorTypeStale&) { return "A stale error occurred."; },
      [](const RenderErrorTypeTimeout&) { return "A timeout error occurred."; },
      [](const RenderErrorTypeUnknown&) { return "Unknown"; });
}

std::string resolutionChipText(const RendererResolutionKey& key) {
  return key.map([](const RendererResolution720&) { return "720p"; },
                 [](const RendererResolution1080&) { return "1080p"; },
                 [](const RendererResolution2k&) { return "2K"; }, [](const RendererResolution4k&) { return "4K"; },
                 [](const RendererResolutionUnknown&) { return "-"; });
}

std::string renderTypeText(const RenderType& type) {
  return type.map([](const ThumbnailRenderType&) { return "Thumbnail"; },
                  [](const StillRenderType&) { return "Still"; }, [](const VideoRenderType&) { return "Video"; },
                  [](const TestRenderType&) { return "Test"; }, [](const UnknownRenderType&) { return "-"; });
}

std::string creditsText(double flowConsumed) {
  // llround has no usable result for NaN, infinity or values beyond 64 bits. The limit lies a
  // little below the largest 64-bit integer, about 9.22e18, so whatever passes can be rounded.
  if (!std::isfinite(flowConsumed) || std::fabs(flowConsumed) >= 9.0e18) return "-";
  // Rounds to the nearest whole number, halves away from zero: 2.5 gives "3" and 2.4 gives "2".
  return std::to_string(std::llround(flowConsumed));
}

std::int64_t renderFrameCount(const RenderType& type) {
  // Both ends count, so frames 10 to 19 make 10. A range whose end lies before its start gives
  // zero or less and is returned as it is; renderProgress() has to check for that.
  if (const auto* video = type.as<VideoRenderType>()) return video->frameEnd - video->frameStart + 1;
  return 1;
}

RenderProgress renderProgress(const Render& render) {
  using Kind = RenderProgress::Kind;
  const std::int64_t n = renderFrameCount(render.renderType);
  // An empty frame range has no frames to count: its texts say "-" instead of "0/0".
  const std::string allFrames = n > 0 ? framesText(n, n) : "-";
  // A bar without a value is one that runs with no known amount; ofRender() passes that on as -1.
  auto bar = [](std::optional<double> value, std::string left, std::string right) {
    return RenderProgress{Kind::bar, value, std::move(left), std::move(right), {}};
  };
  const RenderStatus& s = render.status;
  if (s.is<DefaultRenderStatus>()) return bar(1.0, allFrames, "100%");
  // An explicit 0.0 gives a bar that stands still and empty, unlike the missing value of the
  // waiting statuses below.
  if (s.is<DeletedRenderStatus>() || s.is<CancelledRenderStatus>()) return bar(0.0, "-", "-");
  if (s.is<QueuedRenderStatus>() || s.is<QueuedForRenderingRenderStatus>()) return bar(std::nullopt, "-", "-");
  if (s.is<QueuedForPreparationRenderStatus>() || s.is<PreparingRenderStatus>() || s.is<BuildingRenderStatus>()) {
    return bar(std::nullopt, "-", "0%");
  }
  if (const auto* rendering = s.as<RenderingRenderStatus>()) {
    if (render.renderType.is<VideoRenderType>()) {
      // Must come before the division, which would otherwise use a zero or negative count.
      if (n <= 0) return bar(std::nullopt, "-", "-");
      // Converted to double before dividing, as integer division would give 0 until the last
      // frame. The clamp covers a reported count outside the range.
      const double fraction =
          std::clamp(static_cast<double>(rendering->renderedFrames) / static_cast<double>(n), 0.0, 1.0);
      // For 45 of 120 frames the fraction is 0.375, shown as "45/120 Frames" and "38%". The count
      // on the left is not clamped: 130 of 120 gives a full bar and "100%" beside "130/120
      // Frames". Rounding also lets 399 of 400 read "100%".
      return bar(fraction, framesText(rendering->renderedFrames, n),
                 std::to_string(std::llround(fraction * 100.0)) + "%");
    }
    // A still has no partial frame count to show, so the texts are fixed and the bar runs without
    // an amount.
    if (render.renderType.is<StillRenderType>()) return bar(std::nullopt, "0/1 Frames", "0%");
    return {};
  }
  if (s.is<QueuedForPackagingRenderStatus>() || s.is<PackagingRenderStatus>() ||
      s.is<QueuedForVodPackagingRenderStatus>() || s.is<VodPackagingRenderStatus>() ||
      s.is<QueuedForStabilizingRenderStatus>()) {
    // The frames are done at this stage, so the texts show the full count, but the bar has no
    // value because the progress of the step itself is not known.
    return bar(std::nullopt, allFrames, "100%");
  }
  // The texts are empty here rather than dashes, so nothing stands beside the running bar.
  if (s.is<StabilizingRenderStatus>()) return bar(std::nullopt, "", "");
  if (const auto* failed = s.as<FailedRenderStatus>())
    return RenderProgress{Kind::message, std::nullopt, {}, {}, renderFailureText(failed->error)};
  return {};
}

bool takeJobOver(const TakeState& previous, const TakeState& next) {
  const Take* p = previous.dataOrNull();
  const Take* n = next.dataOrNull();
  if (!p || !n) return false;
  // Completion counts as a transition: Processing to Default is over, Default to Default is not.
  // Deleted and PendingDelete count whatever came before, so the answer can be true for more than
  // one update in a row. A failed take is not over and its card stays.
  return (!p->status.is<DefaultTakeStatus>() && n->status.is<DefaultTakeStatus>()) ||
         n->status.is<DeletedTakeStatus>() || n->status.is<PendingDeleteTakeStatus>();
}

bool renderJobOver(const RenderState& previous, const RenderState& next) {
  const Render* p = previous.dataOrNull();
  const Render* n = next.dataOrNull();
  if (!p || !n) return false;
  // The same rule as for takes, with Deleted as the one status that counts without a transition.
  // Failed and cancelled renders do not end the job here, so their cards stay in the panel.
  return (!p->status.is<DefaultRenderStatus>() && n->status.is<DefaultRenderStatus>()) ||
         n->status.is<DeletedRenderStatus>();
}

bool jobSetsDiffer(const ProcessingJobState& previous, const ProcessingJobState& next) {
  const auto* p = previous.syncedOrNull();
  const auto* n = next.syncedOrNull();
  // Moving into or out of the synced state is not reported as a difference; two synced states are
  // needed to compare.
  if (!p || !n) return false;
  return !sameJobs(p->processingJobs, n->processingJobs);
}

}  // namespace vorlane
