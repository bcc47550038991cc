// The GraphQL endpoint answers the application's documents shaped by their selections.
#include "tests/tools/fake_cloud/cloud_client.h"

#include <QCryptographicHash>

namespace vorlane::fake_cloud::testing {
namespace {

// These tests send GraphQL documents to a running fake cloud and check both the shape of what it
// accepts and the wording of what it refuses. SetUp collects two tokens, one for an anonymous user
// and one for a signed-in account, and a test picks who is asking by the token it passes. Accepted
// documents are compared by their exact keys, so a field too many fails as surely as one missing.
// Refused documents come back with null data and an errors array, while a body that is no GraphQL
// request at all gets HTTP 400.
class GraphqlTest : public FakeCloudTest {
 protected:
  void SetUp() override {
    // The base goes first because the two sign-ins below use the client and cloud it provides.
    FakeCloudTest::SetUp();
    // An answer without a string idToken makes get throw, so a failed sign-up stops the test here
    // and not later with an empty token.
    anonymous = QByteArray::fromStdString(client->signUpAnonymously()["idToken"].get<std::string>());
    account = QByteArray::fromStdString(client->signInAccount(*cloud)["idToken"].get<std::string>());
  }

  QByteArray anonymous;
  QByteArray account;
};

TEST_F(GraphqlTest, CreateLoginTokenAnswersTheFragmentFieldsInOrder) {
  const Json answer = client->graphql(anonymous, kCreateLoginToken, "CreateLoginToken").json();
  // Stops the test before the lookups below: operator[] on a const Json requires the key to exist.
  ASSERT_FALSE(answer.contains("errors")) << answer.dump();
  EXPECT_EQ(answer["data"]["__typename"], "Mutation");
  const Json& token = answer["data"]["createLoginToken"];
  EXPECT_EQ(keysOf(token), (Keys{"__typename", "uid", "verified", "token", "created_at", "updated_at"}));
  EXPECT_EQ(token["__typename"], "LoginToken");
  EXPECT_EQ(token["verified"], false);
  EXPECT_FALSE(token["token"].get<std::string>().empty());
}

TEST_F(GraphqlTest, AnswersFollowTheSelectionNotTheRecord) {
  // No __typename asked, an alias, and a field twice: the answer holds exactly that.
  const char* query = "mutation CreateLoginToken { t: createLoginToken { token uid token } }";
  const Json answer = client->graphql(anonymous, query, "CreateLoginToken").json();
  // The alias replaces the field's name as the key, and __typename is absent because the query did
  // not ask for it.
  EXPECT_EQ(keysOf(answer["data"]), (Keys{"t"}));
  // The second token merges into the first, so three selected fields give two keys.
  EXPECT_EQ(keysOf(answer["data"]["t"]), (Keys{"token", "uid"}));
}

TEST_F(GraphqlTest, GenerateAuthTokenNeedsAnApprovedUnusedLoginToken) {
  // This one uid goes through all three exchanges below: refused before approval, accepted after
  // it, and refused once used.
  const std::string uid =
      client->graphql(anonymous, kCreateLoginToken, "CreateLoginToken").json()["data"]["createLoginToken"]["uid"];
  const Json vars = {{"generate_in", {{"uid", uid}}}};

  const Json early = client->graphql(anonymous, kGenerateAuthToken, "GenerateAuthToken", vars).json();
  EXPECT_TRUE(early["data"].is_null());
  // The error's message is the service's error record as JSON text.
  const Json record = Json::parse(early["errors"][0]["message"].get<std::string>());
  // The message has been parsed a second time by now: it is a string in the answer, and its text
  // is an object with its own message and code.
  EXPECT_TRUE(record["message"].is_string());
  EXPECT_TRUE(record["code"].is_number_integer());
  EXPECT_EQ(early["errors"][0]["path"], Json::array({"generateAuthToken"}));

  // Approves directly on the fake, with no phone or VerifyLoginToken call involved. It is an
  // ASSERT because the next exchange depends on it.
  ASSERT_TRUE(cloud->approveLoginToken(QString::fromStdString(uid)));
  const Json ok = client->graphql(anonymous, kGenerateAuthToken, "GenerateAuthToken", vars).json();
  EXPECT_EQ(ok["data"]["generateAuthToken"]["__typename"], "AuthTokenResponse");
  EXPECT_FALSE(ok["data"]["generateAuthToken"]["custom_firebase_token"].get<std::string>().empty());

  // The variables are unchanged, so the only difference is that the login token has been spent:
  // one approval yields one auth token.
  const Json again = client->graphql(anonymous, kGenerateAuthToken, "GenerateAuthToken", vars).json();
  EXPECT_TRUE(again["data"].is_null());
  EXPECT_EQ(again["errors"].size(), 1u);
}

TEST_F(GraphqlTest, PhoneConfirmsALoginTokenThroughVerifyLoginToken) {
  const Json created =
      client->graphql(anonymous, kCreateLoginToken, "CreateLoginToken").json()["data"]["createLoginToken"];
  // The selection leaves out __typename, which the last check of this test relies on.
  const char* query =
      "mutation VerifyLoginToken($verify_in: LoginTokenVerifyInput!) "
      "{ verifyLoginToken(verify_in: $verify_in) { uid verified token created_at updated_at } }";
  // Confirming goes by the token string, whereas generateAuthToken identifies the same record by
  // uid.
  const Json vars = {{"verify_in", {{"token", created["token"]}}}};

  // Only a signed-in account confirms; the desktop's anonymous user cannot approve itself.
  EXPECT_TRUE(client->graphql(anonymous, query, "VerifyLoginToken", vars).json()["data"].is_null());
  // Reads the fake's own record, since a null answer alone would not show that the refused call
  // left the login token unverified.
  EXPECT_EQ(cloud->loginToken(QString::fromStdString(created["uid"].get<std::string>()))["verified"], false);

  const Json answer = client->graphql(account, query, "VerifyLoginToken", vars).json();
  EXPECT_EQ(answer["data"]["verifyLoginToken"]["uid"], created["uid"]);
  EXPECT_EQ(answer["data"]["verifyLoginToken"]["verified"], true);
  EXPECT_FALSE(answer["data"]["verifyLoginToken"].contains("__typename"));
}

TEST_F(GraphqlTest, RemoteConfigDataIsJsonTextOfStringEntries) {
  const Json answer = client->graphql(account, kGetRemoteConfigLatest, "GetRemoteConfigLatest").json();
  const Json& config = answer["data"]["getRemoteConfigLatest"];
  EXPECT_EQ(answer["data"]["__typename"], "Query");
  EXPECT_EQ(keysOf(config), (Keys{"__typename", "version", "created_at", "data"}));
  EXPECT_TRUE(config["version"].is_number_integer());
  // Has to be a string before the next line parses it: the config travels as JSON text inside the
  // JSON answer.
  ASSERT_TRUE(config["data"].is_string());
  const Json data = Json::parse(config["data"].get<std::string>());
  ASSERT_TRUE(data["entries"].is_object());
  for (const auto& [key, value] : data["entries"].items()) EXPECT_TRUE(value.is_string()) << key;
  // Compared with the string "0"; a number 0 would not match.
  EXPECT_EQ(data["entries"]["mac_minimum_app_version"], "0");
}

TEST_F(GraphqlTest, CreateUploadSlotPicksTheStatusKindByTypename) {
  // The checksum is the base64 of the 16 raw digest bytes, 24 characters long, not the
  // 32-character hex form.
  const QByteArray checksum = QCryptographicHash::hash("delta bytes", QCryptographicHash::Md5).toBase64();
  const Json vars = {{"upload_slot_in", {{"checksum", checksum.toStdString()}, {"file_class", "scene_blend_delta"}}}};
  const Json answer = client->graphql(account, kCreateUploadSlot, "CreateUploadSlot", vars).json();
  ASSERT_FALSE(answer.contains("errors")) << answer.dump();
  const Json& slot = answer["data"]["createUploadSlot"];
  EXPECT_EQ(keysOf(slot),
            (Keys{"__typename", "uid", "file_class", "checksum", "status", "upload_expires_at", "upload_params"}));
  EXPECT_EQ(slot["file_class"], "scene_blend_delta");
  EXPECT_EQ(slot["checksum"], checksum.toStdString());
  // Only the inline fragment of the status's own type contributes.
  EXPECT_EQ(keysOf(slot["status"]), (Keys{"__typename", "message"}));
  EXPECT_EQ(slot["status"]["__typename"], "UnconsumedUploadSlotStatus");
  EXPECT_EQ(keysOf(slot["upload_params"]), (Keys{"__typename", "url", "fields"}));
  EXPECT_EQ(slot["upload_params"]["__typename"], "UploadUrl");
  // The form fields are JSON text too, so they need their own parse before they can be seen to be
  // an object.
  EXPECT_TRUE(Json::parse(slot["upload_params"]["fields"].get<std::string>()).is_object());
}

TEST_F(GraphqlTest, UploadSlotsAreForAccountsOnly) {
  const QByteArray checksum = QCryptographicHash::hash("x", QCryptographicHash::Md5).toBase64();
  const Json vars = {{"upload_slot_in", {{"checksum", checksum.toStdString()}, {"file_class", "asset_glb"}}}};
  // An account gets a slot from this same document in the test above; with the anonymous token it
  // yields null data and exactly one error.
  const Json answer = client->graphql(anonymous, kCreateUploadSlot, "CreateUploadSlot", vars).json();
  EXPECT_TRUE(answer["data"].is_null());
  EXPECT_EQ(answer["errors"].size(), 1u);
}

TEST_F(GraphqlTest, DocumentsAndVariablesTheSchemaDoesNotAllowAreRefused) {
  const std::string slotDoc = kCreateUploadSlot;
  // what labels a failure in the output, and messageStart is only the beginning of the expected
  // message, so the rest of the wording may vary.
  struct Case {
    const char* what;
    std::string query;
    std::string operationName;
    Json variables;
    std::string messageStart;
  };
  const std::vector<Case> cases = {
      {"unknown operation name", kCreateLoginToken, "NoSuchOperation", Json::object(), "Unknown operation named"},
      {"unknown root field", "query GetThings { getThings { uid } }", "GetThings", Json::object(),
       "Validation error of type FieldUndefined: Field 'getThings' in type 'Query' is undefined"},
      {"unknown nested field", "mutation CreateLoginToken { createLoginToken { uid secret } }", "CreateLoginToken",
       Json::object(), "Validation error of type FieldUndefined: Field 'secret' in type 'LoginToken'"},
      {"object without selection", "mutation CreateLoginToken { createLoginToken }", "CreateLoginToken", Json::object(),
       "Validation error of type SubSelectionRequired"},
      {"undefined fragment", "mutation CreateLoginToken { createLoginToken { ...Nope } }", "CreateLoginToken",
       Json::object(), "Validation error of type UndefinedFragment"},
      {"syntax error", "mutation CreateLoginToken { createLoginToken { uid }", "CreateLoginToken", Json::object(),
       "Invalid syntax"},
      {"missing variable", kGenerateAuthToken, "GenerateAuthToken", Json::object(),
       "Variable 'generate_in' has coerced Null value for NonNull type 'AuthTokenGenerateInput!'"},
      {"input without its required field", kGenerateAuthToken, "GenerateAuthToken",
       Json{{"generate_in", Json::object()}}, "Variable 'generate_in' has an invalid value"},
      {"unknown enumeration value", slotDoc, "CreateUploadSlot",
       Json{{"upload_slot_in", {{"checksum", "1B2M2Y8AsgTpgAmY7PhCfg=="}, {"file_class", "SCENE_BLEND_DELTA"}}}},
       "Variable 'upload_slot_in' has an invalid value: Invalid input for Enum 'FileClass'"},
      {"input keys in the wrong case", slotDoc, "CreateUploadSlot",
       Json{{"upload_slot_in", {{"checkSum", "1B2M2Y8AsgTpgAmY7PhCfg=="}, {"fileClass", "asset_glb"}}}},
       "Variable 'upload_slot_in' has an invalid value"},
  };
  for (const Case& c : cases) {
    // Sent as the account, because an anonymous caller is refused upload slots anyway and the slot
    // cases would then prove nothing about their variables.
    const Reply reply = client->graphql(account, c.query, c.operationName, c.variables);
    // A refused document is still HTTP 200; the refusal is in the body.
    EXPECT_EQ(reply.status, 200) << c.what;
    const Json answer = reply.json();
    EXPECT_TRUE(answer["data"].is_null()) << c.what;
    // Guards the errors[0] lookup below. As an ASSERT inside the loop it ends the whole test, so
    // later cases do not run after it fails.
    ASSERT_TRUE(answer["errors"].is_array() && !answer["errors"].empty()) << c.what << ": " << answer.dump();
    // rfind with position 0 can match only at the start, so it returns 0 when the message begins
    // with messageStart and npos otherwise.
    EXPECT_EQ(answer["errors"][0]["message"].get<std::string>().rfind(c.messageStart, 0), 0u)
        << c.what << ": " << answer["errors"][0]["message"];
  }
}

TEST_F(GraphqlTest, ADocumentNestedTooDeepGetsAnErrorAnswer) {
  std::string deep = "query Deep { createLoginToken ";
  // Opens 20,000 selections inside the outer one. The next line closes them all and then the outer
  // brace, so the document is balanced and its depth is the only thing wrong with its syntax.
  for (int i = 0; i < 20'000; ++i) deep += "{ uid ";
  deep += std::string(20'000, '}') + " }";
  const Reply reply = client->graphql(account, deep, "Deep");
  EXPECT_EQ(reply.status, 200);
  const Json answer = reply.json();
  EXPECT_TRUE(answer["data"].is_null());
  ASSERT_TRUE(answer["errors"].is_array() && !answer["errors"].empty()) << answer.dump();
  // A syntax error is expected, so the depth limit has to answer before the root field is looked
  // up in the schema.
  EXPECT_EQ(answer["errors"][0]["message"].get<std::string>().rfind("Invalid syntax: nested deeper than", 0), 0u)
      << answer["errors"][0]["message"];
  // Still serving.
  EXPECT_FALSE(client->graphql(anonymous, kCreateLoginToken, "CreateLoginToken").json().contains("errors"));
}

TEST_F(GraphqlTest, BodyThatIsNotAGraphqlRequestIsRefused) {
  // Posts raw bytes with a valid account token, so the 400 is about the body and not about who
  // sent it.
  const Reply reply = client->post(QStringLiteral("/graphql"), "not json", {{"Authorization", account}});
  EXPECT_EQ(reply.status, 400);
  EXPECT_TRUE(reply.json()["errors"].is_array());
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
