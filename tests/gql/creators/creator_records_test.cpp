// Creator records: summaries, the full account with its lists, the queries and mutations.

#include <gtest/gtest.h>

#include "gql/creators/create_creator.h"
#include "gql/creators/follow_creator.h"
#include "gql/creators/get_creator_detail.h"
#include "gql/creators/get_creator_peek_feed.h"
#include "gql/creators/get_me.h"
#include "gql/creators/get_me_detail.h"
#include "gql/creators/update_creator.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {

using namespace testing_support;

// The three required keys plus a null name, in an order unlike the written one, so the output
// order cannot simply come from the input.
const Json kBase = {{"name", nullptr}, {"username", "ann"}, {"uid", "u1"}, {"id", 7}};

TEST(CreatorRecords, SummariesWriteRequiredKeysFirst) {
  struct Case {
    const char* kind;
    Json in;
    std::vector<std::string> keys;
  };
  const Json full = {{"id", 7},
                     {"uid", "u1"},
                     {"name", "Ann"},
                     {"profile_picture_download_expire", "t"},
                     {"profile_picture_download_url", "https://p"},
                     {"username", "ann"},
                     {"following", true}};
  // Required fields come first in their own fixed order, then the optional ones that are set. In
  // the last row bio is third in the input and last in the output. The full input also holds
  // "following": GCreatorBaseData does not select it and drops it, while GCreatorPeekData requires
  // it and writes it before name.
  const Case cases[] = {
      {"GCreatorBaseData", kBase, {"__typename", "id", "uid", "username"}},
      {"GCreatorBaseData",
       full,
       {"__typename", "id", "uid", "username", "name", "profile_picture_download_expire",
        "profile_picture_download_url"}},
      {"GCreatorPeekData",
       full,
       {"__typename", "id", "uid", "username", "following", "name", "profile_picture_download_expire",
        "profile_picture_download_url"}},
      {"GGetMeData_getMe", kBase, {"__typename", "id", "uid", "username"}},
      {"GFollowCreatorData_followCreator", kBase, {"__typename", "id", "uid", "username"}},
      {"GCreatorData",
       {{"uid", "u1"},
        {"username", "ann"},
        {"bio", "b"},
        {"created_at", "c"},
        {"updated_at", "u"},
        {"follower_count", 1},
        {"following_count", 2},
        {"following", false}},
       {"__typename", "uid", "username", "created_at", "updated_at", "follower_count", "following_count", "following",
        "bio"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.in.dump());
    EXPECT_EQ(keysOf(rewritten(c.kind, c.in)), c.keys);
  }
  auto me = GGetMeData::fromJson({{"getMe", kBase}});
  // The input has no type name; the nested record supplies the one of its type, which differs from
  // its own class name, GGetMeData_getMe.
  EXPECT_EQ(me->getMe().G__typename(), "CreatorBase");
  // The query's own record class is usable as the fragment's class, so code written for
  // GCreatorBase can take the result of GetMe.
  const GCreatorBase& base = me->getMe();
  EXPECT_EQ(base.id(), 7);
  // A peek carries the summary's fields but is no summary.
  auto peek = GCreatorPeekData::fromJson(Json(full));
  EXPECT_EQ(dynamic_cast<const GCreatorBase*>(peek.get()), nullptr);
}

TEST(CreatorRecords, StrictValuesFailTheRead) {
  struct Case {
    const char* kind;
    Json in;
    const char* text;
  };
  // One fault in each row. 3.0 is a whole number but a floating-point JSON value, and an integer
  // field refuses it; the second row has a proper id and lacks username. In the feed rows the
  // fault sits inside a list item or a nested input, and still fails the outermost read.
  const Case cases[] = {
      {"GCreatorBaseData", {{"id", 3.0}, {"uid", "u"}, {"username", "n"}}, "GCreatorBaseData"},
      {"GCreatorBaseData", {{"id", 3}, {"uid", "u"}}, "\"username\""},
      {"GGetCreatorPeekFeedData",
       {{"getCreatorPeekFeed", {{{"id", 1}, {"uid", "u"}, {"username", "n"}}}}},
       "\"following\""},
      {"GGetCreatorPeekFeedData", {{"getCreatorPeekFeed", {nullptr}}}, "GGetCreatorPeekFeedData"},
      {"GGetCreatorPeekFeedVars", {{"feed_filter_in", {{"ordering", "sideways"}}}}, "sideways"},
  };
  for (const auto& c : cases) {
    const std::string failure = readFailure(c.kind, c.in);
    // Errors are wrapped level by level, so the telling part is looked for anywhere in the text.
    EXPECT_NE(failure.find(c.text), std::string::npos) << c.kind << " " << c.in.dump() << ": " << failure;
  }
  // A null in place of the list reads as an empty list, unlike the null item above, which fails.
  EXPECT_TRUE(GGetCreatorPeekFeedData::fromJson({{"getCreatorPeekFeed", nullptr}})->getCreatorPeekFeed().empty());
}

TEST(CreatorRecords, FullAccountListsAndOptionalSuspension) {
  // Holds neither fcm_tokens, token_balances nor suspension, so the first checks show what the
  // record puts in for them.
  const Json account = {{"uid", "u1"},
                        {"username", "ann"},
                        {"created_at", "c"},
                        {"updated_at", "u"},
                        {"is_supercreator", false},
                        {"follower_count", 0},
                        {"following_count", 0},
                        {"render_token_balance", {{"balance", 12}}}};
  // The same account is read bare and under the query's getMeDetail key; the wrapper is taken off
  // after writing, so one set of expectations serves both.
  for (const char* kind : {"GCreatorFullData", "GGetMeDetailData"}) {
    SCOPED_TRACE(kind);
    const bool query = std::string(kind) == "GGetMeDetailData";
    Json in = query ? Json{{"getMeDetail", account}} : account;
    Json out = rewritten(kind, in);
    if (query) out = out.at("getMeDetail");
    EXPECT_EQ(keysOf(out),
              (std::vector<std::string>{"__typename", "uid", "username", "created_at", "updated_at", "is_supercreator",
                                        "fcm_tokens", "render_token_balance", "follower_count", "following_count"}));
    // A missing list is written as an empty array in its required place, while the missing
    // suspension leaves no key at all.
    EXPECT_EQ(out.at("fcm_tokens"), Json::array());
    EXPECT_EQ(out.at("render_token_balance"),
              Json({{"__typename", "RenderTokenWalletBalance"}, {"balance", 12}, {"token_balances", Json::array()}}));
  }
  Json with = account;
  with["fcm_tokens"] = {{{"token", "t"}, {"created_at", "c"}, {"updated_at", "u"}}};
  with["suspension"] = {{"description", "spam"}};
  with["render_token_balance"]["token_balances"] = {{{"token_type", "ExtraCreditsTokenType"}, {"balance", 5}}};
  auto full = GGetMeDetailData::fromJson({{"getMeDetail", with}});
  const GCreatorFull& view = full->getMeDetail();
  ASSERT_NE(view.suspension(), nullptr);
  EXPECT_EQ(view.suspension()->description(), "spam");
  const auto& token = full->getMeDetail().fcm_tokens()[0];
  EXPECT_NE(dynamic_cast<const GFCMToken*>(&token), nullptr);
  const auto& balance = full->getMeDetail().render_token_balance().token_balances()[0];
  EXPECT_NE(dynamic_cast<const GTokenTypeBalance*>(&balance), nullptr);
  EXPECT_EQ(balance.balance(), 5);
  // A suspension without its description fails the whole read with its own error.
  with["suspension"] = Json::object();
  EXPECT_NE(readFailure("GCreatorFullData", with)
                .find("\"GCreatorFullData_suspension\" with null for non-nullable field \"description\""),
            std::string::npos);
}

TEST(CreatorRecords, DocumentsAndVariables) {
  EXPECT_EQ(definitionNames(GGetMeReqBuilder().build()->operation().document),
            (std::vector<std::string>{"GetMe", "CreatorBase"}));
  // A fragment document holds its whole set: these five names come back for TokenTypeBalance, and
  // after the query's own name for GetMeDetail, six in all.
  const std::vector<std::string> full = {"CreatorFull", "RenderTokenWalletBalance", "TokenTypeBalance",
                                         "CreatorSuspension", "FCMToken"};
  std::vector<std::string> detail = {"GetMeDetail"};
  detail.insert(detail.end(), full.begin(), full.end());
  EXPECT_EQ(definitionNames(GGetMeDetailReqBuilder().build()->operation().document), detail);
  auto tokenType = GTokenTypeBalanceReqBuilder().set_idFields(Json::object()).build();
  EXPECT_EQ(definitionNames(tokenType->document().document), full);
  // The document begins with CreatorFull, so the fragment name is what tells which of its
  // definitions the request is for.
  EXPECT_EQ(tokenType->fragmentName(), "TokenTypeBalance");
  EXPECT_EQ(definitionNames(GCreatorPeekReqBuilder().set_idFields(Json::object()).build()->document().document),
            std::vector<std::string>{"CreatorPeek"});
  auto update = GUpdateCreatorReqBuilder()
                    .update([](GUpdateCreatorReqBuilder& b) { b.vars().set_uid("u1").creator_info_in().set_bio("b"); })
                    .build();
  EXPECT_EQ(update->toJson().at("vars"), Json({{"uid", "u1"}, {"creator_info_in", {{"bio", "b"}}}}));
  EXPECT_EQ(definitionNames(update->operation().document), (std::vector<std::string>{"UpdateCreator", "CreatorBase"}));

  // The feed's filter is always written, first; paging only when set.
  EXPECT_EQ(GGetCreatorPeekFeedVarsBuilder().build()->toJson(), Json({{"feed_filter_in", Json::object()}}));
  // Limit is set before skip and written after it: the record's field order decides, not the order
  // of calls.
  EXPECT_EQ(keysOf(GGetCreatorPeekFeedVarsBuilder().set_limit(20).set_skip(0).build()->toJson()),
            (std::vector<std::string>{"feed_filter_in", "skip", "limit"}));
  EXPECT_EQ(GGetCreatorPeekFeedVars::fromJson({{"skip", nullptr}})->toJson(),
            Json({{"feed_filter_in", Json::object()}}));
  // The nested input counts as present though nothing was set in it, so the build succeeds and
  // writes an empty object.
  EXPECT_EQ(GCreateCreatorVarsBuilder().build()->toJson(), Json({{"creator_info_in", Json::object()}}));
  // Here the default variables cannot be built, and the request reports that under its own record
  // and field name.
  try {
    GGetCreatorDetailReqBuilder().build();
    ADD_FAILURE();
  } catch (const NestedFieldError& e) {
    EXPECT_EQ(e.record(), "GGetCreatorDetailReq");
    EXPECT_EQ(e.field(), "vars");
  }
}

}  // namespace
}  // namespace vorlane::gql
