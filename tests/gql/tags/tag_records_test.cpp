// Tag fragments and the tag feed and mutations.

#include <gtest/gtest.h>

#include <functional>

#include "gql/tags/create_tag.h"
#include "gql/tags/delete_tag.h"
#include "gql/tags/get_tags_peek_feed.h"
#include "gql/tags/tag_peek.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {

using namespace testing_support;
using Keys = std::vector<std::string>;

// The members stand out of order, "extra" is a member no record here keeps, and there is no
// "__typename". A test that reads this tag therefore shows three things: unknown members are
// dropped, the written order is the record's own, and the type name comes from a preset.
const Json kTag = {{"value", "wood"}, {"weight", 3}, {"uid", "t1"}, {"key", "style"}, {"extra", 1}};

// Every record of the full tag's shape, with its preset type name.
const std::pair<const char*, const char*> kTagShapes[] = {{"GTagData", "Tag"},
                                                          {"GGetTagsPeekFeedData_getTagPeekFeed", "TagPeek"},
                                                          {"GCreateTagData_createTag", "Tag"},
                                                          {"GDeleteTagData_deleteTag", "Tag"}};

TEST(TagRecords, FullTagShapes) {
  for (const auto& [kind, preset] : kTagShapes) {
    SCOPED_TRACE(kind);
    Json out = rewritten(kind, kTag);
    // The input order is value, weight, uid, extra, key, so this order can only come from the
    // writer.
    EXPECT_EQ(keysOf(out), (Keys{"__typename", "key", "uid", "value", "weight"}));
    EXPECT_EQ(out["__typename"], preset);
    // The text form names the type member G__typename, while the JSON form names it "__typename".
    // Values stand unquoted, and a comma follows the last member too.
    EXPECT_EQ(readKind(kind, kTag)->toString(), std::string(kind) + " {\n  G__typename=" + preset +
                                                    ",\n  key=style,\n  uid=t1,\n  value=wood,\n  weight=3,\n}");
    for (const char* k : {"key", "uid", "value", "weight"}) {
      // A fresh copy for each round keeps exactly one member null, so the failure must name that
      // member and not an earlier one.
      Json j = kTag;
      j[k] = nullptr;
      EXPECT_EQ(readFailure(kind, j), wrapped(kind, nullField(kind, k)));
    }
    Json textWeight = kTag;
    textWeight["weight"] = "3";
    // Only the fact of a failure is checked. The text "3" is not taken as the number 3, but the
    // wording of the error is left open.
    EXPECT_NE(readFailure(kind, textWeight), "");
  }
  // Records of one shape but of different kinds are not equal.
  EXPECT_FALSE(*readKind("GCreateTagData_createTag", kTag) == *readKind("GDeleteTagData_deleteTag", kTag));
  // The two inputs are the same JSON, and both records carry the type name "Tag", so the record
  // kind alone makes them differ.
  EXPECT_FALSE(*readKind("GTagData", kTag) == *readKind("GCreateTagData_createTag", kTag));
}

TEST(TagRecords, TagPeek) {
  Json out = rewritten("GTagPeekData", kTag);
  // The peek writes its members in another order than the full tag does: uid, key, weight, value.
  // Comparing the dumped text pins that order as well as the values.
  EXPECT_EQ(out.dump(), R"({"__typename":"TagPeek","uid":"t1","key":"style","weight":3,"value":"wood"})");
  Json featured = kTag;
  featured["featured_collection_uid"] = "fc";
  // The optional member comes after the required ones when it is present.
  EXPECT_EQ(keysOf(rewritten("GTagPeekData", featured)),
            (Keys{"__typename", "uid", "key", "weight", "value", "featured_collection_uid"}));
  // An unset optional member leaves no line in the text form; it is not printed as null.
  EXPECT_EQ(readKind("GTagPeekData", kTag)->toString().find("featured"), std::string::npos);
}

TEST(TagRecords, FragmentVariablesAndRequests) {
  // These two records have no members, so the hash cannot vary with input. The exact values are
  // pinned, and a change to the hashing shows up here.
  EXPECT_EQ(GTagVars::create()->hash(), 545623326u);
  EXPECT_EQ(GTagPeekVars::create()->hash(), 44782975u);
  EXPECT_EQ(*GTagVars::fromJson(Json{{"x", 1}}), *GTagVars::create());
  EXPECT_EQ(GTagVars::create()->toString(), "GTagVars {\n}");
  auto req = GTagReq::create([](GTagReqBuilder& b) { b.set_idFields(Json{{"uid", "t1"}}); });
  EXPECT_EQ(req->fragmentName(), "Tag");
  // The fragment's document holds the fragment alone, since a tag spreads no further fragments.
  EXPECT_EQ(definitionNames(req->document().document), (Keys{"Tag"}));
  auto peekReq = GTagPeekReq::create([](GTagPeekReqBuilder& b) { b.set_idFields(Json{{"uid", "t1"}}); });
  EXPECT_EQ(peekReq->fragmentName(), "TagPeek");
  EXPECT_EQ(definitionNames(peekReq->document().document), (Keys{"TagPeek"}));
  // The identifying fields have no default, so a fragment request cannot be built without them.
  EXPECT_EQ(failureOf([] { GTagPeekReq::create(); }), nullField("GTagPeekReq", "idFields"));
  // The request holds a parsed document, for which no serializer is registered. Building and
  // comparing the request works, but writing it as JSON throws.
  EXPECT_EQ(failureOf([&] { req->toJson(); }), "No serializer for 'DocumentNode'");
}

TEST(TagRecords, FeedQuery) {
  // A missing, a null and an empty list must all read as an empty page, and the page still gets
  // its preset type name.
  for (const Json& in : {Json::object(), Json{{"getTagPeekFeed", nullptr}}, Json{{"getTagPeekFeed", Json::array()}}}) {
    auto page = GGetTagsPeekFeedData::fromJson(in);
    EXPECT_EQ(page->G__typename(), "Query");
    EXPECT_TRUE(page->getTagPeekFeed().empty());
  }
  auto page = GGetTagsPeekFeedReq::parseData(Json{{"getTagPeekFeed", {kTag}}});
  EXPECT_EQ(page->getTagPeekFeed()[0].G__typename(), "TagPeek");
  // The second item has only a key. Members are checked in the order key, uid, value, weight, so
  // uid is the first one found missing.
  Json bad = {{"getTagPeekFeed", {kTag, {{"key", "k"}}}}};
  const std::string item = "GGetTagsPeekFeedData_getTagPeekFeed";
  // The error is wrapped once per level, from the outside in: the page, the list type "[item!]",
  // then the item with its null field.
  EXPECT_EQ(readFailure("GGetTagsPeekFeedData", bad),
            wrapped("GGetTagsPeekFeedData", wrapped("[" + item + "!]", wrapped(item, nullField(item, "uid")))));

  auto req = GGetTagsPeekFeedReq::create([](GGetTagsPeekFeedReqBuilder& b) { b.vars().set_limit(20); });
  // The filter is written as an empty object although nothing set it, while the unset skip is left
  // out.
  EXPECT_EQ(req->execRequest().variables.dump(), R"({"feed_filter_in":{},"limit":20})");
  EXPECT_EQ(definitionNames(req->operation().document), (Keys{"GetTagsPeekFeed", "Tag"}));
  EXPECT_TRUE(req->executeOnListen());
  EXPECT_FALSE(req->requestId() || req->fetchPolicy() || req->optimisticResponse());
  // Only the variables are given here; the operation must come from the request's preset for the
  // comparison below to hold.
  auto back = GGetTagsPeekFeedReq::fromJson(Json{{"vars", {{"limit", 20}}}});
  EXPECT_EQ(*back, *req) << "operations compare by document and name";
  EXPECT_EQ(back->hash(), req->hash());
}

TEST(TagRecords, Mutations) {
  for (const auto& [data, field] :
       {std::pair{"GCreateTagData", "createTag"}, std::pair{"GDeleteTagData", "deleteTag"}}) {
    SCOPED_TRACE(data);
    const std::string itemKind = std::string(data) + "_" + field;
    // A missing or null object leaves the outer record with an empty nested builder, which fails
    // on its first member, key. An object that is present is read as a record of its own, so with
    // key given it fails on uid and is wrapped under its own kind.
    const std::string opened = nestedField(data, field, nullField(itemKind, "key"));
    EXPECT_EQ(readFailure(data, Json::object()), wrapped(data, opened));
    EXPECT_EQ(readFailure(data, Json{{field, nullptr}}), wrapped(data, opened));
    EXPECT_EQ(readFailure(data, Json{{field, {{"key", "k"}}}}),
              wrapped(data, wrapped(itemKind, nullField(itemKind, "uid"))));
    EXPECT_EQ(
        rewritten(data, Json{{field, kTag}}),
        (Json{{"__typename", "Mutation"},
              {field, {{"__typename", "Tag"}, {"key", "style"}, {"uid", "t1"}, {"value", "wood"}, {"weight", 3}}}}));
  }
  // The uid sits directly in the variables, so the error is a plain null field without nesting.
  EXPECT_EQ(failureOf([] { GDeleteTagVars::create(); }), nullField("GDeleteTagVars", "uid"));
  EXPECT_EQ(failureOf([] { GCreateTagVars::create(); }),
            nestedField("GCreateTagVars", "tag_create_input", nullField("GTagCreateInput", "key")));
  // Each enclosing record adds a level to the error: the request names vars, the variables name
  // tag_create_input, and the input names key.
  EXPECT_EQ(failureOf([] { GCreateTagReq::create(); }),
            nestedField("GCreateTagReq", "vars",
                        nestedField("GCreateTagVars", "tag_create_input", nullField("GTagCreateInput", "key"))));
  auto create =
      GCreateTagReq::create([](GCreateTagReqBuilder& b) { b.vars().tag_create_input().set_key("k").set_value("v"); });
  EXPECT_EQ(create->execRequest().variables.dump(), R"({"tag_create_input":{"key":"k","value":"v"}})");
  EXPECT_EQ(definitionNames(create->operation().document), (Keys{"CreateTag", "Tag"}));
  auto del = GDeleteTagReq::create([](GDeleteTagReqBuilder& b) { b.vars().set_uid("t1"); });
  EXPECT_EQ(del->execRequest().variables.dump(), R"({"uid":"t1"})");
}

}  // namespace
}  // namespace vorlane::gql
