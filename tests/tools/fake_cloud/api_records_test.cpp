// The generated request records against the fake cloud: what they send is what it serves, and
// what it answers is what they read.
#include "gql/login_tokens/create_login_token.h"
#include "gql/login_tokens/generate_auth_token.h"
#include "gql/remote_config/get_remote_config_latest.h"
#include "gql/upload_slots/create_upload_slot.h"
#include "tests/tools/fake_cloud/cloud_client.h"

#include <QCryptographicHash>

#include "gql/login_tokens.h"
#include "gql/remote_config.h"
#include "gql/upload_slots.h"
#include "lib/graphql/parser.h"

namespace vorlane::fake_cloud::testing {
namespace {

// Posts the request as the client's HTTP link does and returns the answer's data object.
Json send(CloudClient& client, const QByteArray& idToken, const gql::Request& request) {
  // The id token goes into the Authorization header as it is, with no scheme word before it.
  const Reply reply = client.postJson(QStringLiteral("/graphql"), request.httpBody(), {{"Authorization", idToken}});
  // These checks record a failure but do not stop the test, so the function still returns. An
  // answer without a data key gives a null Json.
  EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
  const Json answer = reply.json();
  EXPECT_FALSE(answer.contains("errors")) << answer.dump();
  return answer.value("data", Json());
}

// The documents this suite sends by hand are, up to layout, the ones the records send.
TEST(ApiRecordDocuments, MatchTheTextsTheFakeCloudTestsSend) {
  // Both texts are parsed and the resulting documents compared, so spaces and line breaks do not
  // count, while a changed field or argument does.
  auto same = [](const gql::OperationDoc& op, const char* text) {
    return graphql::parse(op.sentText()) == graphql::parse(text);
  };
  EXPECT_TRUE(same(gql::GCreateLoginTokenReq::create()->operation(), kCreateLoginToken));
  EXPECT_TRUE(same(gql::GGetRemoteConfigLatestReq::create()->operation(), kGetRemoteConfigLatest));
  // The variables are mere fillers: the comparison looks at the operation's text, not at the
  // values sent with it.
  auto generate = gql::GGenerateAuthTokenReq::create([](auto& b) { b.vars().generate_in().set_uid("u"); });
  EXPECT_TRUE(same(generate->operation(), kGenerateAuthToken));
  auto slot = gql::GCreateUploadSlotReq::create(
      [](auto& b) { b.vars().upload_slot_in().set_checksum("c").set_file_class(gql::GFileClass::asset_glb); });
  EXPECT_TRUE(same(slot->operation(), kCreateUploadSlot));
}

// Every step feeds the next: the login token's uid leads to the custom token, that to the
// account's id token, and that to the configuration and slot requests. A failure early on
// therefore shows up in later steps too.
TEST_F(FakeCloudTest, SignInConfigurationAndUploadSlotThroughTheRecords) {
  const QByteArray anonymous = QByteArray::fromStdString(client->signUpAnonymously()["idToken"].get<std::string>());

  auto createReq = gql::GCreateLoginTokenReq::create();
  // The request object that gives the body to send also parses the answer, so both directions of
  // one record are tested together.
  auto created = createReq->parseData(send(*client, anonymous, createReq->execRequest()));
  const auto& loginToken = created->createLoginToken();
  EXPECT_EQ(created->G__typename(), "Mutation");
  EXPECT_EQ(loginToken.G__typename(), "LoginToken");
  EXPECT_FALSE(loginToken.verified());
  EXPECT_FALSE(loginToken.token().empty());
  // The approval is made directly on the cloud object and has to precede GenerateAuthToken. ASSERT
  // stops here, as the rest of the chain depends on it.
  ASSERT_TRUE(cloud->approveLoginToken(QString::fromStdString(loginToken.uid())));

  // These variables are built apart and handed over with set_vars, while the slot request below
  // fills b.vars() in place; the test thus covers both ways.
  gql::GGenerateAuthTokenVarsBuilder vars;
  vars.generate_in().set_uid(loginToken.uid());
  auto generateReq = gql::GGenerateAuthTokenReq::create([&](auto& b) { b.set_vars(vars); });
  auto generated = generateReq->parseData(send(*client, anonymous, generateReq->execRequest()));
  const std::string custom = generated->generateAuthToken().custom_firebase_token();
  const Json account = client->signInWithCustomToken(custom);
  const QByteArray idToken = QByteArray::fromStdString(account["idToken"].get<std::string>());

  // The fetch policy is set through the builder, but send posts the request itself, so no policy
  // decides here whether the network is used.
  auto configReq =
      gql::GGetRemoteConfigLatestReq::create([](auto& b) { b.set_fetchPolicy(gql::FetchPolicy::NetworkOnly); });
  auto config = configReq->parseData(send(*client, idToken, configReq->execRequest()));
  EXPECT_EQ(config->G__typename(), "Query");
  EXPECT_EQ(config->getRemoteConfigLatest().G__typename(), "RemoteConfig");
  // The data field is a string that holds JSON, so it needs a parse of its own after the answer's.
  // The fields_ text of the upload parameters below is the same.
  EXPECT_TRUE(Json::parse(config->getRemoteConfigLatest().data())["entries"].is_object());

  // The hash covers the 15 characters of the text without the closing zero. Its 16 bytes become 24
  // Base64 characters.
  const QByteArray checksum = QCryptographicHash::hash("thumbnail bytes", QCryptographicHash::Md5).toBase64();
  auto slotReq = gql::GCreateUploadSlotReq::create([&](auto& b) {
    b.vars().upload_slot_in().set_checksum(checksum.toStdString()).set_file_class(gql::GFileClass::asset_thumbnail);
  });
  auto slot = slotReq->parseData(send(*client, idToken, slotReq->execRequest()));
  const auto& s = slot->createUploadSlot();
  EXPECT_EQ(s.checksum(), checksum.toStdString());
  EXPECT_EQ(s.file_class(), gql::GFileClass::asset_thumbnail);
  // The status is one of several variants; as gives a null pointer when it holds another one, so a
  // non-null result proves the new slot is unconsumed.
  EXPECT_NE(s.status().as<gql::GCreateUploadSlotData_createUploadSlot_status__asUnconsumedUploadSlotStatus>(), nullptr);
  EXPECT_EQ(s.upload_params().G__typename(), "UploadUrl");
  EXPECT_TRUE(Json::parse(s.upload_params().fields_()).is_object());
  // The upload must go back to the fake on this machine, not to an outside host.
  EXPECT_EQ(QUrl(QString::fromStdString(s.upload_params().url())).host(), QStringLiteral("127.0.0.1"));
}

}  // namespace
}  // namespace vorlane::fake_cloud::testing
