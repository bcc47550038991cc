/*
 * Checks how tags are read from JSON and from API data, and what they write back. A tag has two
 * forms, told apart by "runtimeType": the exact text "freshTag" gives the fresh form, and another
 * text or none gives the synced one, which keeps the text it read for writing. The table runs each
 * input through rewrite, which yields the written JSON or an "error key: reason" text, and inputs
 * that read are also sent through expectRoundTrip.
 */
#include <gtest/gtest.h>

#include "app/data_models/tags/tag.h"
#include "gql/tags/tag_peek.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::rewrite;

TEST(Tag, SyncedUnlessFresh) {
  struct Case {
    const char* json;
    const char* written;
  };
  // Matching is by exact case, so "FreshTag" reads as synced. A fresh tag needs only its id:
  // absent or null fields get defaults, but a value of the wrong type still fails. Weights lose
  // their fraction, 2.9 becoming 2.
  const Case cases[] = {
      {R"({"uid":"u","key":"k","value":"v","weight":2.9})",
       R"({"uid":"u","key":"k","value":"v","weight":2,"runtimeType":"synced"})"},
      {R"({"runtimeType":"legacy","uid":"u","key":"k","value":"v","weight":1})",
       R"({"uid":"u","key":"k","value":"v","weight":1,"runtimeType":"legacy"})"},
      {R"({"runtimeType":"FreshTag","uid":"u","key":"k","value":"v","weight":1})",
       R"({"uid":"u","key":"k","value":"v","weight":1,"runtimeType":"FreshTag"})"},
      {R"({"runtimeType":"freshTag","id":"f1"})",
       R"({"id":"f1","uid":"","key":"","value":"","weight":0,"runtimeType":"freshTag"})"},
      {R"({"runtimeType":"freshTag","id":"f1","key":null,"weight":3.5})",
       R"({"id":"f1","uid":"","key":"","value":"","weight":3,"runtimeType":"freshTag"})"},
      {R"({"runtimeType":"freshTag","uid":"u"})", "error id: missing required value"},
      {R"({"runtimeType":"synced","uid":"u","key":"k","value":"v"})", "error weight: missing required value"},
      {R"({"runtimeType":"freshTag","id":"f1","weight":"heavy"})", "error weight: expected integer, got string"},
      {R"({"runtimeType":1,"uid":"u","key":"k","value":"v","weight":1})",
       "error runtimeType: expected string, got integer"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rewrite<Tag>(c.json), c.written) << c.json;
    // Error cases have no record to round-trip; reading them here would throw.
    if (c.written[0] == '{') expectRoundTrip(Tag::fromJson(Json::parse(c.json)));
  }
  const Tag synced = TagSynced{"u", "k", "v", 1};
  const Tag fresh = TagFreshTag{"u", "u", "k", "v", 1};
  EXPECT_NE(synced, fresh);
  // The kept text "other" takes no part in equality, although it would be written back.
  EXPECT_EQ(synced,
            Tag::fromJson(Json::parse(R"({"runtimeType":"other","uid":"u","key":"k","value":"v","weight":1})")));
  EXPECT_EQ(synced.toString(), "Tag.synced(uid: u, key: k, value: v, weight: 1)");
  EXPECT_EQ(fresh.toString(), "Tag.freshTag(id: u, uid: u, key: k, value: v, weight: 1)");
}

TEST(TagPeek, FromTheApiAndItsJsonForm) {
  const auto api = gql::GTagPeekData::fromJson(Json{{"__typename", "TagPeek"},
                                                    {"uid", "tag-1"},
                                                    {"key", "style"},
                                                    {"weight", 4},
                                                    {"value", "noir"},
                                                    {"featured_collection_uid", "c9"}});
  const TagPeek p = TagPeek::fromGql(*api);
  // The API's collection uid is dropped, and value comes before key, unlike in Tag.
  EXPECT_EQ(p.toJson().dump(), R"({"uid":"tag-1","value":"noir","key":"style","weight":4,"runtimeType":"synced"})");
  EXPECT_EQ(p.toString(), "TagPeek.synced(uid: tag-1, value: noir, key: style, weight: 4)");
  EXPECT_EQ(p.toString().find("c9"), std::string::npos);
  expectRoundTrip(p);
}
