// The five version status fragments of one document: results, fragment requests and the
// fixed hashes of their variables.

#include <gtest/gtest.h>

#include <functional>

#include "gql/composables/cancelled_composable_version_status.h"
#include "gql/composables/default_composable_version_status.h"
#include "gql/composables/deleted_composable_version_status.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {

using namespace testing_support;
using Keys = std::vector<std::string>;

// One row drives both tests. The wire names of a kind's records are built from name, with a
// leading "G" and a trailing "Data", "Req" or "Vars", so it has to be the bare fragment name.
struct Status {
  const char* name;
  Json full;      // every selected key, in the written order after "__typename"
  Keys required;  // beside "__typename"
  uint32_t varsHash;
};
// "AnyStageAtAll" and "NewServerCode" are made up: both fields take whatever text arrives, so a
// value unknown to this program does not fail the read. The hashes stand in the table of
// empty_variables_hash_test.cpp too, and the two have to agree.
const Status kStatuses[] = {
    {"DefaultComposableVersionStatus", {{"message", "m"}}, {}, 645581462},
    {"DeletedComposableVersionStatus", {{"message", "m"}}, {}, 202355388},
    {"BuildingComposableVersionStatus", {{"stage", "AnyStageAtAll"}, {"message", "m"}}, {"stage"}, 16183528},
    {"CancelledComposableVersionStatus", {{"message", "m"}}, {}, 114896494},
    {"FailedComposableVersionStatus",
     {{"error", "NewServerCode"}, {"message", "m"}, {"stack_trace", "s"}},
     {"error"},
     569334015},
};

TEST(VersionStatusFragments, ResultsReadAndWrite) {
  for (const auto& s : kStatuses) {
    SCOPED_TRACE(s.name);
    const std::string data = std::string("G") + s.name + "Data";
    Json in = s.full;
    // No kind selects this key, so its absence from the written keys shows that unselected input
    // is dropped without an error.
    in["status_type"] = "skipped";
    Json out = rewritten(data, in);
    Keys expected = {"__typename"};
    for (const auto& [k, v] : s.full.items()) expected.push_back(k);
    EXPECT_EQ(keysOf(out), expected);
    EXPECT_EQ(out["__typename"], s.name) << "the preset stands for an absent type name";
    Json other = s.full;
    other["__typename"] = "SomethingElse";
    EXPECT_EQ(rewritten(data, other)["__typename"], "SomethingElse") << "kept as received";

    // Only the required fields; optional ones absent or null are left out.
    Json required = Json::object();
    for (const auto& k : s.required) required[k] = s.full[k];
    // For the failed kind this is error with its text, message null and stack_trace null, which
    // must come out as "__typename" and "error".
    Json nulls = required;
    for (const auto& [k, v] : s.full.items())
      if (!required.contains(k)) nulls[k] = nullptr;
    Keys requiredKeys = {"__typename"};
    requiredKeys.insert(requiredKeys.end(), s.required.begin(), s.required.end());
    EXPECT_EQ(keysOf(rewritten(data, nulls)), requiredKeys);
    EXPECT_EQ(readKind(data, required)->toString().find("message"), std::string::npos);

    for (const auto& k : s.required) {
      Json missing = s.full;
      // The expected text has two levels: the field's own error sits inside the one for the whole
      // record. Kinds without required fields skip this loop.
      missing[k] = nullptr;
      EXPECT_EQ(readFailure(data, missing), wrapped(data, nullField(data, k)));
    }
    Json notText = s.full;
    notText["message"] = 1;
    EXPECT_NE(readFailure(data, notText), "");
  }
  // An unset message contributes the absent value's hash.
  auto bare = readKind("GCancelledComposableVersionStatusData", Json::object());
  // The input is empty, yet the preset type name is hashed. The steps run from a start of 0
  // through the type name and the message, and the finish comes once, after the last field.
  EXPECT_EQ(bare->hash(), hashFinish(hashCombine(hashCombine(0, textHash("CancelledComposableVersionStatus")), 2011)));
  // The same fields in two kinds are two values.
  EXPECT_FALSE(*readKind("GDefaultComposableVersionStatusData", Json{{"message", "m"}}) ==
               *readKind("GDeletedComposableVersionStatusData", Json{{"message", "m"}}));
}

TEST(VersionStatusFragments, RequestsShareTheFiveFragmentDocument) {
  const Keys all = {"DefaultComposableVersionStatus", "DeletedComposableVersionStatus",
                    "BuildingComposableVersionStatus", "CancelledComposableVersionStatus",
                    "FailedComposableVersionStatus"};
  const Json ids = {{"uid", "v-1"}};
  for (const auto& s : kStatuses) {
    SCOPED_TRACE(s.name);
    const std::string g = std::string("G") + s.name;
    const Serializer* req = serializers().forWireName(g + "Req");
    ASSERT_TRUE(req && req->record);
    auto build = [&](const Json* idFields) {
      DynBuilder b(req->record);
      // Fields are addressed by position in the request's descriptor: 1 is the operation, 2 the
      // fragment name, 3 idFields. Reordering the fields breaks these numbers.
      if (idFields) b.set(3, *idFields);
      return b.build();
    };
    auto a = build(&ids);
    EXPECT_EQ(std::get<std::string>(a->fields()[2].v), s.name) << "fragmentName";
    EXPECT_EQ(definitionNames(std::get<OperationPtr>(a->fields()[1].v)->document), all);
    // Two separate builds from the same ids are compared, so equality and hash must follow the
    // contents, not the object.
    EXPECT_EQ(*a, *build(&ids));
    EXPECT_EQ(a->hash(), build(&ids)->hash());
    try {
      build(nullptr);
      ADD_FAILURE() << "built without idFields";
    } catch (const NullFieldError& e) {
      EXPECT_EQ(e.what(), nullField(g + "Req", "idFields"));
    }
    // The variables: no fields, one value, the fixed hash of the kind.
    auto vars = readKind(g + "Vars", Json{{"whatever", 1}});
    EXPECT_EQ(vars->toJson(), Json::object());
    EXPECT_EQ(vars->hash(), s.varsHash);
    EXPECT_EQ(vars->toString(), g + "Vars {\n}");
  }
}

}  // namespace
}  // namespace vorlane::gql
