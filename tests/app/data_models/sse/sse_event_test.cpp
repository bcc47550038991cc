// The envelope kinds of the verification stream, in the shapes the fake cloud's gateway sends.

#include <gtest/gtest.h>

#include "app/data_models/sse/sse_event.h"
#include "app/utils/json.h"

using namespace vorlane;

namespace {

// Takes raw literals, so a malformed one stops the test with a parse error instead of reaching the
// reader under test.
Json parse(const char* text) { return Json::parse(text); }

// Reads each envelope, writes it and reads the result again. The expected text is the input
// itself, parsed and dumped, so a new envelope must list its members in the order the writer uses.
// The third one has no "time", which also shows that the writer adds none, not even as null.
TEST(SSEEvent, EachKindReadsWritesBackAndReadsAgainEqual) {
  const char* envelopes[] = {
      R"({"data":{"connection_token":"ct"},"id":"1","source":"rig","specversion":"0.2","time":"2026-01-01T00:00:00.000Z","type":"rig.connection.create"})",
      R"({"data":[{"eventType":"login-token-update","oneOf":[{"correlation_id":"u","login_token":"t"}]}],"id":"2","source":"rig","specversion":"0.2","time":"t","type":"rig.subscriptions_set"})",
      R"({"data":{"correlation_id":"u","uid":"u","verified":true},"id":"3","source":"vorlane-backend","specversion":"0.2","type":"login-token-update"})",
  };
  for (const char* text : envelopes) {
    SCOPED_TRACE(text);
    const SSEEvent event = SSEEvent::fromJson(parse(text));
    const Json written = event.toJson();
    EXPECT_EQ(written.dump(), parse(text).dump());  // the members in the order read, "type" last
    // The hash has to follow equality: equal events with different hashes would be missed in an
    // unordered container.
    EXPECT_EQ(SSEEvent::fromJson(written), event);
    EXPECT_EQ(SSEEvent::fromJson(written).hash(), event.hash());
  }
}

TEST(SSEEvent, ReadsFailWithTheReadersErrors) {
  struct Case {
    const char* name;
    const char* json;
    const char* key;
    // Null where the case settles only the key; the wording and the type name are then left
    // unchecked.
    const char* message;
  };
  // A missing type goes through the same message as an unknown kind, with "null" as its text. A
  // bad value inside data is named by its dotted path, "data.verified".
  const Case cases[] = {
      {"an unknown kind", R"({"data":{},"id":"1","source":"s","specversion":"0","type":"render-party"})", "type",
       R"(Invalid union type "render-party"!)"},
      {"no type", R"({"data":{},"id":"1","source":"s","specversion":"0"})", "type", R"(Invalid union type "null"!)"},
      {"a gateway kind without time",
       R"({"data":{"connection_token":"ct"},"id":"1","source":"rig","specversion":"0.2","type":"rig.connection.create"})",
       "time", nullptr},
      {"verified as text",
       R"({"data":{"correlation_id":"u","uid":"u","verified":"yes"},"id":"3","source":"b","specversion":"0.2","type":"login-token-update"})",
       "data.verified", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      SSEEvent::fromJson(parse(c.json));
      // Reached when the read raised nothing. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "read";
    } catch (const JsonReadError& e) {
      EXPECT_EQ(e.key(), c.key);
      if (c.message) {
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.typeName(), "SSEEvent");
      }
    }
  }
  // A record-update kind has no time, and reads without one.
  EXPECT_NO_THROW(SSEEvent::fromJson(parse(
      R"({"data":{"correlation_id":"u","uid":"u","verified":false},"id":"3","source":"b","specversion":"0.2","type":"login-token-update"})")));
}

TEST(RigSubscription, FiltersCompareIgnoringMemberOrderAndTheTextFormMasksTokens) {
  const auto a = RigSubscription::fromJson(
      parse(R"({"eventType":"login-token-update","oneOf":[{"correlation_id":"u-1","login_token":"SECRET-1"}]})"));
  const auto b = RigSubscription::fromJson(
      parse(R"({"eventType":"login-token-update","oneOf":[{"login_token":"SECRET-1","correlation_id":"u-1"}]})"));
  // Both filters hold the same two pairs in opposite order, so neither the comparison nor the hash
  // may depend on the order of the members.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  const auto withId = RigSubscription::fromJson(parse(
      R"({"eventType":"render-token-balance-update","oneOf":[{"correlation_id":"c","authorization":"ID-TOKEN"}]})"));
  for (const auto& s : {a, withId}) {
    const std::string text = s.toString();
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_EQ(text.find("ID-TOKEN"), std::string::npos) << text;
    // The mark has to be there as well: a text that simply dropped the field would pass the two
    // searches above.
    EXPECT_NE(text.find("<redacted>"), std::string::npos) << text;
  }
  // The wire form keeps them: the gateway needs them.
  EXPECT_EQ(withId.toJson()["oneOf"][0]["authorization"], "ID-TOKEN");
  // And an envelope that carries the list masks them too.
  const auto set = SSEEvent::fromJson(parse(
      R"({"data":[{"eventType":"login-token-update","oneOf":[{"correlation_id":"u","login_token":"SECRET-2"}]}],"id":"2","source":"rig","specversion":"0.2","time":"t","type":"rig.subscriptions_set"})"));
  EXPECT_EQ(set.toString().find("SECRET-2"), std::string::npos) << set.toString();
}

}  // namespace
