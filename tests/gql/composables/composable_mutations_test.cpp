// The composable, publishing and version mutations: variables, requests and results of all
// ten, and the variables of the two that the application sends.

#include <gtest/gtest.h>

#include <functional>

#include "gql/composables.h"
#include "gql/composables/cancel_composable_version.h"
#include "gql/composables/create_composable.h"
#include "gql/composables/delete_composable.h"
#include "gql/composables/publish_composable.h"
#include "gql/composables/retry_composable.h"
#include "gql/composables/retry_composable_version.h"
#include "gql/composables/update_composable.h"
#include "gql/composables/update_composable_version.h"
#include "lib/graphql/parser.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {

using namespace testing_support;
using Keys = std::vector<std::string>;

// A row of the table that drives the first test. The name yields the record names by adding a "G"
// in front and a suffix behind, and is also the expected operation name. The root field is the key
// of the answer object inside the result, and the root type is the type name expected there when
// the input gives none.
struct Mutation {
  const char* name;
  const char* rootField;
  const char* rootType;
  Json vars;  // a valid variables object, in the written order
};
// Each vars object must be readable as it stands and list its keys in the order the record writes
// them, because the first test expects it back unchanged. In the UpdateComposableVersion row the
// input object is empty but present.
const Mutation kMutations[] = {
    {"CreateComposable",
     "createComposable",
     "Composable",
     {{"composable_in", {{"name", "n"}, {"composable_type_in", {{"composable_type_key", "AssetComposableType"}}}}}}},
    {"UpdateComposable", "updateComposable", "Composable", {{"uid", "c"}, {"composable_in", {{"name", "m"}}}}},
    {"PublishComposable",
     "publishComposable",
     "Composable",
     {{"uid", "c"}, {"license_in", {{"license_type", "CCBY4"}, {"original_creator_name", "o"}}}}},
    {"UnPublishComposable", "unPublishComposable", "Composable", {{"uid", "c"}}},
    {"DeleteComposable", "deleteComposable", "Composable", {{"uid", "c"}}},
    {"RetryComposable", "retryComposable", "Composable", {{"uid", "c"}}},
    {"CreateComposableVersion",
     "createComposableVersion",
     "ComposableVersion",
     {{"composable_version_in",
       {{"composable_uid", "c"},
        {"name", "v"},
        {"composable_type_in", {{"composable_type_key", "SceneComposableType"}}}}}}},
    {"UpdateComposableVersion",
     "updateComposableVersion",
     "ComposableVersion",
     {{"uid", "v"}, {"composable_version_in", Json::object()}}},
    {"RetryComposableVersion", "retryComposableVersion", "ComposableVersion", {{"uid", "v"}}},
    {"CancelComposableVersion", "cancelComposableVersion", "ComposableVersion", {{"uid", "v"}}},
};

TEST(ComposableMutations, VariablesRequestsAndResults) {
  for (const auto& m : kMutations) {
    SCOPED_TRACE(m.name);
    const std::string g = std::string("G") + m.name;
    // For DeleteComposable these become "GDeleteComposableData" for the result and
    // "GDeleteComposableData_deleteComposable" for the object under its root field, the record
    // name that the error texts carry.
    const std::string data = g + "Data", field = data + "_" + m.rootField;
    // Variables keep their order; a request built from them holds only the presets besides.
    EXPECT_EQ(rewritten(g + "Vars", m.vars), m.vars);
    // Only the variables are given, so the operation and executeOnListen seen in the output below
    // come from the request's own presets.
    auto req = readKind(g + "Req", Json{{"vars", m.vars}});
    Json reqJson = req->toJson();
    EXPECT_EQ(keysOf(reqJson), (Keys{"vars", "operation", "executeOnListen"}));
    EXPECT_EQ(reqJson["executeOnListen"], true);
    EXPECT_EQ(reqJson["operation"]["operationName"], m.name);
    // The request's output, document text included, has to read back to an equal record, so
    // reading and writing must change together.
    EXPECT_EQ(*readKind(g + "Req", reqJson), *req);
    // The document sits in the JSON as text, so it is parsed again here. The single definition
    // name means that the operation brings no fragments with it.
    auto op = graphql::parse(reqJson["operation"]["document"].get<std::string>());
    EXPECT_EQ(definitionNames(op), (Keys{m.name}));

    // Results: presets stand for absent or null type names; unselected keys are dropped.
    const Json written = {{"__typename", "Mutation"}, {m.rootField, {{"__typename", m.rootType}, {"uid", "u"}}}};
    EXPECT_EQ(rewritten(data, Json{{m.rootField, {{"uid", "u"}, {"name", "x"}}}}), written);
    EXPECT_EQ(rewritten(data, Json{{"__typename", nullptr}, {m.rootField, {{"__typename", nullptr}, {"uid", "u"}}}}),
              written);
    // Failures: no root field, a null one, one without its uid.
    const std::string opened = nestedField(data, m.rootField, nullField(field, "uid"));
    // With the root object absent or null, the nested object is built from presets alone and lacks
    // its uid, so the inner error is that of a nested field. Null and absent must therefore give
    // the same text.
    EXPECT_EQ(readFailure(data, Json::object()), wrapped(data, opened));
    EXPECT_EQ(readFailure(data, Json{{m.rootField, nullptr}}), wrapped(data, opened));
    // Here the object is present, so its own reader fails and the error is wrapped twice, first
    // under the object's record and then under the result's.
    EXPECT_EQ(readFailure(data, Json{{m.rootField, {{"__typename", m.rootType}}}}),
              wrapped(data, wrapped(field, nullField(field, "uid"))));
  }
}

// The expected texts nest like the records: the outermost call names the request, the innermost
// the record whose required field is null. Nothing is set on these requests, yet their variables
// are still built and report what they lack.
TEST(ComposableMutations, BuildFailuresNameTheVariables) {
  EXPECT_EQ(failureOf([] { GDeleteComposableReq::create(); }),
            nestedField("GDeleteComposableReq", "vars", nullField("GDeleteComposableVars", "uid")));
  EXPECT_EQ(failureOf([] { GCancelComposableVersionReq::create(); }),
            nestedField("GCancelComposableVersionReq", "vars", nullField("GCancelComposableVersionVars", "uid")));
  // The failure passes through four levels, from the request through vars and composable_in to
  // composable_type_in, where the key is null.
  EXPECT_EQ(failureOf([] { GCreateComposableReq::create(); }),
            nestedField("GCreateComposableReq", "vars",
                        nestedField("GCreateComposableVars", "composable_in",
                                    nestedField("GComposableInput", "composable_type_in",
                                                nullField("GComposableTypeInput", "composable_type_key")))))
      << "the nested input's failure wins over the missing name";
  // A publication without its licence fails on the licence, also when the uid is missing.
  EXPECT_EQ(failureOf([] { GPublishComposableVars::create([](auto& b) { b.set_uid("c"); }); }),
            nestedField("GPublishComposableVars", "license_in", nullField("GComposableLicenseInput", "license_type")));
  // The text is the same as with the uid set, because the nested licence is built before the uid's
  // own null check can fail.
  EXPECT_EQ(failureOf([] { GPublishComposableVars::create(); }),
            nestedField("GPublishComposableVars", "license_in", nullField("GComposableLicenseInput", "license_type")));
  // The version input may stay empty, as the table row shows, but opening its composable_type_in
  // through the builder makes that object part of the input. From then on its
  // previous_content_version is required, and setting the type key alone is not enough.
  EXPECT_EQ(failureOf([] {
              GUpdateComposableVersionVars::create([](GUpdateComposableVersionVarsBuilder& b) {
                b.set_uid("v");
                b.composable_version_in().composable_type_in().set_composable_type_key(
                    GComposableTypeKey::AssetComposableType);
              });
            }),
            nestedField("GUpdateComposableVersionVars", "composable_version_in",
                        nestedField("GComposableVersionUpdateInput", "composable_type_in",
                                    nullField("GComposableTypeUpdateInput", "previous_content_version"))));
  // Inputs whose fields are all optional build empty.
  auto update = GUpdateComposableVars::create([](auto& b) { b.set_uid("c"); });
  // The composable_in object was never touched on the builder, yet it is written as an empty
  // object and not left out.
  EXPECT_EQ(update->toJson().dump(), R"({"uid":"c","composable_in":{}})");
  // A request whose optimistic answer cannot be built names it.
  EXPECT_EQ(failureOf([] {
              // The variables are complete, so the failure can only come from the optimistic
              // answer. Setting just its type name opens it, and then its root object needs a uid.
              GRetryComposableReq::create([](GRetryComposableReqBuilder& b) {
                b.vars().set_uid("c");
                b.optimisticResponse().set_G__typename("Mutation");
              });
            }),
            nestedField("GRetryComposableReq", "optimisticResponse",
                        nestedField("GRetryComposableData", "retryComposable",
                                    nullField("GRetryComposableData_retryComposable", "uid"))));
  // A builder that built once gives the same record again.
  GDeleteComposableVarsBuilder b;
  b.set_uid("c");
  // The two results are compared as returned, not dereferenced as in ValueSemantics, so this asks
  // for the same record and not merely an equal one.
  EXPECT_EQ(b.build(), b.build());
}

TEST(ComposableMutations, TheSentVariables) {
  // A new asset from a glTF source with its thumbnail and background.
  auto create = GCreateComposableReq::create([](GCreateComposableReqBuilder& r) {
    // The variables are filled in a builder of their own and handed over with set_vars. The nested
    // builders are held by value in "in" and "type", yet what is set through them reaches vars, so
    // they act as handles on the parent's nested builders.
    GCreateComposableVarsBuilder vars;
    auto in = vars.composable_in();
    in.set_name("Chair");
    auto type = in.composable_type_in();
    type.set_composable_type_key(GComposableTypeKey::AssetComposableType);
    // The glTF slot is set before the thumbnail slot but written after it: key order in the output
    // belongs to the record, not to the order of the setter calls.
    type.asset_type()
        .set_asset_type_key(GComposableAssetTypeInKey::GltfComposableAssetTypeIn)
        .set_gltf_src_upload_slot_uid("slot-src")
        .set_thumbnail_upload_slot_uid("slot-thumb")
        .set_description("A chair")
        .set_background_hex("#3366CC");
    r.set_vars(vars);
  });
  // Comparing the dumped text makes key order count, and also shows that optional fields left
  // unset add no keys.
  EXPECT_EQ(create->execRequest().variables.dump(),
            R"({"composable_in":{"name":"Chair","composable_type_in":{"composable_type_key":"AssetComposableType",)"
            R"("asset_type":{"asset_type_key":"GltfComposableAssetTypeIn","thumbnail_upload_slot_uid":"slot-thumb",)"
            R"("gltf_src_upload_slot_uid":"slot-src","description":"A chair","background_hex":"#3366CC"}}}})");
  EXPECT_FALSE(create->requestId() || create->fetchPolicy());
  EXPECT_EQ(create->operation().operationName, "CreateComposable");

  // A replaced thumbnail.
  auto update = GUpdateComposableVersionReq::create([](GUpdateComposableVersionReqBuilder& r) {
    GUpdateComposableVersionVarsBuilder vars;
    vars.set_uid("ver-1");
    // This nested input is built apart from its parent and passed in whole, the other way to fill
    // a nested field besides opening it through the parent.
    GComposableVersionUpdateInputBuilder in;
    in.composable_type_in()
        .set_composable_type_key(GComposableTypeKey::AssetComposableType)
        .set_previous_content_version(7)
        .set_thumbnail_upload_slot_uid("slot-thumb")
        .set_background_hex("#8E8E93");
    vars.set_composable_version_in(in);
    r.set_vars(vars);
  });
  EXPECT_EQ(
      update->execRequest().variables.dump(),
      R"({"uid":"ver-1","composable_version_in":{"composable_type_in":{"composable_type_key":"AssetComposableType",)"
      R"("previous_content_version":7,"thumbnail_upload_slot_uid":"slot-thumb","background_hex":"#8E8E93"}}})");
  const std::string& sent = update->operation().sentText();
  // The search text includes line breaks and indentation, so it depends on the printer's layout.
  // It pins that __typename is selected ahead of uid.
  EXPECT_NE(sent.find("updateComposableVersion(uid: $uid, composable_version_in: $composable_version_in) {\n    "
                      "__typename\n    uid"),
            std::string::npos)
      << sent;
  // The answer carries no type name, so the one read below comes from the preset.
  auto answer = GUpdateComposableVersionReq::parseData(Json{{"updateComposableVersion", {{"uid", "ver-1"}}}});
  EXPECT_EQ(answer->updateComposableVersion().uid(), "ver-1");
  EXPECT_EQ(answer->updateComposableVersion().G__typename(), "ComposableVersion");
}

TEST(ComposableMutations, ValueSemantics) {
  auto vars = [](const char* uid) { return GUpdateComposableVersionVars::create([&](auto& b) { b.set_uid(uid); }); };
  // Each call builds a separate record, so the dereferenced comparison is by content, and the
  // hashes have to agree with it.
  EXPECT_EQ(*vars("a"), *vars("a"));
  EXPECT_EQ(vars("a")->hash(), vars("a")->hash());
  EXPECT_FALSE(*vars("a") == *vars("b"));
  // The root type name is a parameter because it takes part in equality: "Other" is read without
  // complaint, but makes the record differ from a "Mutation" one.
  auto del = [](const char* typeName, const char* uid) {
    return GDeleteComposableData::fromJson(Json{{"__typename", typeName}, {"deleteComposable", {{"uid", uid}}}});
  };
  EXPECT_EQ(*del("Mutation", "u"), *del("Mutation", "u"));
  EXPECT_FALSE(*del("Mutation", "u") == *del("Mutation", "w"));
  EXPECT_FALSE(*del("Mutation", "u") == *del("Other", "u"));
  EXPECT_EQ(
      del("Mutation", "u")->toString(),
      "GDeleteComposableData {\n  G__typename=Mutation,\n  deleteComposable=GDeleteComposableData_deleteComposable {\n"
      "    G__typename=Composable,\n    uid=u,\n  },\n}");
  // Requests built alike are equal though each parsed its own document.
  auto a = GRetryComposableVersionReq::fromJson(Json{{"vars", {{"uid", "v"}}}});
  auto b = GRetryComposableVersionReq::fromJson(Json{{"vars", {{"uid", "v"}}}});
  EXPECT_EQ(*a, *b);
  // Equal requests must hash alike, so the hash may not depend on which parsed document object a
  // request holds.
  EXPECT_EQ(a->hash(), b->hash());
}

}  // namespace
}  // namespace vorlane::gql
