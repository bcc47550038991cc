// The render feed request: a value keyed by every field, its log line, and the request of one
// of its pages.

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <unordered_set>

#include "gql/renders/get_render_feed_peek.h"
#include "gql/renders/graphql/request_models/render_feed_request.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {
using namespace testing_support;

using Fields = RenderFeedRequest::Fields;

// What the render view asks for a scene: its still and video renders in the default status.
Fields sceneRenders(std::optional<std::vector<std::string>> takes, std::optional<int64_t> workspace) {
  // requestId, takeUid and composableVersionUid are left at their defaults, which the text form
  // below prints as null. The tests then set them one at a time where they matter.
  return {.statusTypes = {GRenderStatusType::DefaultRenderStatus},
          .renderTypes = {GRenderTypeKey::StillRenderType, GRenderTypeKey::VideoRenderType},
          .takeUids = std::move(takes),
          .composableUid = "sc-1",
          .ordering = GOrdering::descending,
          .workspaceId = workspace};
}

TEST(RenderFeedRequest, EveryFieldTakesPartInEqualityAndHash) {
  const RenderFeedRequest base(sceneRenders(std::vector<std::string>{"t1", "t2"}, 7));
  EXPECT_EQ(base, RenderFeedRequest(sceneRenders(std::vector<std::string>{"t1", "t2"}, 7)));
  EXPECT_EQ(base.hash(), RenderFeedRequest(sceneRenders(std::vector<std::string>{"t1", "t2"}, 7)).hash());

  // Each entry alters one field of the same starting value, so a failure points at the field that
  // equality ignores. The two reordering entries show that the lists compare as sequences, not as
  // sets.
  const std::vector<std::pair<const char*, std::function<void(Fields&)>>> changes = {
      {"requestId", [](Fields& f) { f.requestId = "renders"; }},
      {"statusTypes", [](Fields& f) { f.statusTypes.push_back(GRenderStatusType::FailedRenderStatus); }},
      {"renderTypes in another order",
       [](Fields& f) {
         f.renderTypes = {GRenderTypeKey::VideoRenderType, GRenderTypeKey::StillRenderType};
       }},
      {"takeUid", [](Fields& f) { f.takeUid = "t1"; }},
      {"takeUids in another order",
       [](Fields& f) {
         f.takeUids = std::vector<std::string>{"t2", "t1"};
       }},
      {"takeUids absent", [](Fields& f) { f.takeUids = std::nullopt; }},
      {"takeUids empty", [](Fields& f) { f.takeUids = std::vector<std::string>{}; }},
      {"composableVersionUid", [](Fields& f) { f.composableVersionUid = "v1"; }},
      {"composableUid", [](Fields& f) { f.composableUid = "sc-2"; }},
      {"ordering", [](Fields& f) { f.ordering = GOrdering::ascending; }},
      {"workspaceId", [](Fields& f) { f.workspaceId = std::nullopt; }},
  };
  // The set starts with the base feed and gathers each changed one. An insert succeeds only if no
  // equal feed is present, so the eleven changes must differ from one another as well as from the
  // base, and the set ends with twelve entries.
  std::unordered_set<RenderFeedRequest> feeds = {base};
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // Built afresh in each round, so that changes do not pile up and hide a field that is left out
    // of the comparison.
    Fields f = sceneRenders(std::vector<std::string>{"t1", "t2"}, 7);
    change(f);
    const RenderFeedRequest changed(std::move(f));
    // Tests the operator directly. The insert below could succeed through a differing hash alone,
    // without the operator being called.
    EXPECT_FALSE(changed == base);
    EXPECT_TRUE(feeds.insert(changed).second);
  }
  // An empty take list and an absent one are different feeds.
  EXPECT_FALSE(RenderFeedRequest(sceneRenders(std::vector<std::string>{}, 7)) ==
               RenderFeedRequest(sceneRenders(std::nullopt, 7)));
  // The lists are read-only views.
  static_assert(std::is_const_v<std::remove_reference_t<decltype(base.statusTypes())>>);
  // The reference is removed first because std::is_const is false for a reference type, even one
  // that refers to something const. An accessor returning a mutable reference would stop the build
  // here.
  static_assert(std::is_const_v<std::remove_reference_t<decltype(base.renderTypes())>>);
  static_assert(std::is_const_v<std::remove_reference_t<decltype(base.takeUids())>>);
  EXPECT_EQ(RenderFeedRequest(sceneRenders(std::nullopt, 7)).takeUids(), std::nullopt);
}

TEST(RenderFeedRequest, TextFormNamesEveryFieldInOrder) {
  struct Case {
    Fields fields;
    const char* text;
  };
  // The three cases cover the usual feed, the defaults and a feed with each field set. The last
  // one uses an empty take list and workspace 0, which must print as [] and 0 and not as null. The
  // default ordering prints as descending.
  const Case cases[] = {
      {sceneRenders(std::vector<std::string>{"t1", "t2"}, 7),
       "RenderFeedRequest(requestId: null, statusTypes: [DefaultRenderStatus], renderTypes: [StillRenderType, "
       "VideoRenderType], takeUid: null, takeUids: [t1, t2], composableVersionUid: null, composableUid: sc-1, "
       "ordering: descending, workspaceId: 7)"},
      {Fields{},
       "RenderFeedRequest(requestId: null, statusTypes: [], renderTypes: [], takeUid: null, takeUids: null, "
       "composableVersionUid: null, composableUid: null, ordering: descending, workspaceId: null)"},
      {Fields{.requestId = "r",
              .statusTypes = {GRenderStatusType::QueuedRenderStatus, GRenderStatusType::BuildingRenderStatus},
              .renderTypes = {GRenderTypeKey::SplatRenderType},
              .takeUid = "t",
              .takeUids = std::vector<std::string>{},
              .composableVersionUid = "v",
              .composableUid = "c",
              .ordering = GOrdering::favourite_collection_count_asc,
              .workspaceId = 0},
       "RenderFeedRequest(requestId: r, statusTypes: [QueuedRenderStatus, BuildingRenderStatus], renderTypes: "
       "[SplatRenderType], takeUid: t, takeUids: [], composableVersionUid: v, composableUid: c, ordering: "
       "favourite_collection_count_asc, workspaceId: 0)"},
  };
  for (const Case& c : cases) EXPECT_EQ(RenderFeedRequest(c.fields).toString(), c.text);
}

TEST(RenderFeedRequest, PageRequestCarriesTheFilterAndPageButNoRequestId) {
  struct Case {
    const char* what;
    Fields fields;
    int64_t skip;
    std::optional<FetchPolicy> policy;
    // The exact text of the dumped variables, so key order counts too. The filter writes
    // composable_uid before composable_version_uid, the reverse of the order in the feed's text
    // form.
    const char* variables;
  };
  // Sets the fields that sceneRenders leaves out. The request id is among them on purpose: it must
  // not appear in the variables, nor as the id of the page request.
  Fields everything = sceneRenders(std::vector<std::string>{"t1", "t2"}, 7);
  everything.requestId = "scene-renders";
  everything.takeUid = "t0";
  everything.composableVersionUid = "v1";
  // Absent values drop their key from the filter, while empty lists are written as []. That is why
  // the default feed still sends status_types and render_types but no take_uids.
  const Case cases[] = {
      {"no take selected, no workspace", sceneRenders(std::nullopt, std::nullopt), 0, std::nullopt,
       R"({"feed_filter_in":{"composable_uid":"sc-1","status_types":["DefaultRenderStatus"],)"
       R"("render_types":["StillRenderType","VideoRenderType"],"ordering":"descending"},"skip":0,"limit":24})"},
      {"takes and a workspace", sceneRenders(std::vector<std::string>{"t1", "t2"}, 7), 48, FetchPolicy::NetworkOnly,
       R"({"feed_filter_in":{"take_uids":["t1","t2"],"composable_uid":"sc-1","status_types":["DefaultRenderStatus"],)"
       R"("render_types":["StillRenderType","VideoRenderType"],"ordering":"descending","workspace_id":7},)"
       R"("skip":48,"limit":24})"},
      {"every field", everything, 24, FetchPolicy::CacheAndNetwork,
       R"({"feed_filter_in":{"take_uid":"t0","take_uids":["t1","t2"],"composable_uid":"sc-1",)"
       R"("composable_version_uid":"v1","status_types":["DefaultRenderStatus"],)"
       R"("render_types":["StillRenderType","VideoRenderType"],"ordering":"descending","workspace_id":7},)"
       R"("skip":24,"limit":24})"},
      {"empty lists stay in the filter", Fields{}, 0, FetchPolicy::CacheFirst,
       R"({"feed_filter_in":{"status_types":[],"render_types":[],"ordering":"descending"},"skip":0,"limit":24})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The limit is 24 in all cases, so skip 0, 24 and 48 ask for the first, second and third page.
    auto req = renderFeedPageReq(RenderFeedRequest(c.fields), c.skip, 24, c.policy);
    EXPECT_EQ(req->execRequest().variables.dump(), c.variables);
    EXPECT_EQ(req->fetchPolicy(), c.policy);
    EXPECT_EQ(req->requestId(), std::nullopt);
    EXPECT_TRUE(req->executeOnListen());
    EXPECT_EQ(req->optimisticResponse(), nullptr);
    EXPECT_EQ(req->updateCacheHandlerKey(), std::nullopt);
    EXPECT_EQ(req->updateCacheHandlerContext(), nullptr);
    EXPECT_EQ(req->operation().operationName, "GetRenderFeedPeek");
    // The exact list of keys that the request writes, in order. The null handler key, context,
    // optimistic response and request id leave no key behind, and fetchPolicy comes last and only
    // when a policy was given.
    std::vector<std::string> written = {"vars", "operation", "executeOnListen"};
    if (c.policy) written.push_back("fetchPolicy");
    EXPECT_EQ(keysOf(req->toJson()), written);
  }
  // The same page of equal feeds is an equal request; the feed's request id is not part of it.
  Fields named = sceneRenders(std::nullopt, 3);
  named.requestId = "renders-of-sc-1";
  // One feed has a request id and the other has none, yet their page requests are equal. Two feeds
  // that are themselves unequal can therefore lead to the same request.
  EXPECT_EQ(*renderFeedPageReq(RenderFeedRequest(named), 0, 24, FetchPolicy::NetworkOnly),
            *renderFeedPageReq(RenderFeedRequest(sceneRenders(std::nullopt, 3)), 0, 24, FetchPolicy::NetworkOnly));
  // Same feed and policy, with skip 0 against skip 24: the page position alone must separate the
  // requests.
  EXPECT_FALSE(*renderFeedPageReq(RenderFeedRequest(named), 0, 24, FetchPolicy::NetworkOnly) ==
               *renderFeedPageReq(RenderFeedRequest(named), 24, 24, FetchPolicy::NetworkOnly));
}

// One feed item with only its required keys, in another order than the written one.
Json minimalItem() {
  // Holds no __typename, so the type name seen in the written item comes from the record's preset.
  // The optional thumbnail and duration keys are left out too.
  return {{"owner_id", 7},
          {"status", {{"__typename", "DefaultRenderStatus"}}},
          {"render_type_key", "SpinRenderType"},
          {"aspect_ratio_as_fraction", 0.5625},
          {"updated_at", "2024-03-01T10:00:01.000Z"},
          {"created_at", "2024-03-01T10:00:00.000Z"},
          {"uid", "render-1"},
          {"id", 11}};
}

// Turns the outcome into text: the exception's message when reading fails, or an empty string when
// the page reads. This lets one table hold both good and bad input.
std::string feedPageFailure(const Json& page) {
  try {
    GGetRenderFeedPeekReq::parseData(page);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(RenderFeedPage, ItemsReadStrictlyAndWriteTheirRequiredKeysFirst) {
  const std::string item = "GGetRenderFeedPeekData_getRenderPeekFeed";
  // Errors are wrapped once per level on the way out: first the item, then the list, then the
  // root. The text therefore starts with the root class and ends with the actual cause.
  const std::string outer = "Deserializing to 'GGetRenderFeedPeekData' failed due to: Deserializing to '[" + item +
                            "!]' failed due to: Deserializing to '" + item + "' failed due to: ";
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    std::string failure;  // empty: the page reads
  };
  // A missing key and a null one give the same message for a required field, while a null optional
  // field reads. The owner 7.0 is refused although its value is whole, since it arrives as a
  // floating-point number. The word "type" is a marker for that case and not an expected message.
  const Case cases[] = {
      {"no owner", [](Json& j) { j.erase("owner_id"); },
       outer + "Tried to construct class \"" + item + "\" with null for non-nullable field \"owner_id\"."},
      {"a null owner", [](Json& j) { j["owner_id"] = nullptr; },
       outer + "Tried to construct class \"" + item + "\" with null for non-nullable field \"owner_id\"."},
      {"no status", [](Json& j) { j.erase("status"); },
       outer + "Tried to construct class \"" + item + "\" with null for non-nullable field \"status\"."},
      {"an owner with a fraction", [](Json& j) { j["owner_id"] = 7.0; }, "type"},
      {"a null thumbnail", [](Json& j) { j["thumbnail_download_url"] = nullptr; }, ""},
      {"unknown keys at every level",
       [](Json& j) {
         j["colour"] = "red";
         j["status"]["progress"] = 3;
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json j = minimalItem();
    c.change(j);
    // The inner braces make a list of one item. The cursor key is unknown at the root and is sent
    // in each case, so together with colour and progress the last case has unknown keys on all
    // three levels.
    const std::string failure = feedPageFailure(Json{{"getRenderPeekFeed", {j}}, {"cursor", 1}});
    // rfind with position 0 matches only at the start, so this checks the three wrapping levels
    // and leaves the wording of the type error open.
    if (c.failure == "type") EXPECT_EQ(failure.rfind(outer, 0), 0u) << failure;
    else EXPECT_EQ(failure, c.failure);
  }
  // A null entry fails the whole page even after a good item. It is not skipped.
  EXPECT_NE(feedPageFailure(Json{{"getRenderPeekFeed", {minimalItem(), nullptr}}}), "");

  // A kind of render that the schema does not list still reads; the nine required keys are
  // written in their order, and nothing else.
  auto page = GGetRenderFeedPeekReq::parseData(Json{{"getRenderPeekFeed", {minimalItem()}}});
  const GRenderPeek& peek = page->getRenderPeekFeed()[0];
  EXPECT_EQ(peek.render_type_key(), "SpinRenderType");
  EXPECT_EQ(peek.G__typename(), "RenderPeek");
  EXPECT_EQ(keysOf(page->getRenderPeekFeed()[0].toJson()),
            (std::vector<std::string>{"__typename", "id", "uid", "created_at", "updated_at", "aspect_ratio_as_fraction",
                                      "render_type_key", "status", "owner_id"}));

  // The main window drops deleted renders by rebuilding the cached page.
  Json second = minimalItem();
  // Only the uid differs. Both items keep id 11, so the dropping below can tell them apart by uid
  // alone.
  second["uid"] = "render-2";
  auto cached = GGetRenderFeedPeekReq::parseData(Json{{"getRenderPeekFeed", {minimalItem(), second}}});
  // Each predicate is paired with the uids that must remain, in their old order: one dropped, all
  // dropped, none dropped. Dropping all leaves an empty list, which is still a valid page.
  const std::pair<std::function<bool(const GGetRenderFeedPeekData_getRenderPeekFeed&)>, std::vector<std::string>>
      drops[] = {
          {[](const auto& r) { return r.uid() == "render-1"; }, {"render-2"}},
          {[](const auto&) { return true; }, {}},
          {[](const auto&) { return false; }, {"render-1", "render-2"}},
      };
  for (const auto& [drop, kept] : drops) {
    // The builder starts from the cached page's content, removeWhere takes out the matching items,
    // and the result is a page of its own. The cached page is used again in the next round, so a
    // change to it would upset the later cases.
    auto rebuilt = cached->rebuild([&](GGetRenderFeedPeekDataBuilder& b) { b.getRenderPeekFeed().removeWhere(drop); });
    std::vector<std::string> uids;
    for (const GRenderPeek& r : rebuilt->getRenderPeekFeed()) uids.push_back(r.uid());
    EXPECT_EQ(uids, kept);
    EXPECT_EQ(rebuilt->G__typename(), "Query");
  }
  EXPECT_EQ(cached->getRenderPeekFeed().size(), 2u) << "the cached page itself is left alone";
}

}  // namespace
}  // namespace vorlane::gql
