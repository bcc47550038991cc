#include "app/data_models/jobs/job.h"

#include "app/data_models/common/value_record_impl.h"
#include "gql/jobs/job.h"
#include "gql/jobs/render_job_type.h"
#include "gql/jobs/take_job_type.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(JobType)
VORLANE_DEFINE_VALUE_RECORD(Job)

JobType JobType::fromGql(const gql::GJob_job_type& jobType) {
  if (const auto* render = dynamic_cast<const gql::GRenderJobType*>(&jobType)) {
    return JobTypeRender{render->render_uid(), render->take_uid(), RenderPeek::fromGql(render->render_peek())};
  }
  if (const auto* take = dynamic_cast<const gql::GTakeJobType*>(&jobType)) {
    return JobTypeTake{take->take_uid(), TakePeek::fromGql(take->take_peek())};
  }
  return unknown();
}

Job Job::fromGql(const gql::GJob& job) { return Job{JobType::fromGql(job.job_type())}; }

}  // namespace vorlane
