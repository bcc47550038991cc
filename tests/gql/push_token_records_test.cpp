// The three push-token mutations differ only in their names: one test runs them all.

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "gql/fcm_tokens/create_fcm_token.h"
#include "gql/fcm_tokens/delete_fcm_token.h"
#include "gql/fcm_tokens/refresh_fcm_token.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {
using namespace testing_support;

// Bundles the four record classes of one mutation, because a typed test receives a single type
// parameter and has to reach the request, variables, data and nested token classes through it.
template <class Req, class Vars, class Data, class Nested>
struct Mutation {
  using ReqT = Req;
  using VarsT = Vars;
  using DataT = Data;
  using NestedT = Nested;
};

struct Create
    : Mutation<GCreateFCMTokenReq, GCreateFCMTokenVars, GCreateFCMTokenData, GCreateFCMTokenData_createFCMToken> {
  static constexpr const char* name = "CreateFCMToken";
  static constexpr const char* root = "createFCMToken";
  // The accessor's name changes with the mutation, so the shared test body reads the token object
  // through this hook. DataT resolves without qualification because the struct is not itself a
  // template.
  static const GCreateFCMTokenData_createFCMToken& token(const DataT& d) { return d.createFCMToken(); }
};
struct Refresh
    : Mutation<GRefreshFCMTokenReq, GRefreshFCMTokenVars, GRefreshFCMTokenData, GRefreshFCMTokenData_refreshFCMToken> {
  static constexpr const char* name = "RefreshFCMToken";
  static constexpr const char* root = "refreshFCMToken";
  static const GRefreshFCMTokenData_refreshFCMToken& token(const DataT& d) { return d.refreshFCMToken(); }
};
struct Delete
    : Mutation<GDeleteFCMTokenReq, GDeleteFCMTokenVars, GDeleteFCMTokenData, GDeleteFCMTokenData_deleteFCMToken> {
  static constexpr const char* name = "DeleteFCMToken";
  static constexpr const char* root = "deleteFCMToken";
  static const GDeleteFCMTokenData_deleteFCMToken& token(const DataT& d) { return d.deleteFCMToken(); }
};

template <class M>
class PushTokenMutation : public ::testing::Test {};
using Mutations = ::testing::Types<Create, Refresh, Delete>;
// Instantiates the suite's typed test once for each listed type. Another mutation joins by adding
// its traits struct to the list; the alias keeps the commas of that list out of the macro's
// arguments.
TYPED_TEST_SUITE(PushTokenMutation, Mutations);

TYPED_TEST(PushTokenMutation, SharesOneShapeUnderItsOwnNames) {
  using M = TypeParam;
  using Req = typename M::ReqT;
  using Vars = typename M::VarsT;
  using Data = typename M::DataT;
  using Nested = typename M::NestedT;
  const std::string name = M::name, root = M::root;
  const std::string req = "G" + name + "Req", vars = "G" + name + "Vars", data = "G" + name + "Data";
  // The expected class names are built from the two traits: for Create, data is
  // "GCreateFCMTokenData" and nested is "GCreateFCMTokenData_createFCMToken".
  const std::string nested = data + "_" + root;
  static_assert(std::is_base_of_v<GFCMToken, Nested>);

  // Variables: an empty token is a value, an unset one is not.
  auto r = Req::create([](auto& b) { b.vars().set_token(""); });
  EXPECT_EQ(r->operation().operationName, name);
  EXPECT_EQ(r->execRequest().variables, Json({{"token", ""}}));
  EXPECT_NE(r->operation().document.fragment("FCMToken"), nullptr);
  EXPECT_EQ(failureOf([] { Vars::create(); }),
            "Tried to construct class \"" + vars + "\" with null for non-nullable field \"token\".");
  // The request builds its variables through a nested builder, so the same null error comes back
  // wrapped with the request's class and the field "vars".
  EXPECT_EQ(failureOf([] { Req::create(); }), "Tried to build class \"" + req +
                                                  "\" but nested builder for field \"vars\" threw: Tried to construct "
                                                  "class \"" +
                                                  vars + "\" with null for non-nullable field \"token\".");

  // Answers: no or null type names keep the presets; extra keys are ignored at both levels.
  Json token = {{"token", "t"}, {"created_at", "c"}, {"updated_at", "u"}, {"extra", 1}};
  auto parsed = Req::parseData(Json{{"__typename", nullptr}, {root, token}, {"other", true}});
  EXPECT_EQ(parsed->G__typename(), "Mutation");
  EXPECT_EQ(M::token(*parsed).G__typename(), "FCMToken");
  const GFCMToken& asInterface = M::token(*parsed);
  EXPECT_EQ(asInterface.updated_at(), "u");
  Json written = {{"__typename", "Mutation"}};
  written[root] = {{"__typename", "FCMToken"}, {"token", "t"}, {"created_at", "c"}, {"updated_at", "u"}};
  EXPECT_EQ(parsed->toJson(), written);
  // Equal field values do not make records equal: the token object and the fragment's own data
  // record are of different classes. The cast picks RecordData's comparison.
  EXPECT_FALSE(static_cast<const RecordData&>(M::token(*parsed)) == *GFCMTokenData::fromJson(token));

  // A missing field of the token object, and a missing token object.
  Json absent = token, null = token;
  absent.erase("updated_at");
  null["updated_at"] = nullptr;
  // Leaving a key out and giving it null must produce the same message, in which the token's
  // failure is wrapped by that of the data class.
  for (const Json& partial : {absent, null}) {
    EXPECT_EQ(failureOf([&] {
                Data::fromJson(Json{{root, partial}});
              }),
              "Deserializing to '" + data + "' failed due to: Deserializing to '" + nested +
                  "' failed due to: Tried to construct class \"" + nested +
                  "\" with null for non-nullable field \"updated_at\".");
  }
  // With no token object there is nothing nested to deserialize, so the failure comes from
  // building the data record: its empty nested builder stops at "token", the first field without a
  // value.
  for (const Json& answer : {Json::object(), Json{{root, nullptr}}}) {
    EXPECT_EQ(failureOf([&] { Data::fromJson(answer); }),
              "Deserializing to '" + data + "' failed due to: Tried to build class \"" + data +
                  "\" but nested builder for field \"" + root + "\" threw: Tried to construct class \"" + nested +
                  "\" with null for non-nullable field \"token\".");
  }
  Json wrongType = token;
  wrongType["token"] = 5;
  // A number is not converted to text, and on the next line a bare string is not taken for the
  // token object.
  EXPECT_THROW(Data::fromJson(Json{{root, wrongType}}), DeserializationError);
  EXPECT_THROW(Data::fromJson(Json{{root, "t"}}), DeserializationError);

  for (const std::string& record : {req, vars, data, nested})
    EXPECT_NE(serializers().forWireName(record), nullptr) << record;
}

TEST(PushTokenFragment, RecordsOfTheFragment) {
  // The key "token" leaves no trace in these variables, so a record read from it equals one
  // created from nothing.
  EXPECT_EQ(*GFCMTokenVars::create(), *GFCMTokenVars::fromJson(Json{{"token", "x"}}));
  EXPECT_EQ(GFCMTokenVars::create()->hash(), GFCMTokenVars::create()->hash());
  EXPECT_EQ(failureOf([] { GFCMTokenReq::create(); }),
            "Tried to construct class \"GFCMTokenReq\" with null for non-nullable field \"idFields\".");
  // fragmentName accepts an explicit nullopt, whereas leaving out idFields fails above.
  auto req = GFCMTokenReq::create([](auto& b) { b.set_idFields(Json{{"token", "t"}}).set_fragmentName(std::nullopt); });
  EXPECT_FALSE(req->fragmentName());
  auto data = GFCMTokenData::fromJson(Json{{"token", "t"}, {"created_at", "c"}, {"updated_at", "u"}});
  EXPECT_EQ(data->G__typename(), "FCMToken");
  for (const char* name : {"GFCMTokenData", "GFCMTokenReq", "GFCMTokenVars"})
    EXPECT_NE(serializers().forWireName(name), nullptr);
}

}  // namespace
}  // namespace vorlane::gql
