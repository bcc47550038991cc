// The jobs feed and processing-jobs request models: values, log lines and the requests built
// from them.

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <unordered_set>

#include "gql/jobs/get_jobs_feed.h"
#include "gql/jobs/get_processing_jobs.h"
#include "gql/jobs/graphql/request_models/jobs_requests.h"

namespace vorlane::gql {
namespace {

using FeedFields = JobsFeedRequest::Fields;

// The cloud-jobs panel's feed: everything but completed jobs.
FeedFields panelFeed() {
  // The request id is not named in the initializer, so it keeps its default, which the text forms
  // below print as null.
  return {.includeProcessing = true, .includeCompleted = false, .includeFailed = true, .includeCancelled = true};
}

// Each entry in the table changes exactly one field of the panel's feed. A field left out of
// equality would make its variant equal to the panel and fail under that field's name. A new field
// of the model needs its own entry here, as nothing else in the test would notice it.
TEST(JobsFeedRequest, EveryFieldTakesPartInEqualityAndHash) {
  const JobsFeedRequest panel(panelFeed());
  EXPECT_EQ(panel, JobsFeedRequest(panelFeed()));
  EXPECT_EQ(panel.hash(), JobsFeedRequest(panelFeed()).hash());
  const std::vector<std::pair<const char*, std::function<void(FeedFields&)>>> changes = {
      {"requestId", [](FeedFields& f) { f.requestId = "jobs"; }},
      {"includeProcessing", [](FeedFields& f) { f.includeProcessing = false; }},
      {"includeCompleted", [](FeedFields& f) { f.includeCompleted = true; }},
      {"includeFailed", [](FeedFields& f) { f.includeFailed = false; }},
      {"includeCancelled", [](FeedFields& f) { f.includeCancelled = false; }},
  };
  // The set keeps every variant it has taken, so each insertion is checked against the panel and
  // against all earlier variants. After the fifth change it holds six feeds.
  std::unordered_set<JobsFeedRequest> feeds = {panel};
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    FeedFields f = panelFeed();
    change(f);
    EXPECT_FALSE(JobsFeedRequest(f) == panel);
    // The second member of the result is false when an equal feed is already in the set, so true
    // proves the variant is new to it.
    EXPECT_TRUE(feeds.insert(JobsFeedRequest(f)).second);
  }
}

// The forms are compared as whole strings, which pins field order and separators. An absent id
// prints as null, text values print without quotes, and a list prints in brackets with its
// elements split by a comma and a space.
TEST(JobRequestModels, TextForms) {
  FeedFields named = panelFeed();
  named.requestId = "cloud-jobs";
  const std::pair<std::string, const char*> cases[] = {
      {JobsFeedRequest(panelFeed()).toString(),
       "JobsFeedRequest(requestId: null, includeProcessing: true, includeCompleted: false, includeFailed: true, "
       "includeCancelled: true)"},
      {JobsFeedRequest(named).toString(),
       "JobsFeedRequest(requestId: cloud-jobs, includeProcessing: true, includeCompleted: false, includeFailed: "
       "true, includeCancelled: true)"},
      {JobsQueryRequest({}).toString(), "JobsQueryRequest(requestId: null, takeJobsToQuery: [])"},
      {JobsQueryRequest({.takeJobsToQuery = {"a", "b"}}).toString(),
       "JobsQueryRequest(requestId: null, takeJobsToQuery: [a, b])"},
      {JobsQueryRequest({.requestId = "q", .takeJobsToQuery = {"a"}}).toString(),
       "JobsQueryRequest(requestId: q, takeJobsToQuery: [a])"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(JobsQueryRequest, ListsCompareElementByElementInOrder) {
  struct Case {
    JobsQueryRequest a, b;
    bool equal;
  };
  // The pairs cover an unset list against an explicitly empty one, reordered uids, a repeated uid,
  // and equal lists under different ids. Only the first two pairs are equal, so duplicates count
  // and the id takes part as well.
  const Case cases[] = {
      {JobsQueryRequest({}), JobsQueryRequest({.takeJobsToQuery = {}}), true},
      {JobsQueryRequest({.takeJobsToQuery = {"a", "b"}}), JobsQueryRequest({.takeJobsToQuery = {"a", "b"}}), true},
      {JobsQueryRequest({.takeJobsToQuery = {"a", "b"}}), JobsQueryRequest({.takeJobsToQuery = {"b", "a"}}), false},
      {JobsQueryRequest({.takeJobsToQuery = {"a"}}), JobsQueryRequest({.takeJobsToQuery = {"a", "a"}}), false},
      {JobsQueryRequest({.takeJobsToQuery = {"a"}}), JobsQueryRequest({.requestId = "q", .takeJobsToQuery = {"a"}}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.toString() + " / " + c.b.toString());
    EXPECT_EQ(c.a == c.b, c.equal);
    // Equal requests must share a hash. Unequal ones may collide in general, so the loop asks
    // nothing of their hashes.
    if (c.equal) {
      EXPECT_EQ(c.a.hash(), c.b.hash());
    }
  }
  // The hash depends on the order of the uids.
  EXPECT_NE(JobsQueryRequest({.takeJobsToQuery = {"a", "b"}}).hash(),
            JobsQueryRequest({.takeJobsToQuery = {"b", "a"}}).hash());
  // This is checked at compile time, and the call inside decltype is never run. The accessor must
  // give the list out as const, so callers cannot use it to change the uids that equality and hash
  // depend on.
  static_assert(std::is_const_v<std::remove_reference_t<decltype(JobsQueryRequest({}).takeJobsToQuery())>>);
}

// Variables are compared as dumped text, not as parsed JSON, so the order of keys is checked along
// with their values.
TEST(JobRequestModels, RequestsBuiltFromThem) {
  struct Case {
    const char* what;
    std::function<std::shared_ptr<const RecordData>()> build;
    const char* variables;
    std::optional<FetchPolicy> policy;
  };
  FeedFields named = panelFeed();
  named.requestId = "cloud-jobs";
  const Case cases[] = {
      {"the panel's second page",
       [] { return jobsFeedPageReq(JobsFeedRequest(panelFeed()), 20, 20, FetchPolicy::NetworkOnly); },
       R"({"feed_filter_in":{"include_processing":true,"include_completed":false,"include_failed":true,)"
       R"("include_cancelled":true},"skip":20,"limit":20})",
       FetchPolicy::NetworkOnly},
      {"a feed with an id and every flag off",
       [] { return jobsFeedPageReq(JobsFeedRequest({.requestId = "x"}), 0, 10, std::nullopt); },
       R"({"feed_filter_in":{"include_processing":false,"include_completed":false,"include_failed":false,)"
       R"("include_cancelled":false},"skip":0,"limit":10})",
       std::nullopt},
      {"two takes in the caller's order",
       [] {
         // The takes are given as t2 before t1, so sorting them would show in the expected text.
         // The id q must not appear in the variables.
         return processingJobsReq(JobsQueryRequest({.requestId = "q", .takeJobsToQuery = {"t2", "t1"}}));
       },
       R"({"query_in":{"take_jobs_to_query":["t2","t1"]}})", FetchPolicy::NetworkOnly},
      {"no takes", [] { return processingJobsReq(JobsQueryRequest({})); }, R"({"query_in":{"take_jobs_to_query":[]}})",
       FetchPolicy::NetworkOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rec = c.build();
    const Json json = rec->toJson();
    EXPECT_EQ(json.at("vars").dump(), c.variables);
    // Two of the four models carry an id, yet no built request may have one in its JSON.
    EXPECT_FALSE(json.contains("requestId"));
    // The loop checks only whether a policy is written. Its value is checked on the two requests
    // built after the loop.
    EXPECT_EQ(json.contains("fetchPolicy"), c.policy.has_value());
    EXPECT_EQ(json.at("executeOnListen"), true);
    for (const char* unset : {"optimisticResponse", "updateCacheHandlerKey", "updateCacheHandlerContext"})
      EXPECT_FALSE(json.contains(unset)) << unset;
  }
  auto feed = jobsFeedPageReq(JobsFeedRequest(named), 0, 20, FetchPolicy::NetworkOnly);
  EXPECT_EQ(feed->fetchPolicy(), FetchPolicy::NetworkOnly);
  EXPECT_EQ(feed->requestId(), std::nullopt);
  // What is executed must be the same JSON as the request's own variables record gives.
  EXPECT_EQ(feed->execRequest().variables, feed->vars().toJson());
  // The feed's request id is not sent: equal pages of feeds that differ only in it are equal.
  EXPECT_EQ(*feed, *jobsFeedPageReq(JobsFeedRequest(panelFeed()), 0, 20, FetchPolicy::NetworkOnly));
  auto query = processingJobsReq(JobsQueryRequest({.takeJobsToQuery = {"a", "b"}}));
  EXPECT_EQ(query->fetchPolicy(), FetchPolicy::NetworkOnly);
  EXPECT_EQ(query->requestId(), std::nullopt);
  EXPECT_EQ(query->vars().query_in().take_jobs_to_query().toVector(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(query->operation().operationName, "GetProcessingJobs");
}

}  // namespace
}  // namespace vorlane::gql
