/*
 * Lists the fields of a job and its kinds, and builds them from the API's objects. Job::fromGql
 * hands the nested job type to JobType::fromGql, which tests the object's dynamic type and
 * converts the peek through the matching fromGql.
 */
#include "app/data_models/jobs/job.h"

#include "app/data_models/common/value_record_impl.h"
#include "gql/jobs/job.h"
#include "gql/jobs/render_job_type.h"
#include "gql/jobs/take_job_type.h"

namespace vorlane {

constexpr auto JobTypeRender::fields() {
  return std::tuple{record::field("render_uid", &JobTypeRender::renderUid),
                    record::field("take_uid", &JobTypeRender::takeUid),
                    record::field("render_peek", &JobTypeRender::renderPeek)};
}

constexpr auto JobTypeTake::fields() {
  return std::tuple{record::field("take_uid", &JobTypeTake::takeUid),
                    record::field("take_peek", &JobTypeTake::takePeek)};
}
VORLANE_DEFINE_RECORD_UNION(JobType)

constexpr auto Job::fields() { return std::tuple{record::field("job_type", &Job::jobType)}; }
VORLANE_DEFINE_VALUE_RECORD(Job)

JobType JobType::fromGql(const gql::GJob_job_type& jobType) {
  if (const auto* render = dynamic_cast<const gql::GRenderJobType*>(&jobType)) {
    // The values are matched to members by position. Both uids are strings, so swapping them would
    // still compile and put each uid in the wrong member.
    return JobTypeRender{render->render_uid(), render->take_uid(), RenderPeek::fromGql(render->render_peek())};
  }
  if (const auto* take = dynamic_cast<const gql::GTakeJobType*>(&jobType)) {
    return JobTypeTake{take->take_uid(), TakePeek::fromGql(take->take_peek())};
  }
  // A job type that matches neither cast becomes unknown instead of raising an error.
  return unknown();
}

Job Job::fromGql(const gql::GJob& job) { return Job{JobType::fromGql(job.job_type())}; }

}  // namespace vorlane
