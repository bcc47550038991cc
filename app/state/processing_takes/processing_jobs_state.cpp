/*
 * Decides which jobs count as still running and totals them with the takes being created. The job
 * kind picks the status list that applies.
 */
#include "app/state/processing_takes/processing_jobs_state.h"

namespace vorlane {

bool jobInProgress(const Job& job) {
  if (const auto* take = job.jobType.as<JobTypeTake>()) {
    const TakeStatus& s = take->takePeek.status;
    // A take waiting to be deleted still counts as in progress.
    return s.is<ProcessingTakeStatus>() || s.is<QueuedForProcessingTakeStatus>() || s.is<PendingDeleteTakeStatus>();
  }
  if (const auto* render = job.jobType.as<JobTypeRender>()) {
    const RenderStatus& s = render->renderPeek.status;
    return s.is<QueuedRenderStatus>() || s.is<QueuedForRenderingRenderStatus>() ||
           s.is<QueuedForPackagingRenderStatus>() || s.is<QueuedForPreparationRenderStatus>() ||
           s.is<PackagingRenderStatus>() || s.is<RenderingRenderStatus>() || s.is<PreparingRenderStatus>() ||
           s.is<QueuedForVodPackagingRenderStatus>() || s.is<VodPackagingRenderStatus>() ||
           s.is<QueuedForStabilizingRenderStatus>() || s.is<StabilizingRenderStatus>() || s.is<BuildingRenderStatus>();
  }
  // Jobs of other kinds are not counted.
  return false;
}

std::int64_t ProcessingJobState::totalProcessingTakes() const {
  const auto* synced = syncedOrNull();
  if (!synced) return 0;
  // Example: 2 creating takes and 3 jobs, one of them finished, give 2 + 2 = 4.
  std::int64_t total = static_cast<std::int64_t>(synced->creatingTakes.size());
  for (const Job& job : synced->processingJobs) total += jobInProgress(job) ? 1 : 0;
  return total;
}

}  // namespace vorlane
