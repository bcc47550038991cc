#pragma once

// The account's cloud jobs still in flight and the credit wallet that came with them, as the jobs
// indicator, the cloud-jobs panel and the credit balance read them.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/data_models/creators/render_token_wallet_balance.h"
#include "app/data_models/jobs/job.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

// A take being created. Nothing here creates one, so the sets stay empty; the uid is what a
// query would name it by.
struct CreatingTake {
  std::string takeUid;
  auto operator<=>(const CreatingTake&) const = default;
  auto fields() const { return std::tuple{unionField("takeUid", takeUid)}; }
  std::string toString() const { return fieldsText("CreatingTake", *this); }
};

namespace processing_job_state {
struct Unitialized {
  static constexpr const char* kName = "unitialized";
  std::optional<std::string> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const Unitialized&) const = default;
};
struct Synced {
  static constexpr const char* kName = "synced";
  Instant latestTimestamp{};
  std::vector<Job> processingJobs;
  std::set<CreatingTake> creatingTakes;
  std::optional<RenderTokenWalletBalance> latestBalance;
  auto fields() const {
    return std::tuple{unionField("latestTimestamp", latestTimestamp), unionField("processingJobs", processingJobs),
                      unionField("creatingTakes", creatingTakes), unionField("latestBalance", latestBalance)};
  }
  bool operator==(const Synced&) const = default;
};
}  // namespace processing_job_state

class ProcessingJobState
    : public FieldUnion<ProcessingJobState, processing_job_state::Unitialized, processing_job_state::Synced> {
 public:
  static constexpr const char* kName = "ProcessingJobState";
  using FieldUnion::FieldUnion;
  ProcessingJobState() : FieldUnion(processing_job_state::Unitialized{}) {}

  static ProcessingJobState unitialized(std::optional<std::string> error = std::nullopt) {
    return processing_job_state::Unitialized{std::move(error)};
  }
  static ProcessingJobState synced(Instant latestTimestamp, std::vector<Job> processingJobs,
                                   std::set<CreatingTake> creatingTakes,
                                   std::optional<RenderTokenWalletBalance> latestBalance) {
    return processing_job_state::Synced{latestTimestamp, std::move(processingJobs), std::move(creatingTakes),
                                        std::move(latestBalance)};
  }

  const processing_job_state::Synced* syncedOrNull() const { return as<processing_job_state::Synced>(); }
  bool isSynced() const { return is<processing_job_state::Synced>(); }

  // Creating takes plus the jobs still being processed or rendered; 0 before the first sync.
  std::int64_t totalProcessingTakes() const;
};

// Whether a job's take or render is still being worked on by the service.
bool jobInProgress(const Job& job);

}  // namespace vorlane
