// The normalized cache's identities and its merge rule, on a real box file.

#include <gtest/gtest.h>

#include "tests/support/graphql_session.h"

using namespace vorlane;

namespace {

// Order matters here: the directory must exist before the box opens in it, and the box before the
// cache uses it. Destruction runs in reverse, so the directory is removed last.
struct NormalizedCache : ::testing::Test {
  QTemporaryDir dir;
  std::shared_ptr<BoxStorageRepository> box = std::make_shared<BoxStorageRepository>(dir.path());
  api::NormalizedCache cache{std::make_shared<fakes::RepositoryCacheStore>(box)};

  // The same value goes into the field under test and into "name", so a single write shows both
  // how the ruled field and an unruled one are merged.
  gql::Json item(const std::string& type, const std::string& field, const std::string& value) {
    return gql::Json{{"__typename", type}, {"uid", "u1"}, {field, value}, {"name", value}};
  }
};

TEST_F(NormalizedCache, MergeRuleKeepsKnownTimesUnlessTheOperationIsByUidOrHasNoVariables) {
  struct Case {
    const char* type;
    const char* field;
    gql::Json vars;
    bool incomingStored;
  };
  // The uid in this filter is nested and named composable_uid, so it does not make the operation
  // one by uid; only byUid has a top-level "uid".
  const gql::Json feed = {{"skip", 0}, {"limit", 20}, {"feed_filter_in", {{"composable_uid", "c1"}}}};
  const gql::Json byUid = {{"uid", "u1"}};
  const gql::Json none = gql::Json::object();
  const Case cases[] = {
      {"Take", "nested_updated_at", feed, false},
      {"Take", "nested_updated_at", byUid, true},
      {"Take", "nested_updated_at", none, true},
      {"Composable", "nested_updated_at", feed, false},
      {"Composable", "nested_updated_at", byUid, true},
      {"ComposableVersion", "updated_at", feed, false},
      {"ComposableVersion", "updated_at", none, true},
      // Other fields, and the keyed types without a field policy, always take the incoming value.
      {"ComposableVersion", "nested_updated_at", feed, true},
      {"ComposablePeek", "nested_updated_at", feed, true},
      {"Render", "updated_at", feed, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.field + " vars=" + c.vars.dump());
    const std::string id = std::string(c.type) + ":u1";
    // Cases of one type share a record, such as "Take:u1", which keeps the value of the case
    // before. Seeding with no variables always stores the incoming time, so January is put back
    // even after a case that left February.
    cache.writeData("Query.Seed({})", gql::Json::object(),
                    {{"items", {item(c.type, c.field, "2026-01-01T00:00:00.000Z")}}});
    cache.writeData("Query.Next(" + c.vars.dump() + ")", c.vars,
                    {{"items", {item(c.type, c.field, "2026-02-01T00:00:00.000Z")}}});
    const gql::Json* stored = box->findGraphqlRecord(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ((*stored)[c.field], c.incomingStored ? "2026-02-01T00:00:00.000Z" : "2026-01-01T00:00:00.000Z");
    EXPECT_EQ((*stored)["name"], "2026-02-01T00:00:00.000Z");  // unruled fields always move
  }
}

TEST_F(NormalizedCache, KeyedObjectsAreStoredOnceAndOtherTypesStayInsideTheirParent) {
  const gql::Json page = {
      {"feed",
       {{{"__typename", "ComposablePeek"},
         {"uid", "c1"},
         {"name", "first"},
         {"current_composable_version", {{"__typename", "ComposableVersionPeek"}, {"id", 7}, {"updated_at", "t"}}}}}}};
  cache.writeData("Query.A({})", gql::Json::object(), page);
  gql::Json renamed = page;
  renamed["feed"][0]["name"] = "second";
  // This stands for an operation that selects fewer fields. The merge must treat the absent field
  // as not asked for, not as deleted.
  renamed["feed"][0].erase("current_composable_version");
  cache.writeData("Query.B({})", gql::Json::object(), renamed);

  const gql::Json* entity = box->findGraphqlRecord("ComposablePeek:c1");
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ((*entity)["name"], "second");
  // The version peek (no policy) is no entry of its own; the second write selected less and kept it.
  EXPECT_EQ((*entity)["current_composable_version"]["id"], 7);
  EXPECT_EQ(box->findGraphqlRecord("ComposableVersionPeek:7"), nullptr);
  // The query's record holds only a reference, so a reader of the first query also sees the name
  // written by the second.
  EXPECT_EQ((*box->findGraphqlRecord("Query.A({})"))["feed"][0], (gql::Json{{"__ref", "ComposablePeek:c1"}}));
}

}  // namespace
