// The repositories against the fake cloud over real HTTP, their time-out watch on an injected
// clock.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/api/repositories/composable_repository.h"
#include "app/api/repositories/jobs_repository.h"
#include "app/api/repositories/render_repository.h"
#include "app/api/repositories/take_repository.h"
#include "app/api/repositories/upload_slot_repository.h"
#include "app/data_models/composables/composable_peek.h"
#include "app/utils/async.h"
#include "gql/schema/filter_block_input.h"
#include "tests/support/graphql_session.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// A coroutine, because the client source handed to the repositories returns a task rather than a
// ready client. The pointer is taken by value so the coroutine frame holds its own share of the
// client.
QCoro::Task<api::GraphqlClientPtr> givenClient(api::GraphqlClientPtr client) { co_return client; }

// Reads a stream until `count` outcomes: the data source of each response, or the error's text.
template <typename Stream>
QCoro::Task<> recordOutcomes(std::shared_ptr<Stream> stream, std::vector<std::string>* log, std::size_t count) {
  while (log->size() < count) {
    try {
      auto r = co_await stream->next();
      if (!r) {
        log->push_back("end");
        co_return;
      }
      // The data source stands alone when nothing went wrong, and failures are appended to it. An
      // exact match on "DataSource.Link" therefore also proves that the response had no link
      // exception and no GraphQL errors.
      std::string outcome(toString(r->dataSource));
      if (r->linkException) outcome += " link failure: " + *r->linkException;
      if (r->graphqlErrors) outcome += " errors: " + std::to_string(r->graphqlErrors->size());
      log->push_back(outcome);
    } catch (const std::exception& e) {
      log->push_back(e.what());
    }
  }
}

// The stream's next response, read on a nested loop; the stream is kept by the caller.
template <typename Stream>
auto firstOf(const std::shared_ptr<Stream>& stream) {
  // A second call on the same stream gives the following response: the tests read the placeholder
  // with one call and the server's answer with the next.
  return fakes::runTask(stream->next());
}

// The members are initialised in the order they are declared, and that order matters: the client
// is made from the session, the source copies the client, and the repositories take the source and
// the clock. Moving a repository above `source` or `time` would hand it something not yet built.
// The four repositories share one clock, so a single advance moves the time-out watch of all their
// streams.
struct Repositories : ::testing::Test {
  fakes::GraphqlSession session;
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  api::GraphqlClientPtr client = session.client(session.openBox(), session.anonymousIdToken());
  api::ClientSource source = [c = client] { return givenClient(c); };
  api::ComposableRepositoryImpl composables{source, time};
  api::TakeRepositoryImpl takes{source, time};
  api::RenderRepositoryIml renders{source, time};
  api::JobsRepository jobs{source, time};

  // The placeholder has gone out; whatever follows is on the stream's own schedule.
  template <typename Stream>
  void watch(std::shared_ptr<Stream> stream, std::size_t count, std::vector<std::string>& log) {
    // The reader starts at once and runs to its first real wait. That is why a test can find
    // "DataSource.None" in its log straight after this call, without processing events. The log's
    // address goes into the reader, so it must be a variable of the test that stays in scope.
    launch(recordOutcomes(stream, &log, count), "test reader");
  }
};

// The sent id is the feed's id with skip and limit joined on by hyphens: "scene-feed-global" with
// 40 and 20 gives "scene-feed-global-40-20". Two pages of one feed thus have different ids.
TEST_F(Repositories, ComposableFeedPagesAreNamedByFeedSkipAndLimit) {
  gql::ComposableFeedRequest feed({.requestId = "scene-feed-global", .feedScope = gql::GFeedScope::owned});
  auto stream = composables.getFeed(feed, 40, 20, gql::FetchPolicy::NetworkOnly);
  auto first = firstOf(stream);
  ASSERT_TRUE(first);
  // The placeholder has no server data, yet it already carries the operation request, so the id
  // and variables can be checked before an answer arrives.
  EXPECT_EQ(first->dataSource, DataSource::None_);
  EXPECT_EQ(first->operationRequest.requestId, "scene-feed-global-40-20");
  EXPECT_EQ(first->operationRequest.vars->skip(), 40);
  EXPECT_EQ(first->operationRequest.vars->limit(), 20);

  auto page = firstOf(stream);
  ASSERT_TRUE(page && page->data) << page->linkException.value_or("");
  const auto rows = (*page->data)->getComposablesPeekFeed();
  ASSERT_EQ(rows.size(), 5u);  // 45 seeded: the last five
  // Skipping 40 drops Scene 1 to Scene 40, so the page starts at 41 and its limit of 20 is cut
  // short by the end of the feed.
  EXPECT_EQ(rows[0].name(), "Scene 41");
}

TEST_F(Repositories, ServedFeedItemsBecomeTheCardsSummaries) {
  gql::ComposableFeedRequest feed({.requestId = "scene-feed-global", .feedScope = gql::GFeedScope::owned});
  auto stream = composables.getFeed(feed, 0, 3, gql::FetchPolicy::NetworkOnly);
  // The placeholder is read and dropped, so that the next read gives the page itself.
  firstOf(stream);
  auto page = firstOf(stream);
  ASSERT_TRUE(page && page->data) << page->linkException.value_or("");
  const auto rows = (*page->data)->getComposablesPeekFeed();
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ComposablePeek peek = ComposablePeek::fromGql(rows[i]);
    // Rows count from 0 and the scene names from 1, so row 0 is "Scene 1".
    EXPECT_EQ(peek.name, "Scene " + std::to_string(i + 1));
    EXPECT_EQ(peek.licenseType, ComposableLicenseType::vorlaneOpen());
    EXPECT_EQ(peek.backgroundHex, "#202020");
    EXPECT_FALSE(peek.thumbnailDownloadUrl);
    // The feed item yields one version summary, which must agree with the current version id and
    // update time of the item itself.
    const auto versions = peek.versionPeeks();
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].id, peek.currentComposableVersionId);
    EXPECT_EQ(versions[0].updatedAt, peek.updatedAt);
  }
}

TEST_F(Repositories, FeedFiltersSendWhatTheMappingSaysAndNothingElse) {
  // A filter block that is really set, so its absence from the sent variables below shows that the
  // mapping drops it and not that there was nothing to send.
  auto block = gql::GFilterBlockInput::create(
      [](gql::GFilterBlockInputBuilder& b) { b.set_block_type(gql::GFilterBlockType::AndFilterBlock); });
  // Builds the execution request from the stored operation and takes out the filter variable, so
  // the checks see the JSON form of the variables and not the builder's fields. The filter is
  // returned by value because the execution request is a temporary.
  const auto sentFilter = [](const RecordValue<gql::RecordData>& request) {
    return gql::execRequestOf(*request).variables["feed_filter_in"];
  };
  {
    gql::TakeFeedRequest feed({.requestId = "takes", .composableUid = "c1", .filterBlock = block});
    auto stream = takes.getFeed(feed, 0, 20, gql::FetchPolicy::NetworkOnly);
    // Reading the placeholder is enough here: the request is attached to it, and the server's
    // answer is not looked at.
    auto r = firstOf(stream);
    ASSERT_TRUE(r);
    EXPECT_FALSE(sentFilter(r->operationRequest.request).contains("filter_block"));
    EXPECT_EQ(r->operationRequest.requestId, "takes-0-20");
  }
  struct RenderCase {
    std::optional<std::vector<std::string>> takeUids;
    gql::Json expected;  // null: absent
  };
  // A list of take ids must go out in the order given, t3 before t1, and a missing list must leave
  // the key out. Both cases also set a single take id and a version id, which must not be sent.
  const RenderCase renderCases[] = {
      {std::nullopt, nullptr},
      {std::vector<std::string>{"t3", "t1", "t2"}, gql::Json::array({"t3", "t1", "t2"})},
  };
  for (const auto& c : renderCases) {
    gql::RenderFeedRequest feed(
        {.takeUid = "t9", .takeUids = c.takeUids, .composableVersionUid = "v1", .composableUid = "c1"});
    auto stream = renders.getFeed(feed, 0, 10, gql::FetchPolicy::NetworkOnly);
    auto r = firstOf(stream);
    ASSERT_TRUE(r);
    const gql::Json filter = sentFilter(r->operationRequest.request);
    SCOPED_TRACE(filter.dump());
    // An absent key is turned into JSON null before the comparison, so one expected value serves
    // both cases.
    EXPECT_EQ(filter.contains("take_uids") ? filter["take_uids"] : gql::Json(nullptr), c.expected);
    EXPECT_FALSE(filter.contains("take_uid"));
    EXPECT_FALSE(filter.contains("composable_version_uid"));
    EXPECT_EQ(filter["composable_uid"], "c1");
    // The render feed sets no request id, and the id stays empty: skip and limit are not joined
    // onto it as they are for takes.
    EXPECT_EQ(r->operationRequest.requestId, "");
  }
  {
    gql::JobsFeedRequest feed(
        {.requestId = "jobs", .includeProcessing = true, .includeFailed = true, .includeCancelled = true});
    auto stream = jobs.getFeed(feed, 0, 20, gql::FetchPolicy::CacheAndNetwork);
    auto r = firstOf(stream);
    ASSERT_TRUE(r);
    // The whole object is compared, so an extra key would fail too. Completed jobs were not asked
    // for, and that flag still goes out, as false.
    EXPECT_EQ(sentFilter(r->operationRequest.request), (gql::Json{{"include_processing", true},
                                                                  {"include_completed", false},
                                                                  {"include_failed", true},
                                                                  {"include_cancelled", true}}));
    // The id "jobs" given above is dropped, unlike the take feed's, which goes out with its page
    // numbers.
    EXPECT_EQ(r->operationRequest.requestId, "");
  }
  {
    // No fetch policy is passed here, so the one checked below is chosen by the repository itself.
    auto stream =
        jobs.getProcessingJobs(gql::JobsQueryRequest({.requestId = "ignored", .takeJobsToQuery = {"t2", "t1"}}));
    auto r = firstOf(stream);
    ASSERT_TRUE(r);
    EXPECT_EQ(api::GraphqlClient::policyOf(*r->request), gql::FetchPolicy::NetworkOnly);
    EXPECT_TRUE(r->request->fields()[2].isNull());  // no request id
  }
}

TEST_F(Repositories, ASilentFeedTimesOutAtEachIntervalAndStaysOpen) {
  // Holding the answer keeps the stream silent, so that whatever the log gains after the
  // placeholder comes from the clock.
  session.cloud.holdNext(QStringLiteral("/graphql"), 1);
  std::vector<std::string> log;
  gql::ComposableFeedRequest feed({.requestId = "scene-feed-global"});
  watch(composables.getFeed(feed, 0, 20, gql::FetchPolicy::NetworkOnly), 3, log);
  EXPECT_EQ(log, (std::vector<std::string>{"DataSource.None"}));
  // One second short of the ten-second interval: the log must still hold just the placeholder.
  time->advance(9s);
  EXPECT_EQ(log.size(), 1u);
  time->advance(1s);
  EXPECT_EQ(log, (std::vector<std::string>{"DataSource.None", "A timeout occured"}));
  // The wait starts again after a time-out, so the second one falls at 20 seconds in total.
  // Logging it also proves that the first did not close the stream.
  time->advance(10s);
  EXPECT_EQ(log, (std::vector<std::string>{"DataSource.None", "A timeout occured", "A timeout occured"}));
}

TEST_F(Repositories, ATimedOutStreamStillDeliversALateAnswer) {
  session.cloud.holdNext(QStringLiteral("/graphql"), 1);
  std::vector<std::string> log;
  gql::TakeFeedRequest feed({.requestId = "takes", .composableUid = "c1"});
  watch(takes.getFeed(feed, 0, 20, gql::FetchPolicy::NetworkOnly), 3, log);
  // The request travels over real HTTP, which the manual clock does not drive. The test waits
  // until the fake holds it, since otherwise the release below could find nothing to let go.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return session.cloud.heldCount() == 1; }));
  time->advance(10s);
  EXPECT_EQ(log, (std::vector<std::string>{"DataSource.None", "A timeout occured"}));
  ASSERT_EQ(session.cloud.releaseHeld(), 1);
  // The time-out was reported to the reader without cancelling the request, so the released answer
  // arrives as the third outcome.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return log.size() == 3; }));
  EXPECT_EQ(log, (std::vector<std::string>{"DataSource.None", "A timeout occured", "DataSource.Link"}));
}

TEST_F(Repositories, BatchExportAndDeleteWaitFiveSeconds) {
  // Two requests are held, one for the export and one for the delete; with one, the other call
  // would be answered.
  session.cloud.holdNext(QStringLiteral("/graphql"), 2);
  std::vector<std::string> exportLog, deleteLog;
  watch(takes.batchExport(gql::GUidType::RenderUidType, {"r1", "r2"}), 2, exportLog);
  watch(takes.batchDelete(gql::GUidType::TakeUidType, {"t1"}), 2, deleteLog);
  // At four seconds the delete is still silent, and at five both have timed out: half the ten
  // seconds that the feeds wait.
  time->advance(4s);
  EXPECT_EQ(deleteLog.size(), 1u);
  time->advance(1s);
  EXPECT_EQ(exportLog.back(), "A timeout occured");
  EXPECT_EQ(deleteLog.back(), "A timeout occured");
}

TEST_F(Repositories, AMutationAnsweredAfterThirtySecondsCompletes) {
  auto account = session.client(session.openBox(), session.accountIdToken());  // only accounts upload
  // This repository gets a source of its own because the fixture's client is anonymous. It shares
  // the fixture's clock, so the advances below would set off a time-out if one were being watched.
  api::UploadSlotRepositoryImpl uploadSlots{[c = account] { return givenClient(c); }, time};
  session.cloud.holdNext(QStringLiteral("/graphql"), 1);
  std::vector<std::string> log;
  gql::GCreateUploadSlotVarsBuilder vars;
  vars.upload_slot_in().set_checksum("1B2M2Y8AsgTpgAmY7PhCfg==").set_file_class(gql::GFileClass::asset_glb);
  auto stream = uploadSlots.createUploadSlot(vars);
  watch(stream, 2, log);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return session.cloud.heldCount() == 1; }));
  // Sixty seconds pass in two steps, six times the feeds' interval, with the request held
  // throughout.
  time->advance(30s);
  time->advance(30s);
  EXPECT_EQ(log, (std::vector<std::string>{"DataSource.None"}));  // no time-out for mutations
  ASSERT_EQ(session.cloud.releaseHeld(), 1);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return log.size() == 2; }));
  EXPECT_EQ(log.back(), "DataSource.Link");
  // Once the answer is in, the stream must leave no wait behind on the clock.
  EXPECT_EQ(time->pendingWaits(), 0u);
}

}  // namespace
