#include "app/state/processing_takes/processing_jobs_state.h"

#include "app/utils/text_form.h"

namespace vorlane {

bool jobInProgress(const Job& job) {
  if (const auto* take = job.jobType.as<JobTypeTake>()) {
    const TakeStatus& s = take->takePeek.status;
    return s.is<ProcessingTakeStatus>() || s.is<QueuedForProcessingTakeStatus>() || s.is<PendingDeleteTakeStatus>();
  }
  if (const auto* render = job.jobType.as<JobTypeRender>()) {
    const RenderStatus& s = render->renderPeek.status;
    return s.is<QueuedRenderStatus>() || s.is<QueuedForRenderingRenderStatus>() || s.is<QueuedForPackagingRenderStatus>() ||
           s.is<QueuedForPreparationRenderStatus>() || s.is<PackagingRenderStatus>() || s.is<RenderingRenderStatus>() ||
           s.is<PreparingRenderStatus>() || s.is<QueuedForVodPackagingRenderStatus>() || s.is<VodPackagingRenderStatus>() ||
           s.is<QueuedForStabilizingRenderStatus>() || s.is<StabilizingRenderStatus>() || s.is<BuildingRenderStatus>();
  }
  return false;
}

std::int64_t ProcessingJobState::totalProcessingTakes() const {
  const auto* synced = syncedOrNull();
  if (!synced) return 0;
  std::int64_t total = static_cast<std::int64_t>(synced->creatingTakes.size());
  for (const Job& job : synced->processingJobs) total += jobInProgress(job) ? 1 : 0;
  return total;
}

std::string ProcessingJobState::toString() const {
  return match(
      [](const processing_job_state::Unitialized& s) {
        return text::TextForm("ProcessingJobState.unitialized").field("error", s.error).str();
      },
      [](const processing_job_state::Synced& s) {
        const std::vector<CreatingTake> creating(s.creatingTakes.begin(), s.creatingTakes.end());
        std::string set = text::of(creating);
        set = "{" + set.substr(1, set.size() - 2) + "}";
        return text::TextForm("ProcessingJobState.synced")
            .field("latestTimestamp", s.latestTimestamp)
            .field("processingJobs", s.processingJobs)
            .field("creatingTakes", set)
            .field("latestBalance", s.latestBalance)
            .str();
      });
}

}  // namespace vorlane
