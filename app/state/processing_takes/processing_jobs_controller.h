#pragma once

// The account's jobs in flight: queried once the account is signed in, then kept current by the
// jobs snapshots of the event stream, and queried again when a panel asks. One holder per
// sign-in: a logout discards it, and whatever the old account's queries bring back later is
// dropped with it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/data_models/sse/record_updates.h"
#include "app/state/container.h"
#include "app/state/processing_takes/processing_jobs_state.h"

namespace vorlane {

namespace gql {
class GGetProcessingJobsData;
}
namespace api {
class JobsRepository;
}
class MeState;
struct CreatorFull;

class ProcessingTakeStateController final : public state::StateHolder<ProcessingJobState> {
 public:
  using ProcessingJobsResult = std::shared_ptr<const gql::GGetProcessingJobsData>;

  // The first answer of the processing-jobs query; fails with the answer's error text.
  QCoro::Task<ProcessingJobsResult> getJobs(std::vector<std::string> takesToQuery = {});
  // Applies a pushed snapshot at once.
  void updateFromSSE(const JobsFullUpdate& update);
  // Pushed snapshots taken so far.
  std::uint64_t snapshotsTaken() const { return snapshots_; }
  // Queries again; a failure lands in the state.
  QCoro::Task<> refresh();

  void initializePersistedListener();
  void dispose();

 protected:
  ProcessingJobState build() override;

 private:
  struct Run;
  void onAccountState(const MeState& next);
  void discardForAccountChange();
  static QCoro::Task<> initializeRun(Run run, CreatorFull account);
  static QCoro::Task<> refreshRun(Run run);
  // Whether a query begun when `snapshots` snapshots had been taken may still publish.
  static bool mayPublish(const Run& run);

  std::optional<state::Subscription> persistedListenerSub_;
  bool started_ = false;
  // Discarded for a logout or another account; the discard itself lands on the next turn.
  bool retired_ = false;
  std::optional<std::int64_t> accountId_;
  // Counts the snapshots taken: a query answer begun before one of them is older than it.
  std::uint64_t snapshots_ = 0;
  // The newest snapshot time taken; only the service's own times are compared.
  std::optional<Instant> latestServerTimestamp_;
};

// One holder from first use until it discards itself at a logout.
extern const state::NotifierProvider<ProcessingTakeStateController> processingTakeStateProvider;

}  // namespace vorlane
