#include <gtest/gtest.h>

#include "app/utils/deep_merge.h"

using namespace vorlane;

TEST(DeepMerge, MergesObjectsAndReplacesEverythingElse) {
  const Json base = Json::parse(R"({"id":1,"meta":{"w":2,"h":3},"list":[1,2]})");
  struct Case {
    const char* delta;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"meta":{"w":4},"tag":5})", R"({"id":1,"meta":{"w":4,"h":3},"list":[1,2],"tag":5})"},
      {R"({"meta":null})", R"({"id":1,"meta":null,"list":[1,2]})"},
      {R"({"meta":[1]})", R"({"id":1,"meta":[1],"list":[1,2]})"},
      {R"({"list":[3]})", R"({"id":1,"meta":{"w":2,"h":3},"list":[3]})"},
      {R"({"id":{"x":1}})", R"({"id":{"x":1},"meta":{"w":2,"h":3},"list":[1,2]})"},
      {R"({"meta":{"d":{"e":1}}})", R"({"id":1,"meta":{"w":2,"h":3,"d":{"e":1}},"list":[1,2]})"},
      {R"({})", R"({"id":1,"meta":{"w":2,"h":3},"list":[1,2]})"},
  };
  for (const auto& c : cases) {
    // dump() compares key order too.
    EXPECT_EQ(deepMerge(base, Json::parse(c.delta)).dump(), Json::parse(c.expected).dump()) << c.delta;
    Json moved = base;
    EXPECT_EQ(deepMerge(std::move(moved), Json::parse(c.delta)).dump(), Json::parse(c.expected).dump());
  }
  EXPECT_EQ(base["meta"]["w"], 2);
}

TEST(DeepMerge, InPlaceAndNonObjects) {
  Json target = Json::parse(R"({"a":{"b":1}})");
  deepMergeInto(target, Json::parse(R"({"a":{"c":2}})"));
  EXPECT_EQ(target.dump(), R"({"a":{"b":1,"c":2}})");
  EXPECT_THROW(deepMerge(Json::array(), Json::object()), std::invalid_argument);
  EXPECT_THROW(deepMerge(Json::object(), Json(1)), std::invalid_argument);
  EXPECT_THROW(deepMergeInto(target, Json(nullptr)), std::invalid_argument);
}
