// The processing jobs against the fake cloud over real HTTP: the account signed in for real, the
// GetProcessingJobs query through the GraphQL client, and the jobs snapshots of the event stream.

#include <gtest/gtest.h>

#include "app/state/credits/flow_optimistic_balance_controller.h"
#include "app/state/processing_takes/processing_jobs_controller.h"
#include "app/state/repositories/repository_providers.h"
#include "app/utils/date_time_helpers.h"
#include "gql/jobs/get_jobs_feed.h"
#include "gql/takes/batch_delete_take.h"
#include "tests/app/state/sse/event_stream_fixture.h"
#include "tests/support/graphql_session.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace vorlane {
// Checks which jobs count as in progress and how the list of jobs follows the account. Jobs reach
// the state in two ways: a query at sign-in or on refresh(), stamped with the local clock, and
// snapshots pushed on the event stream, stamped with the service's time. Snapshots are ordered
// among themselves by the service's time, and a query's answer gives way to a snapshot that came
// while it was waiting. Tests call startJobs(), sign in, wait for the stream where they push, and
// then settle on the expected state. PrintTo stands in the state's own namespace because gtest
// finds it by argument-dependent lookup.
inline void PrintTo(const ProcessingJobState& s, std::ostream* os) { *os << s.toString(); }
}  // namespace vorlane

namespace {

TakePeek takePeekIn(TakeStatus status) {
  TakePeek p;
  // Must come before the move below, which may leave `status` without its text.
  p.uid = "tk_" + std::string(status.text());
  p.status = std::move(status);
  return p;
}
RenderPeek renderPeekIn(RenderStatus status) {
  RenderPeek p;
  p.uid = "rn_" + std::string(status.text());
  p.status = std::move(status);
  return p;
}
// The job's own "tk" is the same in each case; the uid inside the peek is what varies with the
// status.
Job takeJob(TakeStatus status) { return Job{JobTypeTake{"tk", takePeekIn(std::move(status))}}; }
Job renderJob(RenderStatus status) { return Job{JobTypeRender{"rn", "tk", renderPeekIn(std::move(status))}}; }

// Runs each status through jobInProgress(), then all jobs together through the state's total. A
// take waiting to be deleted still counts, while a job of unknown type does not.
TEST(ProcessingJobStateTotal, CountsTheJobsStillBeingWorkedOn) {
  struct Case {
    Job job;
    bool inProgress;
  };
  const Case cases[] = {
      {takeJob(ProcessingTakeStatus{}), true},
      {takeJob(QueuedForProcessingTakeStatus{}), true},
      {takeJob(PendingDeleteTakeStatus{}), true},
      {takeJob(DefaultTakeStatus{}), false},
      {takeJob(DeletedTakeStatus{}), false},
      {takeJob(UnknownTakeStatus{}), false},
      {renderJob(QueuedRenderStatus{}), true},
      {renderJob(RenderingRenderStatus{}), true},
      {renderJob(VodPackagingRenderStatus{}), true},
      {renderJob(StabilizingRenderStatus{}), true},
      {renderJob(BuildingRenderStatus{}), true},
      {renderJob(DefaultRenderStatus{}), false},
      {renderJob(CancelledRenderStatus{}), false},
      {renderJob(DeletedRenderStatus{}), false},
      {Job{JobType::unknown()}, false},
  };
  std::vector<Job> all;
  std::int64_t expected = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.job.toString());
    EXPECT_EQ(jobInProgress(k.job), k.inProgress);
    all.push_back(k.job);
    expected += k.inProgress ? 1 : 0;
  }
  EXPECT_EQ(ProcessingJobState::unitialized().totalProcessingTakes(), 0);
  // Takes still being created are added to the jobs in progress: 8 of the cases above count, and
  // "tk_new" makes 9.
  EXPECT_EQ(ProcessingJobState::synced(Instant{}, all, {{"tk_new"}}, std::nullopt).totalProcessingTakes(),
            expected + 1);
  EXPECT_EQ(ProcessingJobState::unitialized("Exception: gone").toString(),
            "ProcessingJobState.unitialized(error: Exception: gone)");
  // The text is compared whole, including how empty collections and a missing balance are written.
  EXPECT_EQ(ProcessingJobState::synced(Instant::fromCivil(2024, 6, 1), {}, {}, std::nullopt).toString(),
            "ProcessingJobState.synced(latestTimestamp: " + Instant::fromCivil(2024, 6, 1).toText() +
                ", processingJobs: [], creatingTakes: {}, latestBalance: null)");
}

// Adds the jobs state to the event stream fixture. The subscription is declared last and so goes
// first, before the vector its callback writes to, and both go before the container in the base.
struct ProcessingJobs : test::EventStreamFixture {
  std::vector<ProcessingJobState> published;
  std::optional<state::Subscription> jobsSub;

  // Call it before signIn(). It points the services at the fake cloud, so queries travel over
  // HTTP, and `published` then collects changes but not the state at the start.
  void startJobs() {
    start({state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(f.cloud->baseUrl()))});
    jobsSub.emplace(c->listen(processingTakeStateProvider,
                              [this](const auto&, const ProcessingJobState& s) { published.push_back(s); }));
  }
  const ProcessingJobState& jobs() { return c->read(processingTakeStateProvider); }
  // Null unless the state is Synced; tests dereference it directly once syncedWith() has passed.
  const processing_job_state::Synced* synced() { return jobs().syncedOrNull(); }
  // Counts requests the cloud has received, held ones included, over the whole test and across
  // sign-ins.
  int queries() const { return int(f.cloud->graphqlRequests("GetProcessingJobs").size()); }
  // Rises for a snapshot that changes nothing too, which makes it the way to wait for one with no
  // visible effect.
  std::uint64_t snapshotsTaken() { return c->notifier(processingTakeStateProvider).snapshotsTaken(); }
  // Waits for a Synced state with exactly `count` jobs. It passes at once if that already holds,
  // so it shows a change only when the count differs from the one before. On failure it adds the
  // state, the number of queries and the related log lines to the report.
  bool syncedWith(std::size_t count) {
    const bool ok = settle([&] { return synced() && synced()->processingJobs.size() == count; });
    if (!ok) {
      ADD_FAILURE() << jobs().toString() << " after " << queries() << " queries";
      for (const auto& l : logs) {
        if (l.find("processing_jobs") != std::string::npos || l.find("graphql") != std::string::npos)
          ADD_FAILURE() << l;
      }
    }
    return ok;
  }
  // Needs a Synced state. Jobs that are neither a take nor a render are left out.
  std::vector<std::string> uidsShown() {
    std::vector<std::string> out;
    for (const Job& j : synced()->processingJobs) {
      if (const auto* t = j.jobType.as<JobTypeTake>()) out.push_back(t->takePeek.uid);
      if (const auto* r = j.jobType.as<JobTypeRender>()) out.push_back(r->renderPeek.uid);
    }
    return out;
  }
  // The sign-in and the account are told separately, then the wait makes sure the account has
  // reached LoggedOut before the test goes on.
  void signOutNow() {
    f.signOut();
    me().logout();
    ASSERT_TRUE(settle([&] { return c->read(meProvider).isLoggedOut(); }));
  }
};

TEST_F(ProcessingJobs, TheQueryAtSignInThenTheStreamsSnapshotsUnderTheServicesOwnTimes) {
  startJobs();
  EXPECT_EQ(jobs(), ProcessingJobState::unitialized());
  signIn();
  ASSERT_TRUE(connected());
  ASSERT_TRUE(syncedWith(3));
  EXPECT_EQ(uidsShown(), (std::vector<std::string>{"tk_courtyard_2", "rn_courtyard_1", "rn_courtyard_2"}));
  // The query's time is the local clock's, which runs years ahead of the service here.
  EXPECT_EQ(synced()->latestTimestamp, f.time->now());
  ASSERT_TRUE(synced()->latestBalance);
  EXPECT_EQ(synced()->latestBalance->balance, 128);  // the account record's wallet
  EXPECT_EQ(jobs().totalProcessingTakes(), 3);
  // One query a sign-in, however many account states the sign-in goes through.
  const int queriesAtSignIn = queries();
  EXPECT_EQ(queriesAtSignIn, 1);
  // Later compared with the size after a reordered snapshot, to show that it published nothing.
  const std::size_t afterQuery = published.size();

  // The same jobs in another order change nothing, although the service's time is older than
  // the local one.
  Json jobsNow = f.cloud->processingJobs();
  std::reverse(jobsNow.begin(), jobsNow.end());
  f.cloud->setProcessingJobs(jobsNow);
  ASSERT_EQ(f.cloud->pushJobsSnapshot("2024-06-01T09:30:00.000Z"), 1);
  // The state gives nothing to wait for here, so the counter has to tell when the snapshot was
  // handled.
  ASSERT_TRUE(settle([&] { return snapshotsTaken() == 1; }));
  EXPECT_EQ(published.size(), afterQuery);

  // A render finished: applied with the service's time.
  Json remaining = Json::array();
  for (const Json& j : jobsNow) {
    if (j["uid"] != "job_rn_courtyard_1") remaining.push_back(j);
  }
  f.cloud->setProcessingJobs(remaining);
  ASSERT_EQ(f.cloud->pushJobsSnapshot("2024-06-01T09:31:00.000Z"), 1);
  // A 2024 snapshot replaces a query stamped with a much later local time, so the two clocks are
  // not compared with each other.
  ASSERT_TRUE(syncedWith(2));
  EXPECT_EQ(synced()->latestTimestamp, DateTimeHelpers::parse("2024-06-01T09:31:00.000Z"));

  // Older than the newest snapshot: dropped with a warning. The same time with other jobs: applied.
  f.cloud->setProcessingJobs(jobsNow);
  // 09:30:30 lies before the 09:31:00 already applied, so it is dropped and two jobs remain. The
  // push after it repeats 09:31:00 and is accepted: only a strictly older time is refused.
  ASSERT_EQ(f.cloud->pushJobsSnapshot("2024-06-01T09:30:30.000Z"), 1);
  ASSERT_TRUE(
      settle([&] { return logged("sse data is out of order 2024-06-01 09:30:30.000Z 2024-06-01 09:31:00.000Z"); }));
  EXPECT_EQ(synced()->processingJobs.size(), 2u);
  ASSERT_EQ(f.cloud->pushJobsSnapshot("2024-06-01T09:31:00.000Z"), 1);
  ASSERT_TRUE(syncedWith(3));

  // Only the wallet moved: the balance follows, and so does the credit balance that copies it.
  auto balanceSub = c->listen(flowOptimisticBalanceProvider, [](const auto&, const auto&) {});
  Json wallet = {{"balance", 90}, {"token_balances", Json::array()}};
  ASSERT_EQ(f.cloud->pushJobsSnapshot("2024-06-01T09:32:00.000Z", wallet), 1);
  ASSERT_TRUE(settle([&] { return synced()->latestBalance && synced()->latestBalance->balance == 90; }));
  EXPECT_EQ(synced()->processingJobs.size(), 3u);
  EXPECT_EQ(synced()->latestTimestamp, DateTimeHelpers::parse("2024-06-01T09:32:00.000Z"));
  EXPECT_EQ(c->read(flowOptimisticBalanceProvider).unclearedBalanceTotal(), 90);
  // Snapshots never ask the service.
  EXPECT_EQ(queries(), queriesAtSignIn);
}

TEST_F(ProcessingJobs, TheSignInsOneQueryTakesTheWalletTheAccountHasWhenItsAnswerComes) {
  startJobs();
  // Names the operation, so other GraphQL requests made during the sign-in are not held.
  f.cloud->holdNext("/graphql#GetProcessingJobs", 1);
  signIn();
  ASSERT_TRUE(connected());
  ASSERT_TRUE(settle([&] { return f.cloud->heldCount() == 1; }));
  // The wallet moves while the query waits; the account holder hears of it on the stream.
  f.cloud->updateRecord("creator", 1001, {{"render_token_balance", {{"balance", 64}}}});
  // The answer may be released only once the account shows 64; earlier, the test would not know
  // which wallet the answer met.
  ASSERT_TRUE(settle([&] {
    const auto* a = c->read(meProvider).authenticatedOrNull();
    return a && a->backendData.renderTokenBalance.balance == 64;
  }));
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(syncedWith(3));
  // The wallet is read when the answer arrives and not when the query is sent, or the balance from
  // before the change would stand here.
  EXPECT_EQ(synced()->latestBalance->balance, 64);
  EXPECT_EQ(queries(), 1);
}

// A refresh replaces the jobs and the time but keeps the last balance. If it fails, the jobs give
// way to the error, and the next snapshot brings the Synced state back.
TEST_F(ProcessingJobs, ARefreshRequeriesKeepsTheWalletAndAFailureShowsUntilTheNextSnapshot) {
  startJobs();
  signIn();
  ASSERT_TRUE(connected());
  ASSERT_TRUE(syncedWith(3));
  Json wallet = {{"balance", 75}, {"token_balances", Json::array()}};
  ASSERT_EQ(f.cloud->pushJobsSnapshot("2024-06-01T09:31:00.000Z", wallet), 1);
  ASSERT_TRUE(settle([&] { return synced()->latestBalance->balance == 75; }));

  f.cloud->setProcessingJobs(Json::array());
  // An hour without a heartbeat costs the stream an attempt, and its back-off is over too: the
  // snapshot below needs the stream that replaces it.
  f.time->advance(1h);
  // All three are needed: the second request was sent, the client considers itself connected, and
  // the cloud has a single stream to push to.
  ASSERT_TRUE(settle([&] {
    return streamRequests() == 2 && stream().is<sse_state::Connected>() && f.cloud->eventStreamCount() == 1;
  }));
  c->notifier(processingTakeStateProvider).refresh();
  ASSERT_TRUE(syncedWith(0));
  // The time is the local clock's again, as with the query at sign-in, and no longer the
  // snapshot's 09:31.
  EXPECT_EQ(synced()->latestTimestamp, f.time->now());
  EXPECT_EQ(synced()->latestBalance->balance, 75);
  EXPECT_EQ(jobs().totalProcessingTakes(), 0);
  EXPECT_TRUE(logged("processing takes refreshed successfully (0)"));

  // A GraphQL error comes with HTTP status 200, and its message is itself JSON text. Unpacked,
  // message and code become "Jobs are resting (50301)".
  const Json backendError = {
      {"data", nullptr},
      {"errors", Json::array({{{"message", Json{{"message", "Jobs are resting"}, {"code", 50301}}.dump()}}})}};
  f.cloud->failNext("/graphql", 1, 200, QByteArray::fromStdString(backendError.dump()));
  c->notifier(processingTakeStateProvider).refresh();
  ASSERT_TRUE(settle([&] { return jobs().is<processing_job_state::Unitialized>(); }));
  EXPECT_EQ(jobs(), ProcessingJobState::unitialized("Exception: Jobs are resting (50301)"));
  EXPECT_TRUE(logged("error refreshing processing takes: Exception: Jobs are resting (50301)"));

  ASSERT_EQ(f.cloud->pushJobsSnapshot("2024-06-01T09:40:00.000Z"), 1);
  // The list was empty before the failure too; what counts is that the state is Synced again,
  // which syncedWith() requires.
  ASSERT_TRUE(syncedWith(0));
}

// The query is asked first and answered last. Its local time would be the later of the two, so
// order by time alone would let the old answer win.
TEST_F(ProcessingJobs, AnAnswerThatArrivesAfterANewerSnapshotIsDropped) {
  startJobs();
  signIn();
  ASSERT_TRUE(connected());
  ASSERT_TRUE(syncedWith(3));
  const int before = queries();
  f.cloud->holdNext("/graphql", 1);
  c->notifier(processingTakeStateProvider).refresh();
  // Makes sure the query is already waiting at the cloud before the jobs change.
  ASSERT_TRUE(settle([&] { return queries() == before + 1 && f.cloud->heldCount() == 1; }));
  // While the query waits, the service pushes the newer state: one job left.
  Json one = Json::array({f.cloud->processingJobs()[0]});
  f.cloud->setProcessingJobs(one);
  ASSERT_EQ(f.cloud->pushJobsSnapshot("2024-06-01T09:35:00.000Z"), 1);
  ASSERT_TRUE(syncedWith(1));
  // The late answer (also one job, but the local time) does not replace the snapshot.
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  // Waiting for this line proves that the late answer was handled. The job count could not tell,
  // since it is one either way; the time checked next can.
  ASSERT_TRUE(settle([&] { return logged("dropped a processing jobs answer older than the snapshot shown"); }));
  EXPECT_EQ(synced()->latestTimestamp, DateTimeHelpers::parse("2024-06-01T09:35:00.000Z"));
}

TEST_F(ProcessingJobs, EveryLogoutDiscardsTheHolderAndTheOldAccountsLateAnswerIsDropped) {
  startJobs();
  // Logged out while the first query still runs: its answer must not reach the next account.
  f.cloud->holdNext("/graphql", 1);
  // Only the query has to be out here, so there is no wait for the stream as in the other tests.
  signIn();
  ASSERT_TRUE(settle([&] { return queries() == 1 && f.cloud->heldCount() == 1; }));
  signOutNow();
  EXPECT_EQ(jobs(), ProcessingJobState::unitialized());
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  // The answer did get as far as the controller, so the unchanged state below means it was dropped
  // and not that it is still on its way.
  ASSERT_TRUE(settle([&] { return logged("processing_jobs_controller: receiving data from DataSource.Link"); }));
  EXPECT_EQ(jobs(), ProcessingJobState::unitialized());

  // Bo has no jobs and a wallet of his own.
  const int beforeBo = queries();
  signIn(fakes::kBoFirebaseUid);
  ASSERT_TRUE(syncedWith(0));
  // The query for Ada must not stand in for Bo's; his sign-in has to ask by itself.
  EXPECT_GT(queries(), beforeBo);
  const CreatorFull* bo = c->read(meProvider).backendDataOrNull();
  ASSERT_NE(bo, nullptr);
  // The whole wallet is compared with his account record, so nothing of Ada's balance may remain.
  EXPECT_EQ(synced()->latestBalance, std::optional(bo->renderTokenBalance));

  // Out after the jobs loaded and in again: a new query.
  signOutNow();
  EXPECT_EQ(jobs(), ProcessingJobState::unitialized());
  const int before = queries();
  signIn();
  ASSERT_TRUE(syncedWith(3));
  EXPECT_GT(queries(), before);
}

TEST_F(ProcessingJobs, ARefreshWhileSignedOutOnlyWarnsAndNoSignedAddressReachesTheLog) {
  startJobs();
  // With no account the refresh ends in a warning, and no request leaves the app.
  c->notifier(processingTakeStateProvider).refresh();
  ASSERT_TRUE(settle([&] { return logged("unhandled MeState."); }));
  EXPECT_EQ(queries(), 0);

  // A peek with a signed thumbnail, queried and pushed.
  Json signedJobs = f.cloud->processingJobs();
  signedJobs[0]["job_type"]["take_peek"]["thumbnail_download_url"] =
      "https://cdn.example/thumbs/t.jpg?Expires=1&Signature=sig-secret-123&Key-Pair-Id=K";
  f.cloud->setProcessingJobs(signedJobs);
  signIn();
  ASSERT_TRUE(connected());
  ASSERT_TRUE(syncedWith(3));
  // The wallet changes along with the push, because the jobs are the same as those queried and
  // would give nothing to wait for.
  ASSERT_EQ(
      f.cloud->pushJobsSnapshot("2024-06-01T09:31:00.000Z", Json{{"balance", 1}, {"token_balances", Json::array()}}),
      1);
  ASSERT_TRUE(settle([&] { return synced()->latestBalance->balance == 1; }));
  // Shows that the snapshot was logged at all; without it, the missing signature below would prove
  // nothing.
  EXPECT_TRUE(logged("loading sseData 2024-06-01 09:31:00.000Z 3"));
  EXPECT_FALSE(logged("sig-secret-123"));
}

}  // namespace

namespace {

// The jobs feed of the cloud-jobs panel and the batch delete, as the fake cloud serves them.
TEST_F(ProcessingJobs, TheFeedListsJobsByItsFilterAndABatchDeleteRemovesOnlyWhatItKnows) {
  startJobs();
  signIn();
  std::shared_ptr<api::JobsRepository> jobsRepository = c->read(jobsRepositoryProvider);
  const gql::JobsFeedRequest request(
      {.requestId = "jobs", .includeProcessing = true, .includeFailed = true, .includeCancelled = true});
  auto feed = jobsRepository->getFeed(request, 0, 64, gql::FetchPolicy::NetworkOnly);
  // Reads on until an answer has a real data source, or returns empty when the stream ends. The
  // stream is a parameter and not a capture, because a coroutine keeps its parameters in its own
  // frame while captures live only as long as the lambda object.
  auto page = fakes::runTask(
      [](auto stream)
          -> QCoro::Task<
              std::optional<FeedResponse<RecordValue<gql::GGetJobsFeedData>, RecordValue<gql::GGetJobsFeedVars>>>> {
        while (true) {
          auto r = co_await stream->next();
          if (!r || r->dataSource != DataSource::None_) co_return r;
        }
      }(feed));
  ASSERT_TRUE(page && page->data) << (page && page->linkException ? *page->linkException : "");
  std::vector<std::string> uids;
  for (const auto& job : (*page->data)->getJobsFeed()) uids.push_back(job.uid());
  // In flight first, then the finished ones the filter asks for.
  EXPECT_EQ(uids, (std::vector<std::string>{"job_tk_courtyard_2", "job_rn_courtyard_1", "job_rn_courtyard_2",
                                            "job_rn_courtyard_0"}));

  std::shared_ptr<api::TakeRepository> takes = c->read(takeRepositoryProvider);
  // The unknown uid does not fail the call; it is just absent from the uids reported as deleted.
  const std::optional<api::GraphqlResponse> deleted =
      fakes::nextAnswer(takes->batchDelete(gql::GUidType::RenderUidType, {"rn_courtyard_1", "rn_unknown"}));
  ASSERT_TRUE(deleted);
  const auto data = deleted->dataAs<gql::GBatchDeleteTakeData>();
  ASSERT_TRUE(data);
  std::vector<std::string> gone;
  for (const std::string& uid : data->batchDeleteTake().takes_deleted()) gone.push_back(uid);
  EXPECT_EQ(gone, std::vector<std::string>{"rn_courtyard_1"});
  // The delete does not change the list shown: three jobs stand until the refresh asks again and
  // gets two.
  ASSERT_TRUE(syncedWith(3));
  c->notifier(processingTakeStateProvider).refresh();
  ASSERT_TRUE(syncedWith(2));
}

}  // namespace
