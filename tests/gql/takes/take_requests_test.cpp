// Operation requests of the take area: the take feed with its feed request, retry and batch delete.

#include <gtest/gtest.h>

#include <type_traits>
#include <unordered_set>

#include "gql/takes/batch_delete_take.h"
#include "gql/takes/get_take_feed_peek.h"
#include "gql/takes/graphql/request_models/take_feed_request.h"
#include "gql/takes/retry_take.h"
#include "lib/graphql/printer.h"
#include "tests/gql/takes/take_json.h"

namespace vorlane::gql {
namespace {

using test::fullPeek;
using test::keysOf;

// The scene detail's request for a scene and the selected workspace, if any.
TakeFeedRequest sceneDetail(const std::string& uid, std::optional<int64_t> workspace) {
  // The id spells out the workspace so that feeds of different workspaces get different ids: scene
  // sc-1 with workspace 7 gives "scene-detail-sc-1-7", and without one "scene-detail-sc-1-null".
  // Ordering and filter block are not named and keep their defaults.
  return TakeFeedRequest({.requestId = "scene-detail-" + uid + "-" + (workspace ? std::to_string(*workspace) : "null"),
                          .statusTypes = {GTakeStatusType::DefaultTakeStatus},
                          .takeTypes = {GTakeTypeKey::StillARTakeType, GTakeTypeKey::VideoARTakeType},
                          .composableUid = uid,
                          .workspaceId = workspace});
}

TEST(TakeFeedRequest, IsAValueKeyedByEveryField) {
  auto a = sceneDetail("sc-1", std::nullopt);
  EXPECT_EQ(a, sceneDetail("sc-1", std::nullopt));
  EXPECT_EQ(a.hash(), sceneDetail("sc-1", std::nullopt).hash());
  // Neither value was passed in, so these are the defaults: newest-style callers can leave both
  // out and get a descending feed without a filter block.
  EXPECT_EQ(a.ordering(), GOrdering::descending);
  EXPECT_EQ(a.filterBlock(), nullptr);

  // Keeps the id and the rest of a and changes only the order of the take types. The feeds must
  // differ, so the lists compare as sequences and not as sets.
  auto swapped = TakeFeedRequest({.requestId = a.requestId(),
                                  .statusTypes = a.statusTypes(),
                                  .takeTypes = {GTakeTypeKey::VideoARTakeType, GTakeTypeKey::StillARTakeType},
                                  .composableUid = "sc-1"});
  auto block =
      GFilterBlockInput::create([](GFilterBlockInputBuilder& b) { b.set_block_type(GFilterBlockType::values()[0]); });
  // Builds the same feed as a with a filter block added, so the block is the only difference in
  // the checks below.
  auto withBlock = [&](std::shared_ptr<const GFilterBlockInput> blk) {
    return TakeFeedRequest({.requestId = a.requestId(),
                            .statusTypes = a.statusTypes(),
                            .takeTypes = a.takeTypes(),
                            .composableUid = "sc-1",
                            .filterBlock = std::move(blk)});
  };
  // Six feeds go in and four stay: the second equals a, and the last equals the one before it, as
  // its block was rebuilt without a change. This needs equal hashes as well as equality.
  std::unordered_set<TakeFeedRequest> feeds = {a,
                                               sceneDetail("sc-1", std::nullopt),
                                               swapped,
                                               sceneDetail("sc-1", 7),
                                               withBlock(block),
                                               withBlock(block->rebuild([](auto&) {}))};
  EXPECT_EQ(feeds.size(), 4u);
  EXPECT_FALSE(a == swapped);
  EXPECT_FALSE(a == sceneDetail("sc-1", 7));
  EXPECT_FALSE(a == withBlock(block));
  // The block is read back from JSON into another object, so blocks must compare by content and
  // not by pointer.
  EXPECT_EQ(withBlock(block), withBlock(GFilterBlockInput::fromJson(block->toJson())));
  // The lists are read-only views.
  static_assert(std::is_const_v<std::remove_reference_t<decltype(a.statusTypes())>>);
  static_assert(std::is_const_v<std::remove_reference_t<decltype(a.takeTypes())>>);

  // The text form prints unset values as null and the enum values by name, and it also shows the
  // default ordering.
  EXPECT_EQ(a.toString(),
            "TakeFeedRequest(requestId: scene-detail-sc-1-null, statusTypes: [DefaultTakeStatus], takeTypes: "
            "[StillARTakeType, VideoARTakeType], ordering: descending, composableUid: sc-1, workspaceId: null, "
            "filterBlock: null)");
  EXPECT_NE(sceneDetail("sc-1", 7).toString().find("workspaceId: 7, filterBlock: null)"), std::string::npos);
}

TEST(TakeFeedRequest, PageRequestCarriesIdFilterAndPage) {
  struct Case {
    std::optional<int64_t> workspace;
    int64_t skip;
    const char* requestId;
    Json filter;
  };
  // The expected filter has no workspace entry, because an unset workspace must be left out and
  // not sent as null.
  const Json base = {{"status_types", {"DefaultTakeStatus"}},
                     {"take_types", {"StillARTakeType", "VideoARTakeType"}},
                     {"composable_uid", "sc-1"},
                     {"ordering", "descending"}};
  Json withWorkspace = base;
  withWorkspace["workspace_id"] = 7;
  // The page's id is the feed's id followed by skip and limit: skip 96 and limit 48 turn
  // "scene-detail-sc-1-7" into "scene-detail-sc-1-7-96-48". Different pages of one feed thus have
  // different ids.
  for (const Case& c : {Case{std::nullopt, 0, "scene-detail-sc-1-null-0-48", base},
                        Case{7, 96, "scene-detail-sc-1-7-96-48", withWorkspace}}) {
    auto req = takeFeedPageReq(sceneDetail("sc-1", c.workspace), c.skip, 48, FetchPolicy::CacheAndNetwork);
    EXPECT_EQ(req->requestId(), c.requestId);
    EXPECT_EQ(req->fetchPolicy(), FetchPolicy::CacheAndNetwork);
    // A page request has neither an optimistic response nor a cache handler, since the helper sets
    // only id, policy and variables.
    EXPECT_EQ(req->optimisticResponse(), nullptr);
    EXPECT_EQ(req->updateCacheHandlerKey(), std::nullopt);
    const Json vars = req->execRequest().variables;
    EXPECT_EQ(vars, Json({{"feed_filter_in", c.filter}, {"skip", c.skip}, {"limit", 48}}));
    // Checks the order in which the variables are written, apart from their values.
    EXPECT_EQ(keysOf(vars), (std::vector<std::string>{"feed_filter_in", "skip", "limit"}));
    EXPECT_EQ(req->execRequest().context, RequestContext{});
  }
  // The same page of an equal feed request is an equal request.
  EXPECT_EQ(*takeFeedPageReq(sceneDetail("sc-1", 3), 0, 48, FetchPolicy::NetworkOnly),
            *takeFeedPageReq(sceneDetail("sc-1", 3), 0, 48, FetchPolicy::NetworkOnly));
  // The fetch policy counts in the comparison, so the same page with another policy is another
  // request.
  EXPECT_FALSE(*takeFeedPageReq(sceneDetail("sc-1", 3), 0, 48, FetchPolicy::NetworkOnly) ==
               *takeFeedPageReq(sceneDetail("sc-1", 3), 0, 48, FetchPolicy::CacheAndNetwork));
}

TEST(TakeFeedQuery, SendsTheDocumentWithTypeNamesEverywhere) {
  auto req = takeFeedPageReq(sceneDetail("sc-1", std::nullopt), 0, 48, std::nullopt);
  EXPECT_EQ(req->operation().operationName, "GetTakeFeedPeek");
  const auto& doc = req->operation().document;
  // The operation, the peek fragment and the six status fragments make eight.
  ASSERT_EQ(doc.definitions.size(), 8u);
  const std::string stored = graphql::print(doc);
  // The stored document must be free of type names; they are added only to the text that is sent.
  EXPECT_EQ(stored.find("__typename"), std::string::npos);
  EXPECT_EQ(stored.rfind("query GetTakeFeedPeek($skip: Int, $limit: Int, $feed_filter_in: TakeFeedFilterInput!) {\n"
                         "  getTakePeekFeed(skip: $skip, limit: $limit, feed_filter_in: $feed_filter_in) {\n"
                         "    ...TakePeek\n  }\n}\n\nfragment TakePeek on TakePeek {\n  id\n",
                         0),
            0u)
      << stored;
  // The sent text gains a type name at the operation's root, in the feed's selection and in the
  // fragment, each time as the first field. The rest must stay as stored.
  const std::string sent = req->execRequest().httpBody()["query"];
  EXPECT_EQ(sent.rfind("query GetTakeFeedPeek($skip: Int, $limit: Int, $feed_filter_in: TakeFeedFilterInput!) {\n"
                       "  __typename\n"
                       "  getTakePeekFeed(skip: $skip, limit: $limit, feed_filter_in: $feed_filter_in) {\n"
                       "    __typename\n    ...TakePeek\n  }\n}\n\n"
                       "fragment TakePeek on TakePeek {\n  __typename\n  id\n",
                       0),
            0u)
      << sent;
  // The type name goes into the status selection itself, where it tells the variants apart. The
  // inline fragment below it gets none of its own.
  EXPECT_NE(sent.find("  status {\n    __typename\n    ... on DefaultTakeStatus {\n      ...DefaultTakeStatus\n"),
            std::string::npos)
      << sent;
  EXPECT_NE(sent.find("fragment FailedTakeStatus on FailedTakeStatus {\n  __typename\n  message\n  error\n"
                      "  stack_trace\n}"),
            std::string::npos);
  EXPECT_EQ(req->execRequest().httpBody()["operationName"], "GetTakeFeedPeek");
}

TEST(TakeFeedQuery, ResultPagesAndTheirRequestRecord) {
  auto empty = GGetTakeFeedPeekReq::parseData(Json{{"getTakePeekFeed", Json::array()}});
  EXPECT_TRUE(empty->getTakePeekFeed().empty());
  EXPECT_EQ(empty->G__typename(), "Query");
  // A missing list reads as an empty one.
  EXPECT_TRUE(GGetTakeFeedPeekData::fromJson(Json::object())->getTakePeekFeed().empty());
  // A missing list is fine, but a null inside the list is not: it is neither skipped nor kept.
  EXPECT_THROW(GGetTakeFeedPeekData::fromJson(Json{{"getTakePeekFeed", Json::array({nullptr})}}), DeserializationError);

  // Removing one take from a cached page keeps the others in order.
  Json a = fullPeek(), b = fullPeek(), c = fullPeek();
  // The three takes differ only in their uid, which is what the removal below goes by.
  b["uid"] = "take-2";
  c["uid"] = "take-3";
  auto page = GGetTakeFeedPeekData::fromJson(Json{{"getTakePeekFeed", {a, b, c}}});
  // The rebuild replaces the list and leaves the page it started from untouched, which the last
  // check of this block confirms.
  auto kept = page->rebuild([&](GGetTakeFeedPeekDataBuilder& x) {
    // The kept items are added to a new list in page order. shared_from_this shares ownership of
    // an item that the page already holds; it returns a pointer to the general record type, hence
    // the cast back to the item type.
    ListBuilder<GGetTakeFeedPeekData_getTakePeekFeed> items;
    for (const auto& item : page->getTakePeekFeed())
      if (item.uid() != "take-2")
        items.add(std::static_pointer_cast<const GGetTakeFeedPeekData_getTakePeekFeed>(item.shared_from_this()));
    x.set_getTakePeekFeed(items);
  });
  ASSERT_EQ(kept->getTakePeekFeed().size(), 2u);
  EXPECT_EQ(kept->getTakePeekFeed()[0].uid(), "take-1");
  EXPECT_EQ(kept->getTakePeekFeed()[1].uid(), "take-3");
  // The source page must still have its three takes, as other holders may be reading it.
  EXPECT_EQ(page->getTakePeekFeed().size(), 3u);

  // The variables need the filter; skip and limit are optional.
  EXPECT_EQ(GGetTakeFeedPeekVars::create()->toJson(), Json({{"feed_filter_in", Json::object()}}));
  auto req = GGetTakeFeedPeekReq::create(
      [](GGetTakeFeedPeekReqBuilder& x) { x.vars().feed_filter_in().set_composable_uid("u"); });
  // Request settings that were never set leave no key, so only the variables and the two presets
  // are written.
  EXPECT_EQ(keysOf(req->toJson()), (std::vector<std::string>{"vars", "operation", "executeOnListen"}));
  EXPECT_TRUE(req->executeOnListen());
}

TEST(RetryTake, RecordsOfTheMutation) {
  auto req = GRetryTakeReq::create([](GRetryTakeReqBuilder& b) { b.vars().set_uid("take-1"); });
  EXPECT_EQ(req->vars().toJson().dump(), R"({"uid":"take-1"})");
  EXPECT_EQ(keysOf(req->toJson()), (std::vector<std::string>{"vars", "operation", "executeOnListen"}));
  EXPECT_EQ(req->toJson()["executeOnListen"], true);
  EXPECT_EQ(req->fetchPolicy(), std::nullopt);
  // Built separately from the first request, so equality and hash must come from the content.
  auto again = GRetryTakeReq::create([](GRetryTakeReqBuilder& b) { b.vars().set_uid("take-1"); });
  EXPECT_EQ(*req, *again);
  EXPECT_EQ(req->hash(), again->hash());
  // The stored text is compared whole, and the sent text after it differs by two added type names,
  // one at the root and one inside retryTake.
  EXPECT_EQ(graphql::print(req->operation().document),
            "mutation RetryTake($uid: ID!) {\n  retryTake(uid: $uid) {\n    id\n  }\n}");
  EXPECT_EQ(req->execRequest().httpBody()["query"],
            "mutation RetryTake($uid: ID!) {\n  __typename\n  retryTake(uid: $uid) {\n    __typename\n    id\n  }\n}");
  EXPECT_EQ(req->execRequest().variables, Json({{"uid", "take-1"}}));

  try {
    // The uid has no default. The builder for the variables fails inside the request's own build,
    // so the error names the request and its vars member, and its text carries the inner cause.
    GRetryTakeReq::create();
    ADD_FAILURE();
  } catch (const NestedFieldError& e) {
    EXPECT_EQ(e.record(), "GRetryTakeReq");
    EXPECT_EQ(e.field(), "vars");
    EXPECT_NE(std::string(e.what()).find("\"GRetryTakeVars\" with null for non-nullable field \"uid\""),
              std::string::npos);
  }

  // The input has no type names, so "Mutation" and "Take" must come from the presets, and they are
  // written out again.
  auto data = GRetryTakeReq::parseData(Json{{"retryTake", {{"id", 41}}}});
  EXPECT_EQ(data->G__typename(), "Mutation");
  EXPECT_EQ(data->retryTake().G__typename(), "Take");
  EXPECT_EQ(data->retryTake().id(), 41);
  EXPECT_EQ(data->toJson().dump(), R"({"__typename":"Mutation","retryTake":{"__typename":"Take","id":41}})");

  struct Bad {
    Json data;
    const char* error;
  };
  // An empty retryTake object is read as a record and fails on its id. With the object missing or
  // null, the outer record fails on its nested builder instead. The last three cases hold an id
  // that looks like 41 but is text or a real number, and those are refused.
  for (const Bad& c :
       {Bad{Json{{"retryTake", Json::object()}},
            "class \"GRetryTakeData_retryTake\" with null for non-nullable field \"id\""},
        Bad{Json{{"retryTake", {{"id", nullptr}}}}, "non-nullable field \"id\""},
        Bad{Json::object(), "Tried to build class \"GRetryTakeData\" but nested builder for field \"retryTake\""},
        Bad{Json{{"retryTake", nullptr}}, "nested builder for field \"retryTake\""},
        Bad{Json{{"retryTake", {{"id", "41"}}}}, "Expected an integer"},
        Bad{Json{{"retryTake", {{"id", 41.0}}}}, "Expected an integer"},
        Bad{Json::parse(R"({"retryTake":{"id":4.1e1}})"), "Expected an integer"}}) {
    try {
      GRetryTakeData::fromJson(c.data);
      ADD_FAILURE() << c.data.dump();
    } catch (const DeserializationError& e) {
      // Only a part of the text is searched for, which is why the expected strings can be short.
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  for (const char* name : {"GRetryTakeReq", "GRetryTakeVars", "GRetryTakeData", "GRetryTakeData_retryTake"})
    EXPECT_NE(serializers().forWireName(name), nullptr) << name;
}

TEST(BatchDeleteTake, RequestVariablesAndResult) {
  // This request can be built without any setting, unlike the retry, because the uid list defaults
  // to empty. The list is sent even so, while the unset uid type is left out.
  auto bare = GBatchDeleteTakeReq::create();
  EXPECT_EQ(bare->execRequest().variables.dump(), R"({"batch_delete_in":{"uids":[]}})");
  EXPECT_EQ(bare->operation().operationName, "BatchDeleteTake");

  auto renders = GBatchDeleteTakeReq::create([](GBatchDeleteTakeReqBuilder& b) {
    b.set_fetchPolicy(FetchPolicy::NetworkOnly);
    // The uids go in as r-2, r-1 and must be sent in that order, neither sorted nor reversed.
    b.vars().batch_delete_in().set_uid_type(GUidType::RenderUidType).uids().add("r-2").add("r-1");
  });
  EXPECT_EQ(renders->execRequest().variables.dump(),
            R"({"batch_delete_in":{"uids":["r-2","r-1"],"uid_type":"RenderUidType"}})");
  // The fetch policy is set here, so it appears as a fourth key; an unset one leaves no key.
  EXPECT_EQ(keysOf(renders->toJson()),
            (std::vector<std::string>{"vars", "operation", "executeOnListen", "fetchPolicy"}));
  EXPECT_EQ(*GBatchDeleteTakeReq::fromJson(renders->toJson()), *renders);
  EXPECT_EQ(renders->execRequest().httpBody()["query"],
            "mutation BatchDeleteTake($batch_delete_in: TakeBatchDeleteInput!) {\n  __typename\n"
            "  batchDeleteTake(batch_delete_in: $batch_delete_in) {\n    __typename\n    takes_deleted\n  }\n}");
  // The uid type is a closed set of names, so an unknown one fails the parse. A take type in a
  // peek is plain text and would be kept.
  EXPECT_THROW(
      GBatchDeleteTakeVars::fromJson(Json{{"batch_delete_in", {{"uids", {"a"}}, {"uid_type", "takeUidType"}}}}),
      DeserializationError);

  struct Case {
    Json data;
    std::vector<std::string> deleted;
  };
  // Besides one real deletion, the cases give an empty list, an object without the list and no
  // object at all. The last three must read the same, as nothing deleted.
  for (const Case& c : {Case{Json{{"batchDeleteTake", {{"takes_deleted", {"r-1"}}}}}, {"r-1"}},
                        Case{Json{{"batchDeleteTake", {{"takes_deleted", Json::array()}}}}, {}},
                        Case{Json{{"batchDeleteTake", Json::object()}}, {}}, Case{Json::object(), {}}}) {
    auto data = GBatchDeleteTakeReq::parseData(c.data);
    EXPECT_EQ(data->batchDeleteTake().takes_deleted().toVector(), c.deleted) << c.data.dump();
    EXPECT_EQ(data->batchDeleteTake().G__typename(), "TakeBatchDeleteResponse");
    EXPECT_EQ(keysOf(data->toJson()), (std::vector<std::string>{"__typename", "batchDeleteTake"}));
    // The list is written even when it is empty, so the written form has the same keys in all four
    // cases.
    EXPECT_EQ(keysOf(data->toJson()["batchDeleteTake"]), (std::vector<std::string>{"__typename", "takes_deleted"}));
    EXPECT_EQ(data->toJson()["__typename"], "Mutation");
  }
  // One null or numeric entry fails the whole result, so the valid "a" before it is not returned
  // on its own.
  for (const Json& bad : {Json{{"batchDeleteTake", {{"takes_deleted", {"a", nullptr}}}}},
                          Json{{"batchDeleteTake", {{"takes_deleted", {"a", 3}}}}}})
    EXPECT_THROW(GBatchDeleteTakeData::fromJson(bad), DeserializationError) << bad.dump();
}

}  // namespace
}  // namespace vorlane::gql
