/*
 * Keeps the signed-in account's running jobs and wallet in one state, fed from two sides. Account
 * states start a single query per sign-in, and pushed snapshots replace what is shown; refresh()
 * queries again on demand. Queries run as static coroutines over a Run captured at their start,
 * and each passes mayPublish after its await before it touches the holder. The counter snapshots_
 * ties the two sides together: an answer loses to a snapshot taken while it was under way. Once
 * retired_ is set, nothing more is published until the holder is discarded.
 */
#include "app/state/processing_takes/processing_jobs_controller.h"

#include <stdexcept>
#include <unordered_set>

#include "app/api/graphql/first_answer.h"
#include "app/api/repositories/jobs_repository.h"
#include "app/data_models/common/backend_error_message.h"
#include "app/rest/api_exception.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/repositories/repository_providers.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "app/utils/text_form.h"
#include "gql/jobs/get_processing_jobs.h"

namespace vorlane {

namespace processing_jobs {
namespace {

Logger& log() { return Logger::get("processing_jobs_controller"); }

// Returns data only from an answer without errors; partial data beside errors counts as a failure
// and is thrown. The repository is taken by value so that the coroutine owns a share of it while
// suspended.
QCoro::Task<ProcessingTakeStateController::ProcessingJobsResult> fetchProcessingJobs(
    std::shared_ptr<api::JobsRepository> repository, std::vector<std::string> takesToQuery) {
  gql::JobsQueryRequest request({.takeJobsToQuery = std::move(takesToQuery)});
  api::ResponseStreamPtr stream = repository->getProcessingJobs(request);
  // Identical queries share the client's channel: the answer taken is this query's own.
  std::optional<api::GraphqlResponse> r = co_await api::firstAnswer(std::move(stream));
  if (!r) throw std::runtime_error("the processing jobs query ended without an answer");
  log().finer("receiving data from " + std::string(toString(r->dataSource)));
  auto data = r->dataAs<gql::GGetProcessingJobsData>();
  if (!r->hasErrors() && data) co_return data;
  std::string errors;
  // Each message gets its own separator, so errors "a" and "b" are logged as "a; b; ".
  for (const auto& e : r->graphqlErrors.value_or(std::vector<api::GraphqlError>{})) errors += e.message + "; ";
  log().severe("graphql errors: [" + errors + "] link error: " + r->linkException.value_or("null"));
  throw std::runtime_error(getErrorMessage(*r));
}

template <typename List>
std::vector<Job> jobsOf(const List& list) {
  std::vector<Job> out;
  for (const auto& job : list) out.push_back(Job::fromGql(job));
  return out;
}

// Compares as sets, so order and repeats do not count: [A, B, A] equals [B, A].
bool sameJobSet(const std::vector<Job>& a, const std::vector<Job>& b) {
  const std::unordered_set<Job> left(a.begin(), a.end()), right(b.begin(), b.end());
  return left == right;
}

}  // namespace
}  // namespace processing_jobs

// What one query needs of the holder, reached only while its guard holds.
struct ProcessingTakeStateController::Run {
  ProcessingTakeStateController* self = nullptr;
  state::WorkGuard guard;
  // Shared owners taken at the start, so the query and its follow-up need not go through self for
  // them after a suspension.
  std::shared_ptr<api::JobsRepository> repository;
  std::shared_ptr<Clock> clock;
  state::Container* container = nullptr;
  // The holder's snapshot count when the query began; mayPublish compares it with the current one.
  std::uint64_t snapshots = 0;
};

// The state is set before the listener is attached, because the listener may call onAccountState
// at once and that reads the state. Returning state_ keeps whatever such a call has set.
ProcessingJobState ProcessingTakeStateController::build() {
  state_ = ProcessingJobState::unitialized();
  ref().onDispose([this] { dispose(); });
  initializePersistedListener();
  return state_;
}

void ProcessingTakeStateController::initializePersistedListener() {
  persistedListenerSub_ = ref().container().listen(
      meProvider, [this](const MeState&, const MeState& next) { onAccountState(next); }, true);
}

void ProcessingTakeStateController::dispose() { persistedListenerSub_.reset(); }

void ProcessingTakeStateController::onAccountState(const MeState& next) {
  if (retired_) return;
  // The account comparison comes before the started_ test: after the first query started_ is true,
  // and testing it first would hide a switch of account.
  if (const auto* authenticated = next.authenticatedOrNull()) {
    // Another account without a logout between: nothing of the first may stay.
    if (accountId_ && *accountId_ != authenticated->backendData.id) {
      discardForAccountChange();
      return;
    }
    // One query a sign-in: the account's later states (the network's copy after the cache's, a
    // resync's fetch) ask nothing more, and the answer takes the wallet of the newest.
    if (started_) return;
    // Both are set now rather than in the later turn, so a second account state arriving in
    // between starts no second query.
    accountId_ = authenticated->backendData.id;
    started_ = true;
    // On a later turn: this may run while the holder is being built.
    later("processing jobs",
          [self = this, guard = guard(), container = &ref().container(), account = authenticated->backendData] {
            // The snapshot count is read in the later turn, just as the query starts; a snapshot
            // that arrives between sign-in and that turn does not void the answer.
            Run run{self,      guard,           container->read(jobsRepositoryProvider), container->read(clockProvider),
                    container, self->snapshots_};
            launch(initializeRun(std::move(run), account), "processing jobs");
          });
  } else if (next.isLoggedOut() && (started_ || state().isSynced())) {
    // Also while the first query runs: its answer is the old account's.
    discardForAccountChange();
  }
}

// Between this call and the actual discard, retired_ makes onAccountState, updateFromSSE and
// mayPublish turn everything away, so the blank state set here stays blank.
void ProcessingTakeStateController::discardForAccountChange() {
  // The discard lands on the next turn; nobody sees the last account's jobs meanwhile.
  retired_ = true;
  setState(ProcessingJobState::unitialized());
  ref().invalidateSelf();
}

bool ProcessingTakeStateController::mayPublish(const Run& run) {
  // The guard is tested first because self may be gone once it has expired; the short circuit
  // keeps retired_ from being read then.
  if (run.guard.expired() || run.self->retired_) return false;
  // Example: a query begun at count 2 finds 3 after one push arrived, and its answer is dropped
  // even if that push changed nothing visible.
  if (run.self->snapshots_ != run.snapshots) {
    processing_jobs::log().fine("dropped a processing jobs answer older than the snapshot shown");
    return false;
  }
  return true;
}

// Hands the answer to the caller and leaves the state alone, so neither the guard nor the snapshot
// count is consulted.
QCoro::Task<ProcessingTakeStateController::ProcessingJobsResult> ProcessingTakeStateController::getJobs(
    std::vector<std::string> takesToQuery) {
  std::shared_ptr<api::JobsRepository> repository = ref().read(jobsRepositoryProvider);
  return processing_jobs::fetchProcessingJobs(std::move(repository), std::move(takesToQuery));
}

QCoro::Task<> ProcessingTakeStateController::initializeRun(Run run, CreatorFull account) {
  processing_jobs::log().info("initializing processing takes...");
  // Success and failure are both carried out of the try block, so that one mayPublish check covers
  // them: a late error must not wipe out a newer snapshot either.
  std::optional<std::vector<Job>> jobs;
  std::optional<std::string> error;
  try {
    std::shared_ptr<api::JobsRepository> repository = run.repository;
    std::vector<std::string> none;
    ProcessingJobsResult data = co_await processing_jobs::fetchProcessingJobs(std::move(repository), std::move(none));
    jobs = processing_jobs::jobsOf(data->getProcessingJobs().processing_jobs());
  } catch (const std::exception&) {
    error = exceptionTextOf(std::current_exception());
  }
  if (!mayPublish(run)) co_return;
  if (error) {
    run.self->setState(ProcessingJobState::unitialized(error));
    co_return;
  }
  // The account record's wallet, not the query's bare total; the record may have been read again
  // while the query ran.
  const me_state::Authenticated* now = run.container->read(meProvider).authenticatedOrNull();
  // Falls back to the record captured at the start when the account is no longer signed in or its
  // id differs, so another account's wallet is not shown.
  RenderTokenWalletBalance wallet =
      now && now->backendData.id == account.id ? now->backendData.renderTokenBalance : account.renderTokenBalance;
  // The time comes from the local clock and is not stored in latestServerTimestamp_, so it cannot
  // make a pushed snapshot look out of order.
  run.self->setState(ProcessingJobState::synced(run.clock->now(), std::move(*jobs), {}, std::move(wallet)));
}

// Not a coroutine itself: the Run, with its guard and snapshot count, is captured during the call,
// before refreshRun starts.
QCoro::Task<> ProcessingTakeStateController::refresh() {
  Run run{this, guard(), ref().read(jobsRepositoryProvider), ref().read(clockProvider), &ref().container(), snapshots_};
  return refreshRun(std::move(run));
}

QCoro::Task<> ProcessingTakeStateController::refreshRun(Run run) {
  processing_jobs::log().info("refresh processing takes...");
  if (run.self->retired_) co_return;
  const auto* synced = run.self->state().syncedOrNull();
  // Without a synced state, including after a failed query, the refresh takes the sign-in route.
  // Setting started_ keeps the account listener from adding a query of its own.
  if (!synced) {
    const MeState& me = run.container->read(meProvider);
    if (const auto* authenticated = me.authenticatedOrNull()) {
      run.self->accountId_ = authenticated->backendData.id;
      run.self->started_ = true;
      // Copied before the await, since the reference into the container's state may not outlive a
      // change of account state.
      CreatorFull account = authenticated->backendData;
      co_await initializeRun(std::move(run), std::move(account));
    } else {
      processing_jobs::log().warning("unhandled " + me.toString());
    }
    co_return;
  }
  // A copy, because synced points into a state that a push may replace while the query runs.
  std::set<CreatingTake> creating = synced->creatingTakes;
  std::vector<std::string> takesToQuery;
  for (const CreatingTake& t : creating) takesToQuery.push_back(t.takeUid);
  std::vector<Job> processing;
  std::vector<std::string> jobUids;
  std::optional<std::string> error;
  try {
    std::shared_ptr<api::JobsRepository> repository = run.repository;
    ProcessingJobsResult data =
        co_await processing_jobs::fetchProcessingJobs(std::move(repository), std::move(takesToQuery));
    const auto& result = data->getProcessingJobs();
    processing_jobs::log().info("processing takes refreshed successfully (" +
                                std::to_string(result.processing_jobs().size()) + ")");
    processing = processing_jobs::jobsOf(result.processing_jobs());
    for (const auto& job : result.processing_jobs()) jobUids.push_back(job.uid());
  } catch (const std::exception&) {
    error = exceptionTextOf(std::current_exception());
  }
  if (!mayPublish(run)) co_return;
  if (error) {
    processing_jobs::log().severe("error refreshing processing takes: " + *error);
    // The error replaces the synced state whole, job list and wallet included; the next refresh()
    // then goes through initializeRun.
    run.self->setState(ProcessingJobState::unitialized(error));
    co_return;
  }
  processing_jobs::log().info("processing jobs: " + text::of(jobUids));
  std::vector<std::string> found;
  for (const Job& job : processing) {
    std::string takeUid;
    if (const auto* t = job.jobType.as<JobTypeTake>()) takeUid = t->takeUid;
    if (const auto* r = job.jobType.as<JobTypeRender>()) takeUid = r->takeUid;
    // A creating take that now appears as a job leaves the creating set, or totalProcessingTakes
    // could count it twice. With creating {t1, t2} and a job for t1, found is [t1] and {t2}
    // remains. A second job for t1 erases nothing, so t1 is listed once.
    if (!takeUid.empty() && creating.erase(CreatingTake{takeUid}) > 0) found.push_back(takeUid);
  }
  processing_jobs::log().info("processingTakesToRemoveFromCreating: " + text::of(found));
  // Looked up again after the await, as the earlier pointer may no longer be valid. The query's
  // result supplies no wallet here, so the one shown is carried over.
  const auto* now = run.self->state().syncedOrNull();
  std::optional<RenderTokenWalletBalance> balance = now ? now->latestBalance : std::nullopt;
  run.self->setState(
      ProcessingJobState::synced(run.clock->now(), std::move(processing), std::move(creating), std::move(balance)));
}

void ProcessingTakeStateController::updateFromSSE(const JobsFullUpdate& update) {
  // The jobs' peeks carry signed thumbnail addresses: only the time and the count are logged.
  processing_jobs::log().finer("loading sseData " + update.timestamp.toText() + " " +
                               std::to_string(update.processingJobs.size()));
  if (retired_) return;
  // Only strictly older snapshots are refused: after one stamped 10:05, another of 10:04 is
  // dropped while a second of 10:05 is applied.
  if (latestServerTimestamp_ && update.timestamp < *latestServerTimestamp_) {
    processing_jobs::log().warning("sse data is out of order " + update.timestamp.toText() + " " +
                                   latestServerTimestamp_->toText());
    return;
  }
  latestServerTimestamp_ = update.timestamp;
  // Counted before the comparison with the shown state, so even a snapshot that changes nothing
  // outdates the queries under way.
  ++snapshots_;
  // The snapshot already brings the jobs, so a sign-in state arriving after it need not start the
  // first query.
  started_ = true;
  const auto* synced = state().syncedOrNull();
  // A first snapshot makes the state synced by itself, also when an earlier query left an error
  // there.
  if (!synced) {
    setState(ProcessingJobState::synced(update.timestamp, update.processingJobs, {}, update.renderTokenBalance));
    return;
  }
  const bool sameJobs = processing_jobs::sameJobSet(update.processingJobs, synced->processingJobs);
  const bool sameBalance = synced->latestBalance == update.renderTokenBalance;
  // Nothing is published for a mere reordering, so the state then keeps its earlier
  // latestTimestamp.
  if (sameJobs && sameBalance) return;
  if (sameJobs) {
    // A purchase or a spend elsewhere: the wallet moves while the jobs stay.
    processing_jobs::log().finer("balance changed, updating state");
    // Keeps the shown list rather than the pushed one, so the jobs do not change order when only
    // the wallet moved.
    setState(ProcessingJobState::synced(update.timestamp, synced->processingJobs, synced->creatingTakes,
                                        update.renderTokenBalance));
    return;
  }
  processing_jobs::log().finer("processing jobs changed, updating state");
  setState(ProcessingJobState::synced(update.timestamp, update.processingJobs, synced->creatingTakes,
                                      update.renderTokenBalance));
}

const state::NotifierProvider<ProcessingTakeStateController> processingTakeStateProvider("processingTakeStateProvider",
                                                                                         state::Lifetime::KeepAlive);

}  // namespace vorlane
