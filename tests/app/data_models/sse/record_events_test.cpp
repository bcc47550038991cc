// The record-update kinds of the event stream, in the shapes the fake cloud sends them.

#include <gtest/gtest.h>

#include <QFile>

#include <string>

#include "app/data_models/sse/sse_event.h"
#include "app/utils/json.h"
#include "tools/fake_cloud/event_samples.h"
#include "tools/fake_cloud/fake_cloud.h"

using namespace vorlane;

namespace {

// Builds the state from which the tests draw their sample payloads: the general seed first, then
// four lists read from JSON files in the same directory.
fake_cloud::CloudState seededCloudState() {
  fake_cloud::CloudState state;
  QString error;
  const QString dir = fake_cloud::FakeCloud::defaultDataDir();
  // EXPECT_TRUE is used because gtest's ASSERT macros return without a value and so cannot be used
  // in a function that returns one. A failure is recorded and the function carries on.
  EXPECT_TRUE(state.loadSeed(dir, &error)) << error.toStdString();
  // The scene service seeds these itself.
  const auto seedList = [&dir](const char* name) {
    QFile file(dir + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return Json::parse(file.readAll().toStdString()).get<std::vector<Json>>();
  };
  // These assignments follow loadSeed, so the lists read here replace whatever it left in the four
  // members.
  state.composables = seedList("composables.json");
  state.composableVersions = seedList("composable_versions.json");
  state.takes = seedList("takes.json");
  state.renders = seedList("renders.json");
  return state;
}

// The id and time are fixed, so envelopes built here vary only by type and data.
Json envelopeOf(const std::string& type, const Json& data) {
  return fake_cloud::eventEnvelope(type, data, "ev-1", "2026-01-01T00:00:00.000Z");
}

SSEEvent readEnvelope(const char* text) { return SSEEvent::fromJson(Json::parse(text)); }

// Turns a failed read into one line such as "SSEEvent.takeFullUpdate data.take.id: missing
// required value". Only JsonReadError is caught, so any other exception still fails the test. A
// read that succeeds gives "no failure", which no row expects.
std::string readFailure(const char* text) {
  try {
    SSEEvent::fromJson(Json::parse(text));
  } catch (const JsonReadError& e) {
    return e.typeName() + " " + e.key() + ": " + e.message();
  }
  return "no failure";
}

TEST(SSERecordEvents, EachKindOfTheFakeReadsToItsVariantAndWritesBackTheExactInverse) {
  const auto state = seededCloudState();
  // Each start ends with the opening bracket, so a variant whose name merely begins the same way
  // does not match.
  const std::pair<const char*, const char*> variants[] = {
      {"render-token-balance-update", "SSEEvent.renderTokenBalanceUpdate("},
      {"creator-delta-update", "SSEEvent.creatorDeltaUpdate("},
      {"composable-full-update", "SSEEvent.composableFullUpdate("},
      {"composable-delta-update", "SSEEvent.composableDeltaUpdate("},
      {"composable-version-full-update", "SSEEvent.composableVersionFullUpdate("},
      {"composable-version-delta-update", "SSEEvent.composableVersionDeltaUpdate("},
      {"take-full-update", "SSEEvent.takeFullUpdate("},
      {"take-delta-update", "SSEEvent.takeDeltaUpdate("},
      {"render-full-update", "SSEEvent.renderFullUpdate("},
      {"render-delta-update", "SSEEvent.renderDeltaUpdate("},
      {"jobs-full-update", "SSEEvent.jobsFullUpdate("},
      {"workspace-full-update", "SSEEvent.workspaceFullUpdate("},
      {"workspace-delta-update", "SSEEvent.workspaceDeltaUpdate("},
  };
  // Fails when the fake gains or loses a kind without a matching change to this table. It compares
  // counts, not names.
  ASSERT_EQ(std::size(variants), fake_cloud::recordEventTypes().size());
  for (const auto& [type, textStart] : variants) {
    SCOPED_TRACE(type);
    const Json payload = fake_cloud::sampleEventPayload(state, type);
    ASSERT_TRUE(payload.is_object());
    const SSEEvent event = SSEEvent::fromJson(envelopeOf(type, payload));
    EXPECT_EQ(event.type(), type);
    // With a start position of 0, rfind can match only at the beginning of the text, so a result
    // of 0 means that the text starts with textStart.
    EXPECT_EQ(event.toString().rfind(textStart, 0), 0u) << event.toString();

    const Json written = event.toJson();
    std::string keys;
    for (const auto& [key, value] : written.items()) keys += key + " ";
    // Pins both the set of envelope keys and their order, with no time among them.
    EXPECT_EQ(keys, "data id source specversion type ");
    const SSEEvent back = SSEEvent::fromJson(written);
    EXPECT_EQ(back, event);
    EXPECT_EQ(back.hash(), event.hash());
    EXPECT_EQ(back.toJson().dump(), written.dump());
    // The payload members in the service's order, each written.
    std::string sent, wrote;
    // Joins the top-level member names of both sides, so a missing, extra or moved member shows
    // up. Values and nested members are not compared with the sent payload here.
    for (const auto& [key, value] : payload.items()) sent += key + " ";
    for (const auto& [key, value] : written["data"].items()) wrote += key + " ";
    EXPECT_EQ(wrote, sent);
  }
}

TEST(SSERecordEvents, NumbersTruncateMapsIgnoreMemberOrderListsDoNot) {
  const SSEEvent event = readEnvelope(
      R"({"data":{"correlation_id":"c","take_id":42.0,"result_diff":{"progress":1}},"id":"1","source":"s","specversion":"0.2","type":"take-delta-update"})");
  const auto* delta = event.as<sse_event::TakeDeltaUpdate>();
  // as gives null when the event holds another variant, so this must come before the member access
  // below.
  ASSERT_NE(delta, nullptr);
  EXPECT_EQ(delta->data.takeId, 42);
  EXPECT_EQ(delta->data.resultDiff.size(), 1u);
  // The id was sent as 42.0 but is held as an integer, so it is written without a fraction.
  EXPECT_EQ(event.toJson()["data"]["take_id"].dump(), "42");

  struct Case {
    const char* name;
    const char* diffA;
    const char* diffB;
    bool equal;
  };
  // Diffs are compared by value, not by their text. Member order does not count, in the nested
  // object either, and 1 equals 1.0, while the order of list elements does count.
  const Case cases[] = {
      {"members reordered", R"({"a":1,"b":{"x":true,"y":null}})", R"({"b":{"y":null,"x":true},"a":1})", true},
      {"a real and an integer of one value", R"({"a":1})", R"({"a":1.0})", true},
      {"list elements reordered", R"({"l":[1,2]})", R"({"l":[2,1]})", false},
      {"a member more", R"({"a":1})", R"({"a":1,"b":2})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The events it builds differ in result_diff alone, so the outcome of a row rests on the diff.
    const auto make = [](const char* diff) {
      return SSEEvent::fromJson(
          Json{{"data", {{"owner_id", 5}, {"workspace_id", 6}, {"result_diff", Json::parse(diff)}}},
               {"id", "1"},
               {"source", "s"},
               {"specversion", "0.2"},
               {"type", "workspace-delta-update"}});
    };
    const SSEEvent a = make(c.diffA), b = make(c.diffB);
    EXPECT_EQ(a == b, c.equal);
    // Equal events must hash alike, so a hash taken over the dumped text would fail for 1 against
    // 1.0. Unequal pairs are left out because two different values may share a hash.
    if (c.equal) {
      EXPECT_EQ(a.hash(), b.hash());
    }
  }
}

TEST(SSERecordEvents, OptionalTakeUidAndTheTimeOfRecordKinds) {
  const auto state = seededCloudState();
  // An absent take_uid and a null one both read as no value and are both written as null, so the
  // difference does not survive a round trip.
  for (const bool absent : {false, true}) {
    Json payload = fake_cloud::sampleEventPayload(state, "render-token-balance-update");
    if (absent) payload.erase("take_uid");
    else payload["take_uid"] = nullptr;
    const SSEEvent event = SSEEvent::fromJson(envelopeOf("render-token-balance-update", payload));
    const auto* update = event.as<sse_event::RenderTokenBalanceUpdate>();
    ASSERT_NE(update, nullptr);
    EXPECT_FALSE(update->data.takeUid.has_value());
    const Json written = event.toJson()["data"];
    // Checked first because indexing a const Json object with a key it lacks is undefined.
    ASSERT_TRUE(written.contains("take_uid"));
    EXPECT_TRUE(written["take_uid"].is_null());
  }
  // A record kind ignores a time it was sent, and writes none.
  Json withTime = envelopeOf("render-delta-update", fake_cloud::sampleEventPayload(state, "render-delta-update"));
  withTime["time"] = "t";
  EXPECT_FALSE(SSEEvent::fromJson(withTime).toJson().contains("time"));
}

TEST(SSERecordEvents, FailuresNameTheMemberAndTheRecord) {
  struct Case {
    const char* name;
    const char* json;
    // Holds the record name, the dotted path to the member and the reason. Until the type is
    // resolved the record is plain SSEEvent; after that the variant's name is added, as in
    // SSEEvent.takeDeltaUpdate.
    const char* failure;
  };
  // Kinds match by exact text, so a plural or a capital letter is refused rather than read as an
  // unknown event. A subscriptions event requires the time that record kinds ignore. The id 1e30
  // is far above the 64-bit limit of about 9.2e18 and is an error, whereas 42.0 in the earlier
  // test converts to 42.
  const Case cases[] = {
      {"a kind outside the table", R"({"data":{},"id":"1","source":"s","specversion":"0","type":"take-full-updates"})",
       R"(SSEEvent type: Invalid union type "take-full-updates"!)"},
      {"a kind in another case", R"({"data":{},"id":"1","source":"s","specversion":"0","type":"Take-Full-Update"})",
       R"(SSEEvent type: Invalid union type "Take-Full-Update"!)"},
      {"type null", R"({"data":{},"id":"1","source":"s","specversion":"0","type":null})",
       R"(SSEEvent type: Invalid union type "null"!)"},
      {"subscriptions set without time",
       R"({"data":[],"id":"1","source":"rig","specversion":"0.2","type":"rig.subscriptions_set"})",
       "SSEEvent.subscriptionSet time: missing required value"},
      {"an id as text",
       R"({"data":{"correlation_id":"c","take_id":"42","result_diff":{}},"id":"1","source":"s","specversion":"0","type":"take-delta-update"})",
       "SSEEvent.takeDeltaUpdate data.take_id: expected integer, got string"},
      {"a diff that is a list",
       R"({"data":{"owner_id":1,"result_diff":[]},"id":"1","source":"s","specversion":"0","type":"creator-delta-update"})",
       "SSEEvent.creatorDeltaUpdate data.result_diff: expected object, got array"},
      {"a take without id",
       R"({"data":{"correlation_id":"c","take":{"uid":"t"}},"id":"1","source":"s","specversion":"0","type":"take-full-update"})",
       "SSEEvent.takeFullUpdate data.take.id: missing required value"},
      {"a render id beyond 64 bits",
       R"({"data":{"correlation_id":"c","render":{"id":1e30}},"id":"1","source":"s","specversion":"0","type":"render-full-update"})",
       "SSEEvent.renderFullUpdate data.render.id: integer beyond 64 bits: 1e+30"},
      {"jobs without the balance",
       R"({"data":{"correlation_id":"c","processing_jobs":[],"timestamp":"2024-06-01T09:06:00.000Z"},"id":"1","source":"s","specversion":"0","type":"jobs-full-update"})",
       "SSEEvent.jobsFullUpdate data.render_token_balance: missing required value"},
      {"an envelope without specversion",
       R"({"data":{"owner_id":1,"result_diff":{}},"id":"1","source":"s","type":"creator-delta-update"})",
       "SSEEvent.creatorDeltaUpdate specversion: missing required value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readFailure(c.json), c.failure);
  }
}

TEST(SSERecordEvents, TextFormsKeepSignedAddressesOfTakesAndRendersOutOfTheLogs) {
  const auto state = seededCloudState();
  Json take = fake_cloud::sampleEventPayload(state, "take-full-update");
  Json render = fake_cloud::sampleEventPayload(state, "render-full-update");
  // These two checks make sure the samples already hold the places written below. Otherwise the
  // assignment would add a new member to the take, and index 0 would have no artifact to refer to.
  ASSERT_TRUE(take["take"]["take_type"].contains("frame_data_download_url"));
  ASSERT_FALSE(render["render"]["artifacts"].empty());
  take["take"]["take_type"]["frame_data_download_url"] = "https://cdn/x?sig=SECRET";
  render["render"]["artifacts"][0]["download_url"] = "https://cdn/x?sig=SECRET";
  const std::pair<const char*, const Json*> cases[] = {{"take-full-update", &take}, {"render-full-update", &render}};
  for (const auto& [type, payload] : cases) {
    SCOPED_TRACE(type);
    const SSEEvent event = SSEEvent::fromJson(envelopeOf(type, *payload));
    // Read together with the wire check below: a reader that dropped the address would pass this
    // line, but it would fail the next one.
    EXPECT_EQ(event.toString().find("SECRET"), std::string::npos) << event.toString();
    // The wire form keeps the record whole.
    EXPECT_NE(event.toJson().dump().find("sig=SECRET"), std::string::npos);
  }
}

}  // namespace
