// Operation, variables, result and fragment records of the sign-in, remote-configuration and
// upload-slot documents: factories, build failures, answers and value semantics.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <type_traits>

#include "gql/login_tokens.h"
#include "gql/login_tokens/create_login_token.h"
#include "gql/login_tokens/generate_auth_token.h"
#include "gql/login_tokens/verify_login_token.h"
#include "gql/remote_config.h"
#include "gql/remote_config/get_remote_config_latest.h"
#include "gql/upload_slots.h"
#include "gql/upload_slots/create_upload_slot.h"
#include "lib/graphql/parser.h"
#include "lib/graphql/printer.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {
using namespace testing_support;

using Keys = std::vector<std::string>;

// Sets both inputs that the request requires, so building succeeds by default. Tests pass another
// checksum when they need a request with a different value.
std::shared_ptr<const GCreateUploadSlotReq> slotRequest(const std::string& checksum = "1B2M2Y8AsgTpgAmY7PhCfg==") {
  return GCreateUploadSlotReq::create([&](GCreateUploadSlotReqBuilder& b) {
    b.vars().upload_slot_in().set_checksum(checksum).set_file_class(GFileClass::scene_blend_delta);
  });
}

TEST(OperationRequests, FactoryPresetsAndTheirJson) {
  auto req = slotRequest();
  EXPECT_TRUE(req->executeOnListen());
  EXPECT_EQ(req->operation().operationName, "CreateUploadSlot");
  // The optional members are joined with "or", so a single one being set makes the check fail.
  EXPECT_FALSE(req->requestId() || req->fetchPolicy() || req->optimisticResponse() || req->updateCacheHandlerKey() ||
               req->updateCacheHandlerContext());
  const Json j = req->toJson();
  // Members that are not set are left out of the JSON instead of being written as null, and the
  // key list is compared in order.
  EXPECT_EQ(keysOf(j), (Keys{"vars", "operation", "executeOnListen"}));
  EXPECT_EQ(j["executeOnListen"], true);
  EXPECT_EQ(keysOf(j["vars"]), Keys{"upload_slot_in"});
  EXPECT_EQ(keysOf(j["vars"]["upload_slot_in"]), (Keys{"checksum", "file_class"}));
  EXPECT_EQ(j["vars"]["upload_slot_in"]["file_class"], "scene_blend_delta");
  EXPECT_EQ(keysOf(j["operation"]), (Keys{"document", "operationName"}));
  EXPECT_EQ(j["operation"]["operationName"], "CreateUploadSlot");
  // Reading the JSON back must give an equal record, so the written form loses nothing that
  // equality looks at.
  EXPECT_EQ(*GCreateUploadSlotReq::fromJson(j), *req);

  const Request exec = req->execRequest();
  // The addresses are compared, not the contents: the executable request points at the record's
  // stored operation and holds no copy of it.
  EXPECT_EQ(exec.operation.get(), &req->operation());
  EXPECT_EQ(exec.variables, j["vars"]);
  EXPECT_EQ(exec.context, RequestContext{});

  // A document without variables sends the empty object.
  auto login = GCreateLoginTokenReq::create();
  EXPECT_EQ(keysOf(login->toJson()), (Keys{"vars", "operation", "executeOnListen"}));
  EXPECT_EQ(login->toJson()["vars"], Json::object());
  EXPECT_EQ(login->execRequest().variables, Json::object());
  EXPECT_EQ(login->operation().operationName, "CreateLoginToken");
  EXPECT_EQ(GGetRemoteConfigLatestReq::create()->operation().operationName, "GetRemoteConfigLatest");
  auto generate = GGenerateAuthTokenReq::create([](auto& b) { b.vars().generate_in().set_uid("lt-1"); });
  EXPECT_EQ(generate->execRequest().variables, Json::parse(R"({"generate_in":{"uid":"lt-1"}})"));
  // An empty string counts as a value. Only an unset token makes the build fail, so this request
  // builds and sends the empty text.
  auto verify = GVerifyLoginTokenReq::create([](auto& b) { b.vars().verify_in().set_token(""); });
  EXPECT_EQ(verify->execRequest().variables, Json::parse(R"({"verify_in":{"token":""}})"));
}

// Requests built separately from the same input are equal and hash alike, while a different
// checksum, request id or fetch policy makes them unequal.
TEST(OperationRequests, EqualityFollowsEveryMemberButTheStoredDocumentIsShared) {
  auto a = slotRequest(), b = slotRequest();
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->hash(), b->hash());
  // The stored document is one constant for every request of the operation.
  EXPECT_EQ(&a->operation(), &b->operation());
  EXPECT_NE(*a, *slotRequest("other"));
  // A rebuild returns another record and leaves the one it started from as it was, so both can be
  // compared here.
  EXPECT_NE(*a, *a->rebuild([](auto& r) { r.set_requestId("r1"); }));

  auto network = GGetRemoteConfigLatestReq::create([](auto& r) { r.set_fetchPolicy(FetchPolicy::NetworkOnly); });
  auto network2 = GGetRemoteConfigLatestReq::create([](auto& r) { r.set_fetchPolicy(FetchPolicy::NetworkOnly); });
  auto both = GGetRemoteConfigLatestReq::create([](auto& r) { r.set_fetchPolicy(FetchPolicy::CacheAndNetwork); });
  EXPECT_EQ(*network, *network2);
  EXPECT_EQ(network->hash(), network2->hash());
  EXPECT_NE(*network, *both);
  EXPECT_EQ(keysOf(network->toJson()), (Keys{"vars", "operation", "executeOnListen", "fetchPolicy"}));
  EXPECT_EQ(network->toJson()["fetchPolicy"], "NetworkOnly");
  EXPECT_EQ(*GGetRemoteConfigLatestReq::fromJson(network->toJson()), *network);
  // A policy name that matches no known value must fail the read. It is not dropped or replaced by
  // a default.
  Json bad = network->toJson();
  bad["fetchPolicy"] = "Sometimes";
  EXPECT_THROW(GGetRemoteConfigLatestReq::fromJson(bad), DeserializationError);

  // An untouched rebuild hands back the same record.
  EXPECT_EQ(a->toBuilder().build(), a);
  // Clearing a required preset fails on it.
  EXPECT_EQ(failureOf([&] { a->rebuild([](auto& r) { r.set_executeOnListen(std::nullopt); }); }),
            nullField("GCreateUploadSlotReq", "executeOnListen"));
  // The operation is preset by the factory but still required, so setting it to null fails in the
  // same way as clearing the flag above.
  EXPECT_EQ(failureOf([&] { a->rebuild([](auto& r) { r.set_operation(nullptr); }); }),
            nullField("GCreateUploadSlotReq", "operation"));
}

// The hook is a function, and it takes no part in equality, hash, JSON or text. A request with a
// hook must match the plain one in all four, so two equal requests may still behave differently
// when their result arrives.
TEST(OperationRequests, UpdateResultStaysOutOfValueAndForms) {
  auto plain = slotRequest();
  EXPECT_EQ(plain->updateResult(), nullptr);
  auto hooked = plain->rebuild(
      [](auto& b) { b.set_updateResult([](const RecordPtr&, const RecordPtr& result) { return result; }); });
  // The hook is dereferenced a few lines below, so the test has to stop here if it is null.
  ASSERT_NE(hooked->updateResult(), nullptr);
  auto answer = GCreateLoginTokenData::fromJson(
      Json::parse(R"({"createLoginToken":{"uid":"u","verified":true,"token":"t","created_at":"c"}})"));
  // The hook returns its second argument. Both sides are pointers, so this checks that the very
  // same answer object comes back, with null passed as the first argument.
  EXPECT_EQ((*hooked->updateResult())(nullptr, answer), answer);
  EXPECT_EQ(*hooked, *plain);
  EXPECT_EQ(hooked->hash(), plain->hash());
  EXPECT_EQ(hooked->toJson(), plain->toJson());
  EXPECT_EQ(hooked->toString(), plain->toString());
  // Opening a builder on the record keeps the hook.
  EXPECT_NE(hooked->rebuild([](auto& b) { b.set_requestId("r"); })->updateResult(), nullptr);
}

// Nested builders are built along with their owner, and each level adds its own record and field
// to the message. In the first case the text leads from vars through generate_in down to uid, the
// input that was never set.
TEST(OperationRequests, AMissingRequiredInputFailsThreeLevelsDeep) {
  struct Case {
    std::function<void()> build;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {[] { GGenerateAuthTokenReq::create(); },
       nestedField("GGenerateAuthTokenReq", "vars",
                   nestedField("GGenerateAuthTokenVars", "generate_in", nullField("GAuthTokenGenerateInput", "uid")))},
      {[] { GVerifyLoginTokenReq::create(); },
       nestedField("GVerifyLoginTokenReq", "vars",
                   nestedField("GVerifyLoginTokenVars", "verify_in", nullField("GLoginTokenVerifyInput", "token")))},
      // The upload-slot input checks its checksum first, then its file class.
      {[] { GCreateUploadSlotReq::create(); },
       nestedField("GCreateUploadSlotReq", "vars",
                   nestedField("GCreateUploadSlotVars", "upload_slot_in", nullField("GUploadSlotIn", "checksum")))},
      {[] { GCreateUploadSlotReq::create([](auto& b) { b.vars().upload_slot_in().set_checksum("c"); }); },
       nestedField("GCreateUploadSlotReq", "vars",
                   nestedField("GCreateUploadSlotVars", "upload_slot_in", nullField("GUploadSlotIn", "file_class")))},
      // A broken optimistic response is reported on its own field.
      {[] { GCreateLoginTokenReq::create([](auto& b) { b.optimisticResponse().createLoginToken().set_uid("u"); }); },
       nestedField("GCreateLoginTokenReq", "optimisticResponse",
                   nestedField("GCreateLoginTokenData", "createLoginToken",
                               nullField("GCreateLoginTokenData_createLoginToken", "verified")))},
  };
  for (const auto& c : cases) EXPECT_EQ(failureOf(c.build), c.expected);

  // The failed builder keeps its fields and can be completed.
  GGenerateAuthTokenReqBuilder b;
  // This builder is kept in a local variable so that the test can still reach it after it has been
  // installed in the request builder.
  GGenerateAuthTokenVarsBuilder vars;
  b.set_vars(vars);
  // The uid is still missing at this point, so the build fails. The failure must leave both
  // builders usable for the second attempt.
  EXPECT_THROW(b.build(), NestedFieldError);
  vars.generate_in().set_uid("lt-1");  // the installed builder is the caller's own object
  EXPECT_EQ(b.build()->vars().generate_in().uid(), "lt-1");
}

TEST(OperationAnswers, AnswersWithoutTypenameKeepThePresets) {
  // The answer has no type names, a null updated_at and a key that the record does not know. The
  // read must accept all three.
  auto login = GCreateLoginTokenReq::parseData(Json::parse(
      R"({"createLoginToken":{"uid":"u","verified":false,"token":"t","created_at":"c","updated_at":null,"extra":1}})"));
  EXPECT_EQ(login->G__typename(), "Mutation");
  EXPECT_EQ(login->createLoginToken().G__typename(), "LoginToken");
  EXPECT_FALSE(login->createLoginToken().verified());
  EXPECT_FALSE(login->createLoginToken().updated_at());
  // The null updated_at and the unknown key are gone from the written form, while the preset type
  // name is written first although the answer had none.
  EXPECT_EQ(keysOf(login->toJson()["createLoginToken"]),
            (Keys{"__typename", "uid", "verified", "token", "created_at"}));

  auto auth = GGenerateAuthTokenReq::parseData(Json::parse(R"({"generateAuthToken":{"custom_firebase_token":"x"}})"));
  EXPECT_EQ(auth->generateAuthToken().G__typename(), "AuthTokenResponse");

  auto verify = GVerifyLoginTokenReq::parseData(Json::parse(
      R"({"__typename":null,"verifyLoginToken":{"uid":"u","verified":true,"token":"t","created_at":"c"}})"));
  // An explicit null type name is handled like a missing one, so the preset stays.
  EXPECT_EQ(verify->G__typename(), "Mutation");
  EXPECT_EQ(verify->verifyLoginToken().G__typename(), "LoginToken");

  // The version keeps all 64 bits; a present type name is taken as it comes.
  auto config = GGetRemoteConfigLatestReq::parseData(Json::parse(
      R"({"getRemoteConfigLatest":{"__typename":"Other","version":8589934593,"created_at":"c","data":"{\"entries\":{}}"}})"));
  EXPECT_EQ(config->G__typename(), "Query");
  EXPECT_EQ(config->getRemoteConfigLatest().G__typename(), "Other");
  // The number is 2^33 + 1. Cut down to 32 bits it would become 1, so a narrower type anywhere on
  // the way would show here.
  EXPECT_EQ(config->getRemoteConfigLatest().version(), 8589934593);
  // The data field is JSON carried as text. It must come back as the same string and not as a
  // parsed object.
  EXPECT_EQ(config->getRemoteConfigLatest().data(), R"({"entries":{}})");
  EXPECT_EQ(*GGetRemoteConfigLatestData::fromJson(config->toJson()), *config);
  // Dumping shows the version is still written as a plain integer, with no fraction or exponent.
  EXPECT_EQ(config->toJson()["getRemoteConfigLatest"]["version"].dump(), "8589934593");
}

// Expected texts are put together from two helpers: one for a failure while building a nested
// field, one for a failure while reading a record. Which of them appears at a level tells whether
// the object was absent or was there but unreadable.
TEST(OperationAnswers, ReadFailuresNameEveryLevel) {
  const std::string loginRecord = "GCreateLoginTokenData_createLoginToken";
  const std::string configRecord = "GGetRemoteConfigLatestData_getRemoteConfigLatest";
  struct Case {
    std::function<void()> read;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // A missing object is built from its preset alone and fails on its first required field.
      {[] { GCreateLoginTokenData::fromJson(Json::object()); },
       wrapped("GCreateLoginTokenData",
               nestedField("GCreateLoginTokenData", "createLoginToken", nullField(loginRecord, "uid")))},
      {[] { GCreateLoginTokenData::fromJson(Json::parse(R"({"createLoginToken":null})")); },
       wrapped("GCreateLoginTokenData",
               nestedField("GCreateLoginTokenData", "createLoginToken", nullField(loginRecord, "uid")))},
      // A present object fails in its own read, wrapped once per level.
      {[] {
         GCreateLoginTokenData::fromJson(
             Json::parse(R"({"createLoginToken":{"uid":null,"verified":true,"token":"t","created_at":"c"}})"));
       },
       wrapped("GCreateLoginTokenData", wrapped(loginRecord, nullField(loginRecord, "uid")))},
      {[] { GGetRemoteConfigLatestData::fromJson(Json::object()); },
       wrapped("GGetRemoteConfigLatestData",
               nestedField("GGetRemoteConfigLatestData", "getRemoteConfigLatest", nullField(configRecord, "version")))},
      {[] {
         // Version and data are given and only created_at is missing, so the message has to name
         // that field. An empty object fails on version instead, because version is checked first.
         GGetRemoteConfigLatestData::fromJson(Json::parse(R"({"getRemoteConfigLatest":{"version":1,"data":"{}"}})"));
       },
       wrapped("GGetRemoteConfigLatestData", wrapped(configRecord, nullField(configRecord, "created_at")))},
      {[] { GGenerateAuthTokenData::fromJson(Json::parse(R"({"generateAuthToken":{"custom_firebase_token":7}})")); },
       wrapped("GGenerateAuthTokenData", wrapped("GGenerateAuthTokenData_generateAuthToken",
                                                 wrapped("String", "Expected a string, found an integer: 7")))},
  };
  for (const auto& c : cases) EXPECT_EQ(failureOf(c.read), c.expected);

  // Decoded data instead of its text, a fractional version, a text flag: each fails the read.
  for (const char* bad : {R"({"getRemoteConfigLatest":{"version":1,"created_at":"c","data":{}}})",
                          R"({"getRemoteConfigLatest":{"version":1.5,"created_at":"c","data":"{}"}})"}) {
    EXPECT_THROW(GGetRemoteConfigLatestData::fromJson(Json::parse(bad)), DeserializationError) << bad;
  }
  // The text "yes" is not turned into a boolean.
  EXPECT_THROW(GCreateLoginTokenData::fromJson(
                   Json::parse(R"({"createLoginToken":{"uid":"u","verified":"yes","token":"t","created_at":"c"}})")),
               DeserializationError);
}

// The same token is read into three record types. The first two can be used through the fragment's
// interface, but records of different types are never equal here, even with the same fields and
// values.
TEST(FragmentRecords, DistinctKindsBehindOneInterface) {
  const Json token = Json::parse(R"({"uid":"u","verified":true,"token":"t","created_at":"c"})");
  auto own = GLoginTokenData::fromJson(token);
  auto created = GCreateLoginTokenData::fromJson(Json{{"createLoginToken", token}});
  auto verified = GVerifyLoginTokenData::fromJson(Json{{"verifyLoginToken", token}});
  const GLoginToken& a = *own;
  const GLoginToken& b = created->createLoginToken();
  EXPECT_EQ(a.uid(), b.uid());
  // The JSON is the same for both, so the inequality below can come only from the kind of record.
  EXPECT_EQ(own->toJson(), created->toJson()["createLoginToken"]);
  // The cast to the common base picks the comparison that accepts any two records, since the two
  // types are otherwise distinct.
  EXPECT_FALSE(static_cast<const RecordData&>(*own) == created->createLoginToken());
  EXPECT_FALSE(static_cast<const RecordData&>(verified->verifyLoginToken()) == created->createLoginToken());
  // Selecting the same fields directly is no spread of the fragment.
  static_assert(std::is_base_of_v<GLoginToken, GCreateLoginTokenData_createLoginToken>);
  // Code written against the fragment's interface therefore cannot take the verification answer,
  // although it has the same fields.
  static_assert(!std::is_base_of_v<GLoginToken, GVerifyLoginTokenData_verifyLoginToken>);
  static_assert(std::is_base_of_v<GRemoteConfig, GGetRemoteConfigLatestData_getRemoteConfigLatest>);
  static_assert(std::is_base_of_v<GUploadSlot, GCreateUploadSlotData_createUploadSlot>);

  // Empty variables records: all equal, one hash, read from anything.
  auto v1 = GRemoteConfigVars::create(), v2 = GRemoteConfigVars::fromJson(Json{{"x", 1}});
  // The second record was read from an object with an unknown key. The key is ignored, so it
  // equals the one created empty.
  EXPECT_EQ(*v1, *v2);
  EXPECT_EQ(v1->hash(), v2->hash());
  EXPECT_EQ(v1->toJson(), Json::object());
  EXPECT_EQ(GCreateLoginTokenVars::create()->toString(), "GCreateLoginTokenVars {\n}");
}

TEST(FragmentRecords, FragmentRequestsNeedTheirIdFields) {
  // The factory has no preset for the id fields, so creating the request without them fails.
  EXPECT_EQ(failureOf([] { GRemoteConfigReq::create(); }), nullField("GRemoteConfigReq", "idFields"));
  auto req = GRemoteConfigReq::create([](auto& b) { b.set_idFields(Json{{"version", 3}}); });
  EXPECT_EQ(req->fragmentName(), "RemoteConfig");
  // The document holds the fragment alone, with no operation beside it. The lookup by name on the
  // next line confirms which definition it is.
  ASSERT_EQ(req->document().document.definitions.size(), 1u);
  EXPECT_NE(req->document().document.fragment("RemoteConfig"), nullptr);
  // The fragment name is preset but optional: clearing it still builds, unlike clearing a required
  // preset. An empty object is enough for the id fields, as only null counts as missing.
  EXPECT_TRUE(GLoginTokenReq::create([](auto& b) {
                b.set_idFields(Json::object()).set_fragmentName(std::nullopt);
              })->fragmentName() == std::nullopt);
  // The verification document carries its operation alone.
  auto verify = GVerifyLoginTokenReq::create([](auto& b) { b.vars().verify_in().set_token("t"); });
  // A single definition means no fragment is sent along, which matches the answer type not
  // implementing the fragment's interface.
  EXPECT_EQ(verify->operation().document.definitions.size(), 1u);
}

// Record text forms are for logs: secrets stay out of them.
TEST(SecretFields, AreRedactedInTextFormsOnly) {
  auto login = GCreateLoginTokenData::fromJson(
      Json::parse(R"({"createLoginToken":{"uid":"lt-1","verified":false,"token":"qr-secret","created_at":"c"}})"));
  const std::string text = login->toString();
  EXPECT_EQ(text.find("qr-secret"), std::string::npos) << text;
  // The four leading spaces show that the token is printed one level deep, inside the nested
  // record. Redaction has to work there too, and the field's name stays visible.
  EXPECT_NE(text.find("    token=<redacted>,\n"), std::string::npos) << text;
  EXPECT_NE(text.find("uid=lt-1"), std::string::npos);
  // The accessor and the JSON keep the real value. Only the text form replaces it, so code that
  // needs the token must not take it from toString.
  EXPECT_EQ(login->createLoginToken().token(), "qr-secret");
  EXPECT_EQ(login->toJson()["createLoginToken"]["token"], "qr-secret");

  auto auth = GGenerateAuthTokenData::fromJson(Json::parse(R"({"generateAuthToken":{"custom_firebase_token":"ct"}})"));
  // The equals sign is part of the search so that it finds a printed value and not the same two
  // letters inside some name.
  EXPECT_EQ(auth->toString().find("=ct"), std::string::npos) << auth->toString();
  auto verify = GVerifyLoginTokenReq::create([](auto& b) { b.vars().verify_in().set_token("qr-secret"); });
  // Here the secret is in the input of a request, two records below the one being printed.
  EXPECT_EQ(verify->toString().find("qr-secret"), std::string::npos) << verify->toString();
  auto params =
      GUploadSlotData_upload_params::fromJson(Json::parse(R"({"url":"https://up","fields":"{\"sig\":\"s\"}"})"));
  // The URL is printed in full while the form fields are hidden. The type name comes from the
  // preset, as the JSON has none.
  EXPECT_EQ(params->toString(),
            "GUploadSlotData_upload_params {\n  G__typename=UploadUrl,\n  url=https://up,\n  fields=<redacted>,\n}");
}

// A file that cannot be opened gives an empty string, not an exception. The comparison then fails,
// because the printed side ends in a newline at least.
std::string readGolden(const std::string& name) {
  std::ifstream in(std::string(VORLANE_TEST_DATA_DIR) + "/gql/" + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two golden files are used: one for the document as stored and one for the text that is sent
// after type names are inserted. A change to the document or to the printer needs both looked at.
TEST(SentDocument, CreateUploadSlotBeforeAndAfterTypenameInsertion) {
  auto req = slotRequest();
  // The printed text has no final newline but the golden file does, so one is added before
  // comparing.
  EXPECT_EQ(graphql::print(req->operation().document) + "\n", readGolden("create_upload_slot.graphql"));
  EXPECT_EQ(req->operation().sentText() + "\n", readGolden("create_upload_slot.sent.graphql"));
  // Printed once per operation: every request of it shares the same text.
  EXPECT_EQ(&req->operation().sentText(), &slotRequest("x")->operation().sentText());
  // The body carries the sent text, not the stored document, next to the operation name and the
  // same variables that the request writes to its own JSON.
  EXPECT_EQ(req->execRequest().httpBody(), (Json{{"query", req->operation().sentText()},
                                                 {"operationName", "CreateUploadSlot"},
                                                 {"variables", req->toJson()["vars"]}}));
  // The stored document itself selects __typename only under status.
  EXPECT_EQ(graphql::parse(req->toJson()["operation"]["document"].get<std::string>()), req->operation().document);
}

}  // namespace
}  // namespace vorlane::gql
