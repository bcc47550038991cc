// The first answer of a request, as every one-answer caller and the feeds take it: from the
// response stream itself, from a repository's stream over real HTTP to the fake cloud, and from a
// feed page's stream; its time-out on an injected clock.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/api/graphql/first_answer.h"
#include "app/api/repositories/remote_config_repository.h"
#include "app/api/repositories/take_repository.h"
#include "app/api/repositories/upload_slot_repository.h"
#include "app/utils/async.h"
#include "gql/remote_config/get_remote_config_latest.h"
#include "tests/support/graphql_session.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// What firstAnswer came to: nothing yet, an answer, the stream's end, or the text of its failure.
template <typename Answer>
struct AnswerOutcome {
  bool done = false;
  std::optional<Answer> answer;
  std::optional<std::string> failure;
};

template <typename Answer, typename Task>
QCoro::Task<> recordFirstAnswer(Task task, std::shared_ptr<AnswerOutcome<Answer>> out) {
  try {
    out->answer = co_await std::move(task);
  } catch (const std::exception& e) {
    out->failure = e.what();
  }
  out->done = true;
}

template <typename Answer, typename Task>
std::shared_ptr<AnswerOutcome<Answer>> startFirstAnswer(Task task) {
  auto out = std::make_shared<AnswerOutcome<Answer>>();
  launch(recordFirstAnswer<Answer>(std::move(task), out), "first answer test");
  return out;
}

gql::RecordPtr remoteConfigRequest(gql::FetchPolicy policy) {
  return gql::GGetRemoteConfigLatestReq::create(
      [&](gql::GGetRemoteConfigLatestReqBuilder& b) { b.set_fetchPolicy(policy); });
}

api::GraphqlResponse responseOf(gql::RecordPtr request, DataSource source) {
  api::GraphqlResponse r;
  r.request = std::move(request);
  r.dataSource = source;
  return r;
}

bool sameResponse(const api::GraphqlResponse& a, const api::GraphqlResponse& b) {
  return a.request == b.request && a.dataSource == b.dataSource && a.data == b.data &&
         a.graphqlErrors == b.graphqlErrors && a.linkException == b.linkException;
}

QCoro::Task<api::GraphqlClientPtr> clientOf(api::GraphqlClientPtr client) { co_return client; }
QCoro::Task<api::GraphqlClientPtr> noClient() {
  throw std::runtime_error("no client for the account");
  co_return api::GraphqlClientPtr{};
}

struct FirstAnswerOverHttp : ::testing::Test {
  fakes::GraphqlSession session;
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  api::GraphqlClientPtr client = session.client(session.openBox(), session.anonymousIdToken());
  api::ClientSource source = [c = client] { return clientOf(c); };
};

}  // namespace

// Only an answer with no source, no errors and no data is the placeholder; a failure without a
// source is the answer, and so is anything after the placeholder that is this request's own.
TEST(FirstAnswer, PassesOverOnlyThePlaceholderAndAnswersOfOtherRequests) {
  const gql::RecordPtr sent = remoteConfigRequest(gql::FetchPolicy::NetworkOnly);
  const gql::RecordPtr cacheFirst = remoteConfigRequest(gql::FetchPolicy::CacheAndNetwork);
  const gql::RecordPtr other = remoteConfigRequest(gql::FetchPolicy::NetworkOnly);
  const api::GraphqlResponse placeholder = responseOf(sent, DataSource::None_);
  auto with = [](api::GraphqlResponse r, auto change) {
    change(r);
    return r;
  };
  const api::GraphqlResponse unsent = with(placeholder, [](auto& r) { r.linkException = "could not send"; });
  const api::GraphqlResponse refused = with(placeholder, [](auto& r) {
    r.graphqlErrors = std::vector<api::GraphqlError>{{"refused", {}}};
  });
  const api::GraphqlResponse noSourceData = with(placeholder, [&](auto& r) { r.data = other; });
  const api::GraphqlResponse fromLink = with(responseOf(sent, DataSource::Link), [&](auto& r) { r.data = other; });
  const api::GraphqlResponse fromCache = with(responseOf(sent, DataSource::Cache), [&](auto& r) { r.data = other; });
  const api::GraphqlResponse otherRequests =
      with(responseOf(other, DataSource::Link), [&](auto& r) { r.data = other; });
  struct Case {
    const char* name;
    std::vector<api::GraphqlResponse> pushed;
    int expected;  // index into pushed; -1: the stream ends without an answer
  };
  const std::vector<Case> cases{
      {"a network answer", {placeholder, fromLink}, 1},
      {"a failure with no source", {placeholder, unsent}, 1},
      {"service errors with no source", {placeholder, refused}, 1},
      {"data with no source", {placeholder, noSourceData}, 1},
      {"a failure before any placeholder", {unsent}, 0},
      {"the end after the placeholder", {placeholder}, -1},
      {"another request's answer on the shared channel", {placeholder, otherRequests, fromLink}, 2},
      {"a cache notice to a request that does not read the cache", {placeholder, fromCache, fromLink}, 2},
      {"the cache's answer to a request that reads it",
       {responseOf(cacheFirst, DataSource::None_), with(fromCache, [&](auto& r) { r.request = cacheFirst; })},
       1},
  };
  for (const Case& c : cases) {
    auto stream = std::make_shared<api::ResponseStream>();
    for (const auto& r : c.pushed) stream->push(r);
    stream->end();
    const std::optional<api::GraphqlResponse> answer = fakes::runTask(api::firstAnswer(stream));
    if (c.expected < 0) {
      EXPECT_FALSE(answer) << c.name;
      continue;
    }
    ASSERT_TRUE(answer) << c.name;
    EXPECT_TRUE(sameResponse(*answer, c.pushed[c.expected])) << c.name;
  }
}

// The client that cannot be had answers at once, with source none: its text reaches the caller
// instead of the time-out that once stood in for it.
TEST_F(FirstAnswerOverHttp, AFailureWithNoSourceReachesTheCallerAtOnce) {
  api::ClientSource failing = [] { return noClient(); };
  api::RemoteConfgRepositoryImpl repository{failing, time};
  auto outcome = startFirstAnswer<api::GraphqlResponse>(
      api::firstAnswer(repository.getLatestRemoteConfig(gql::FetchPolicy::NetworkOnly)));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return outcome->done; }));
  ASSERT_TRUE(outcome->answer);
  EXPECT_EQ(outcome->answer->dataSource, DataSource::None_);
  EXPECT_EQ(outcome->answer->linkException, "no client for the account");
  EXPECT_FALSE(outcome->failure);
}

// A request whose repository sets no watch waits the limit given, then fails; an answer in time
// ends the wait, and the time-out that comes later changes nothing.
TEST_F(FirstAnswerOverHttp, TimesOutWithoutAnAnswerAndNotAfterOne) {
  api::UploadSlotRepositoryImpl uploadSlots{source, time};
  gql::GCreateUploadSlotVarsBuilder vars;
  vars.upload_slot_in().set_checksum("c2x1bA==").set_file_class(gql::GFileClass::asset_glb);

  session.cloud.holdNext(QStringLiteral("/graphql"), 1);
  auto held = startFirstAnswer<api::GraphqlResponse>(api::firstAnswer(uploadSlots.createUploadSlot(vars), time, 10s));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return session.cloud.heldCount() == 1; }));
  time->advance(9s);
  EXPECT_FALSE(held->done);
  time->advance(1s);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return held->done; }));
  EXPECT_EQ(held->failure, "A timeout occured");
  EXPECT_FALSE(held->answer);
  session.cloud.releaseHeld();

  api::RemoteConfgRepositoryImpl config{source, time};
  auto answered = startFirstAnswer<api::GraphqlResponse>(
      api::firstAnswer(config.getLatestRemoteConfig(gql::FetchPolicy::NetworkOnly), time, 10s));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return answered->done; }));
  ASSERT_TRUE(answered->answer);
  EXPECT_EQ(answered->answer->dataSource, DataSource::Link);
  EXPECT_TRUE(answered->answer->data);
  time->advance(10s);
  EXPECT_FALSE(answered->failure);
}

// A feed page's stream: its first answer past the placeholder, and its repository's time-out
// raised to the caller.
TEST_F(FirstAnswerOverHttp, AFeedPageGivesItsAnswerOrItsRepositorysTimeout) {
  api::TakeRepositoryImpl takes{source, time};
  const gql::TakeFeedRequest feed({.requestId = "takes", .composableUid = "c1"});
  using Page = api::AnswerOf<api::TakeRepositoryImpl::Stream>;

  auto answered = startFirstAnswer<Page>(api::firstAnswer(takes.getFeed(feed, 0, 20, gql::FetchPolicy::NetworkOnly)));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return answered->done; }));
  ASSERT_TRUE(answered->answer);
  EXPECT_EQ(answered->answer->dataSource, DataSource::Link);
  EXPECT_FALSE(answered->answer->hasErrors());

  session.cloud.holdNext(QStringLiteral("/graphql"), 1);
  auto held = startFirstAnswer<Page>(api::firstAnswer(takes.getFeed(feed, 20, 20, gql::FetchPolicy::NetworkOnly)));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return session.cloud.heldCount() == 1; }));
  time->advance(api::kFeedTimeout);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return held->done; }));
  EXPECT_EQ(held->failure, "A timeout occured");
  session.cloud.releaseHeld();
}
