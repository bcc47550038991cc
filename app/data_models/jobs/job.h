#pragma once

// A piece of cloud work in flight for the account: a take's processing or a render.

#include <string>
#include <string_view>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/renders/render_peek.h"
#include "app/data_models/takes/take_peek.h"

namespace vorlane {

namespace gql {
class GJob;
class GJob_job_type;
}  // namespace gql

struct JobTypeRender {
  static constexpr std::string_view kName = "render", kText = "RenderJobType";
  std::string renderUid;
  // The take the render was made from.
  std::string takeUid;
  RenderPeek renderPeek{};

  VORLANE_RECORD_FIELDS
};
struct JobTypeTake {
  static constexpr std::string_view kName = "take", kText = "TakeJobType";
  std::string takeUid;
  TakePeek takePeek{};

  VORLANE_RECORD_FIELDS
};
struct JobTypeUnknown {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class JobType : public record::RecordUnion<JobType, JobTypeRender, JobTypeTake, JobTypeUnknown> {
 public:
  static constexpr std::string_view kName = "JobType";
  static constexpr std::string_view kKey = "job_type_key";
  VORLANE_RECORD_UNION(JobType)

  static JobType unknown() { return JobTypeUnknown{}; }

  // A render or take job type of the API, else unknown.
  static JobType fromGql(const gql::GJob_job_type& jobType);
};

// The API job's own uid is not kept: jobs with equal job types are equal.
struct Job {
  JobType jobType{};

  static constexpr std::string_view kName = "Job";
  VORLANE_VALUE_RECORD(Job)

  static Job fromGql(const gql::GJob& job);
};

}  // namespace vorlane
