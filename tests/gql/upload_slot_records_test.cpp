// Upload-slot answers: the status union read and written by type name, the order of failures,
// and a CreateUploadSlot request sent to a GraphQL peer on 127.0.0.1.

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <functional>

#include "gql/upload_slots.h"
#include "gql/upload_slots/create_upload_slot.h"
#include "lib/graphql/parser.h"
#include "lib/graphql/printer.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/gql_records.h"

namespace vorlane::gql {
namespace {
using namespace testing_support;

using Slot = GCreateUploadSlotData_createUploadSlot;
using Status = GCreateUploadSlotData_createUploadSlot_status;
using Base = GCreateUploadSlotData_createUploadSlot_status__base;
using Consumed = GCreateUploadSlotData_createUploadSlot_status__asConsumedUploadSlotStatus;
using Unconsumed = GCreateUploadSlotData_createUploadSlot_status__asUnconsumedUploadSlotStatus;

// Builds a complete slot around the given status. Neither the slot nor upload_params carries a
// __typename, so a type name read back from either is the record's default, and fields is a string
// that itself holds JSON text.
Json slotJson(const Json& status) {
  Json j = Json::parse(R"({"uid":"s1","file_class":"asset_glb","checksum":"c","upload_expires_at":"2031-01-01 soon",
                           "upload_params":{"url":"https://up.example/","fields":"{\"key\":\"k\"}"}})");
  // A null status is stored as a member holding null, not left out.
  j["status"] = status;
  return j;
}

// Sends the slot through the request's own parser, under the key it has in the answer's data. A
// refused value leaves here as a DeserializationError.
std::shared_ptr<const GCreateUploadSlotData> answer(const Json& status) {
  return GCreateUploadSlotReq::parseData(Json{{"createUploadSlot", slotJson(status)}});
}

enum class KindIs { Base, Consumed, Unconsumed };

TEST(UploadSlotStatus, TypeNameTableAndFallback) {
  struct Case {
    const char* status;
    KindIs kind;
    const char* typeName;
    const char* writtenBack;
  };
  // Each row leads from the status received to the kind chosen, the type name kept and the text
  // written back. Members the chosen kind lacks are dropped: size_bytes 3 under
  // UnconsumedUploadSlotStatus is gone on writing, as is message under ConsumedUploadSlotStatus.
  // The fallback writes the type name alone, and a missing or null name becomes UploadSlotStatus.
  const std::vector<Case> cases = {
      {R"({"__typename":"UnconsumedUploadSlotStatus"})", KindIs::Unconsumed, "UnconsumedUploadSlotStatus",
       R"({"__typename":"UnconsumedUploadSlotStatus"})"},
      {R"({"__typename":"UnconsumedUploadSlotStatus","message":"m","size_bytes":3})", KindIs::Unconsumed,
       "UnconsumedUploadSlotStatus", R"({"__typename":"UnconsumedUploadSlotStatus","message":"m"})"},
      {R"({"message":"m","__typename":"ConsumedUploadSlotStatus","size_bytes":512})", KindIs::Consumed,
       "ConsumedUploadSlotStatus", R"({"__typename":"ConsumedUploadSlotStatus","size_bytes":512})"},
      // Names missing from the table, letter case included, keep their text in the fallback.
      {R"({"__typename":"ExpiredUploadSlotStatus","message":"m"})", KindIs::Base, "ExpiredUploadSlotStatus",
       R"({"__typename":"ExpiredUploadSlotStatus"})"},
      {R"({"__typename":"consumedUploadSlotStatus","size_bytes":1})", KindIs::Base, "consumedUploadSlotStatus",
       R"({"__typename":"consumedUploadSlotStatus"})"},
      {R"({"message":"m"})", KindIs::Base, "UploadSlotStatus", R"({"__typename":"UploadSlotStatus"})"},
      {R"({"__typename":null})", KindIs::Base, "UploadSlotStatus", R"({"__typename":"UploadSlotStatus"})"},
      {R"({"__typename":""})", KindIs::Base, "", R"({"__typename":""})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    auto data = answer(Json::parse(c.status));
    // Refers into the record that data owns, so data has to stay in scope for the checks below.
    const Status& s = data->createUploadSlot().status();
    // A row names a single kind, so these three checks together demand that exactly one cast
    // succeeds and the other two give null.
    EXPECT_EQ(s.as<Base>() != nullptr, c.kind == KindIs::Base);
    EXPECT_EQ(s.as<Consumed>() != nullptr, c.kind == KindIs::Consumed);
    EXPECT_EQ(s.as<Unconsumed>() != nullptr, c.kind == KindIs::Unconsumed);
    EXPECT_EQ(s.G__typename(), c.typeName);
    // Compares text, so the order of the written keys counts as well as their values.
    EXPECT_EQ(data->toJson()["createUploadSlot"]["status"].dump(), c.writtenBack);
    // Members dropped by the first read are already missing from data, so reading its written form
    // again must give an equal record.
    EXPECT_EQ(*GCreateUploadSlotData::fromJson(data->toJson()), *data);
  }
  // The temporary answer lives to the end of the whole expression, which keeps the pointer from
  // the cast valid while size_bytes is read.
  EXPECT_EQ(answer(Json::parse(R"({"__typename":"ConsumedUploadSlotStatus","size_bytes":512})"))
                ->createUploadSlot()
                .status()
                .as<Consumed>()
                ->size_bytes(),
            512);

  // The table behind the rows above, as registered: the fallback record and the two named kinds in
  // their order. Descriptors are compared by address, so a look-alike record of another class
  // would not pass.
  const Serializer* u = serializers().forWireName("GCreateUploadSlotData_createUploadSlot_status");
  ASSERT_NE(u, nullptr);
  ASSERT_NE(u->unionField, nullptr);
  EXPECT_EQ(u->unionField->base, &Base::descriptor());
  // Stops the test here on another count, before the variants are indexed.
  ASSERT_EQ(u->unionField->variantCount, 2);
  EXPECT_STREQ(u->unionField->variants[0].typeName, "UnconsumedUploadSlotStatus");
  EXPECT_EQ(u->unionField->variants[0].record, &Unconsumed::descriptor());
  EXPECT_EQ(u->unionField->variants[1].record, &Consumed::descriptor());
  // The fragment has a status union of its own, whose kinds are separate record classes although
  // the type names match.
  const Serializer* fragmentUnion = serializers().forWireName("GUploadSlotData_status");
  ASSERT_NE(fragmentUnion, nullptr);
  EXPECT_EQ(fragmentUnion->unionField->variants[1].record,
            &GUploadSlotData_status__asConsumedUploadSlotStatus::descriptor());
}

TEST(UploadSlotStatus, KindsAreValuesOfTheirOwn) {
  auto base = Base::create([](auto& b) { b.set_G__typename("ConsumedUploadSlotStatus"); });
  auto consumed = Consumed::create([](auto& b) { b.set_size_bytes(1); });
  // Both records carry the type name ConsumedUploadSlotStatus, yet the fallback does not equal the
  // named kind. The cast to the shared base makes the two classes comparable.
  EXPECT_FALSE(static_cast<const RecordData&>(*base) == *consumed);
  // Two fallbacks with nothing but defaults differ as well, because one belongs to the operation
  // and the other to the fragment.
  EXPECT_FALSE(static_cast<const RecordData&>(*Base::create()) == *GUploadSlotData_status__base::create());
  // The builder was given size_bytes alone; the type name in the text is the class's default.
  EXPECT_EQ(consumed->toString(),
            "GCreateUploadSlotData_createUploadSlot_status__asConsumedUploadSlotStatus {\n"
            "  G__typename=ConsumedUploadSlotStatus,\n  size_bytes=1,\n}");

  // A kind under a type name that selects another kind builds but cannot be written.
  auto wrong = Unconsumed::create([](auto& b) { b.set_G__typename("ConsumedUploadSlotStatus"); });
  // The mismatch has to be put in through the builder: parsing picks the kind from the type name
  // and so could not produce it.
  auto slot =
      answer(Json::parse(R"({"__typename":"UnconsumedUploadSlotStatus"})"))->createUploadSlot().rebuild([&](auto& b) {
        b.set_status(wrong);
      });
  EXPECT_THROW(slot->toJson(), JsonTypeError);
  // Written by itself the record does not pass through the union, so its type name is not held
  // against its class.
  EXPECT_NO_THROW(wrong->toJson());
}

TEST(UploadSlotStatus, BadStatusValuesFailTheWholeAnswer) {
  // The texts are all valid JSON, so the failure comes from reading the answer. They cover a
  // required number that is missing, null, fractional or quoted, a type name that is not text, and
  // a status that is not an object.
  for (const char* bad : {R"({"__typename":"ConsumedUploadSlotStatus"})",
                          R"({"__typename":"ConsumedUploadSlotStatus","size_bytes":null})",
                          R"({"__typename":"ConsumedUploadSlotStatus","size_bytes":1.5})",
                          R"({"__typename":"ConsumedUploadSlotStatus","size_bytes":"512"})", R"({"__typename":5})",
                          R"("UnconsumedUploadSlotStatus")", "7", "true"}) {
    EXPECT_THROW(answer(Json::parse(bad)), DeserializationError) << bad;
  }
  // A null status is treated as a missing field of the slot: the message names the slot and the
  // field, with no step for the status itself. Each enclosing record puts its own prefix in front.
  EXPECT_EQ(failureOf([] { answer(nullptr); }),
            "Deserializing to 'GCreateUploadSlotData' failed due to: Deserializing to "
            "'GCreateUploadSlotData_createUploadSlot' failed due to: Tried to construct class "
            "\"GCreateUploadSlotData_createUploadSlot\" with null for non-nullable field \"status\".");
}

TEST(UploadSlotAnswer, FailuresComeInTheOrderOfTheWalk) {
  const std::string slot = "GCreateUploadSlotData_createUploadSlot";
  const std::string params = slot + "_upload_params";
  const std::string outer = "Deserializing to 'GCreateUploadSlotData' failed due to: ";
  const std::string inSlot = "Deserializing to '" + slot + "' failed due to: ";
  const std::string nullUrl = "Tried to construct class \"" + params + "\" with null for non-nullable field \"url\".";
  const std::string nullUid = "Tried to construct class \"" + slot + "\" with null for non-nullable field \"uid\".";
  const Json status = Json::parse(R"({"__typename":"UnconsumedUploadSlotStatus"})");
  // Starts from a fresh, complete slot on each call and erases top-level keys of the slot only; an
  // empty list gives a valid answer.
  auto without = [&](std::initializer_list<const char*> keys) {
    Json j = slotJson(status);
    for (const char* k : keys) j.erase(k);
    return Json{{"createUploadSlot", j}};
  };
  struct Case {
    const char* what;
    Json data;
    std::string expected;
  };
  // The url sits one level deeper than the helper reaches, so it is erased by hand.
  Json noUrl = without({});
  noUrl["createUploadSlot"]["upload_params"].erase("url");
  // The same missing url is worded in two ways. With upload_params absent, its empty builder fails
  // while the slot is being built, giving "nested builder ... threw"; with upload_params present
  // but lacking url, that object fails in its own read, giving a further "Deserializing to" step.
  const std::vector<Case> cases = {
      // A missing nested object is reported before a missing plain field.
      {"no uid, no upload_params", without({"uid", "upload_params"}),
       outer + inSlot + "Tried to build class \"" + slot +
           "\" but nested builder for field \"upload_params\" threw: " + nullUrl},
      {"no uid", without({"uid"}), outer + inSlot + nullUid},
      {"upload_params without url", noUrl,
       outer + inSlot + "Deserializing to '" + params + "' failed due to: " + nullUrl},
      // An empty slot builder fails on its empty upload parameters before its uid, too.
      {"createUploadSlot null", Json{{"createUploadSlot", nullptr}},
       outer +
           "Tried to build class \"GCreateUploadSlotData\" but nested builder for field \"createUploadSlot\" threw: " +
           "Tried to build class \"" + slot + "\" but nested builder for field \"upload_params\" threw: " + nullUrl},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failureOf([&] { GCreateUploadSlotData::fromJson(c.data); }), c.expected) << c.what;

  // The upload form fields are text, stored undecoded; an object there fails.
  Json objectFields = without({});
  objectFields["createUploadSlot"]["upload_params"]["fields"] = Json::object();
  EXPECT_THROW(GCreateUploadSlotData::fromJson(objectFields), DeserializationError);
  Json unknownClass = without({});
  // Unlike an unknown status type name, an unknown enum value has no fallback and fails the
  // answer.
  unknownClass["createUploadSlot"]["file_class"] = "asset_gltf";
  EXPECT_THROW(GCreateUploadSlotData::fromJson(unknownClass), DeserializationError);
  auto data = GCreateUploadSlotData::fromJson(without({}));
  EXPECT_EQ(data->createUploadSlot().upload_params().fields_(), R"({"key":"k"})");
  // The expiry is kept as the text received; this one is no date, and reading still succeeds.
  EXPECT_EQ(data->createUploadSlot().upload_expires_at(), "2031-01-01 soon");
  EXPECT_EQ(data->createUploadSlot().upload_params().G__typename(), "UploadUrl");
}

// The request's body goes to a real HTTP peer, which answers like the service does.
TEST(UploadSlotRequest, LoopbackPeerReceivesTheRequestAndTheAnswerParses) {
  auto req = GCreateUploadSlotReq::create([](GCreateUploadSlotReqBuilder& b) {
    b.vars().upload_slot_in().set_checksum("1B2M2Y8AsgTpgAmY7PhCfg==").set_file_class(GFileClass::asset_thumbnail);
  });
  // Filled in by the route handler, which runs on this thread while the event loop turns, so no
  // lock is needed. It must outlive the server that refers to it.
  Json received;
  QHttpServer server;
  server.route("/graphql", QHttpServerRequest::Method::Post, [&](const QHttpServerRequest& request) {
    // With exceptions turned off, a malformed body gives a discarded value, and the is_object
    // check below reports it instead of a throw inside the handler.
    received = Json::parse(request.body().toStdString(), nullptr, false);
    // Has a __typename at each level, so that the record written back at the end can equal it in
    // full.
    const char* canned = R"({"data":{"__typename":"Mutation","createUploadSlot":{"__typename":"UploadSlot",
      "uid":"slot-7","file_class":"asset_thumbnail","checksum":"1B2M2Y8AsgTpgAmY7PhCfg==",
      "status":{"__typename":"UnconsumedUploadSlotStatus","message":"Waiting for upload"},
      "upload_expires_at":"2031-01-01T00:00:00.000000Z",
      "upload_params":{"__typename":"UploadUrl","url":"https://up.example/","fields":"{\"key\":\"uploads/slot-7\"}"}}}})";
    return QHttpServerResponse("application/json", QByteArray(canned));
  });
  // With no port given the system picks a free one; 0 means that listening failed.
  const quint16 port = server.listen(QHostAddress::LocalHost);
  ASSERT_NE(port, 0);

  QNetworkAccessManager network;
  QNetworkRequest post(QUrl(QStringLiteral("http://127.0.0.1:%1/graphql").arg(port)));
  post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  QNetworkReply* reply = network.post(post, QByteArray::fromStdString(req->execRequest().httpBody().dump()));
  // Client and server share this thread's event loop, so a blocking wait here would keep the
  // server from answering.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return reply->isFinished(); }));
  const QByteArray body = reply->readAll();
  reply->deleteLater();

  ASSERT_TRUE(received.is_object());
  EXPECT_EQ(received["operationName"], "CreateUploadSlot");
  // Compared as JSON values, so key order does not matter; the enum travels as its name.
  EXPECT_EQ(
      received["variables"],
      Json::parse(R"({"upload_slot_in":{"checksum":"1B2M2Y8AsgTpgAmY7PhCfg==","file_class":"asset_thumbnail"}})"));
  // The peer reads the document the client sends: the stored one with __typename added.
  const auto sent = graphql::parse(received["query"].get<std::string>());
  ASSERT_NE(sent.operation("CreateUploadSlot"), nullptr);
  ASSERT_NE(sent.fragment("UploadSlot"), nullptr);
  // The added __typename selections make the sent document differ from the stored one, while
  // printing the parsed text must reproduce exactly what was sent.
  EXPECT_NE(sent, req->operation().document);
  EXPECT_EQ(graphql::print(sent), req->operation().sentText());

  const Json answerJson = Json::parse(body.toStdString());
  // The parser takes the content of data, not the envelope around it.
  auto data = GCreateUploadSlotReq::parseData(answerJson["data"]);
  const Slot& slot = data->createUploadSlot();
  EXPECT_EQ(slot.uid(), "slot-7");
  EXPECT_EQ(slot.file_class(), GFileClass::asset_thumbnail);
  ASSERT_NE(slot.status().as<Unconsumed>(), nullptr);
  EXPECT_EQ(slot.status().as<Unconsumed>()->message(), "Waiting for upload");
  EXPECT_EQ(Json::parse(slot.upload_params().fields_())["key"], "uploads/slot-7");
  // Nothing may be lost or added on the way through the records, type names included.
  EXPECT_EQ(data->toJson(), answerJson["data"]);
}

}  // namespace
}  // namespace vorlane::gql
