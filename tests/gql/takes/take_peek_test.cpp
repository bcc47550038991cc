// Take peeks: the fragment's own records and the take feed's items that repeat them.

#include <gtest/gtest.h>

#include "gql/takes/get_take_feed_peek.h"
#include "lib/graphql/printer.h"
#include "tests/gql/takes/take_json.h"

namespace vorlane::gql {
namespace {

using test::fullPeek;
using test::keysOf;
using test::withoutKey;

// The order in which a complete peek is written. The two optional members must stay last, since a
// test below cuts off the last two entries to get the required ones. The sample peek lists its
// members in exactly the reverse order, so a match cannot come from copying the input.
const std::vector<std::string> kFullOrder = {"__typename",
                                             "id",
                                             "uid",
                                             "content_version",
                                             "sequence_number",
                                             "created_at",
                                             "updated_at",
                                             "nested_updated_at",
                                             "status",
                                             "aspect_ratio_as_fraction",
                                             "take_type_key",
                                             "thumbnail_download_url",
                                             "take_duration_seconds"};

// What a reader written against the interface sees; both record kinds must give the same.
std::string describe(const GTakePeek& p) {
  // std::to_string gives a real number six decimals, so the sample ratio 0.5625 reads "0.562500"
  // here.
  std::string s = std::to_string(p.id()) + " " + p.uid() + " v" + std::to_string(p.content_version()) + " #" +
                  std::to_string(p.sequence_number()) + " " + p.created_at() + " " + p.updated_at() + " " +
                  p.nested_updated_at() + " " + p.status().G__typename() + " " +
                  std::to_string(p.aspect_ratio_as_fraction()) + " " + p.take_type_key();
  // An unset optional member shows as "-", so a peek without both of them ends in " - -".
  s += " " + p.thumbnail_download_url().value_or("-");
  s += " " + (p.take_duration_seconds() ? std::to_string(*p.take_duration_seconds()) : std::string("-"));
  return s;
}

std::shared_ptr<const GGetTakeFeedPeekData> feedOf(std::vector<Json> items) {
  // Wraps the items as the feed's result, so the same peek JSON can be read as a feed item as well
  // as a fragment record.
  return GGetTakeFeedPeekData::fromJson(Json{{"getTakePeekFeed", items}});
}

TEST(TakePeek, FullPeekWritesRequiredMembersFirstAndRoundTrips) {
  auto peek = GTakePeekData::fromJson(fullPeek());
  // Order and round trip are checked for the fragment record first and for the feed item after it,
  // because the two are separate record kinds that must write alike.
  EXPECT_EQ(keysOf(peek->toJson()), kFullOrder);
  EXPECT_EQ(*GTakePeekData::fromJson(peek->toJson()), *peek);
  auto feed = feedOf({fullPeek()});
  EXPECT_EQ(keysOf(feed->toJson()["getTakePeekFeed"][0]), kFullOrder);
  EXPECT_EQ(*GGetTakeFeedPeekData::fromJson(feed->toJson()), *feed);
  // One expected text serves both kinds, so a getter that differs in either of them fails.
  const std::string seen =
      "41 take-1 v2 #3 2024-03-01T10:00:00.000Z 2024-03-01T10:00:01.000Z 2024-03-01T10:00:02.000Z "
      "DefaultTakeStatus 0.562500 VideoARTakeType https://cdn.example/t1.png 12";
  EXPECT_EQ(describe(*peek), seen);
  EXPECT_EQ(describe(feed->getTakePeekFeed()[0]), seen);
}

TEST(TakePeek, OptionalMembersMayBeMissingOrNull) {
  // The first input lacks the optional members and the second has them as null; both must give the
  // same result.
  Json bare = withoutKey(withoutKey(fullPeek(), "thumbnail_download_url"), "take_duration_seconds");
  Json nulls = fullPeek();
  nulls["thumbnail_download_url"] = nullptr;
  nulls["take_duration_seconds"] = nullptr;
  // Drops the last two of the thirteen names, which leaves the eleven that are always written, the
  // type name included.
  std::vector<std::string> required(kFullOrder.begin(), kFullOrder.end() - 2);
  for (const Json& j : {bare, nulls}) {
    auto peek = GTakePeekData::fromJson(j);
    EXPECT_EQ(peek->thumbnail_download_url(), std::nullopt);
    EXPECT_EQ(peek->take_duration_seconds(), std::nullopt);
    // An unset member is left out of the JSON and not written as null, so the null input does not
    // come back in its old form.
    EXPECT_EQ(keysOf(peek->toJson()), required);
    auto feed = feedOf({j});
    EXPECT_EQ(keysOf(feed->toJson()["getTakePeekFeed"][0]), required);
    // The last four characters are " - -", which shows both optional members as unset through the
    // interface too.
    EXPECT_EQ(describe(feed->getTakePeekFeed()[0]).substr(describe(feed->getTakePeekFeed()[0]).size() - 4), " - -");
  }
  // A missing type name keeps the preset.
  EXPECT_EQ(GTakePeekData::fromJson(withoutKey(fullPeek(), "__typename"))->G__typename(), "TakePeek");
  EXPECT_EQ(feedOf({withoutKey(fullPeek(), "__typename")})->getTakePeekFeed()[0].G__typename(), "TakePeek");
}

TEST(TakePeek, EveryRequiredMemberIsNeeded) {
  // Ten members, each tried missing and as null. The type name is not among them because it has a
  // preset.
  for (const char* key : {"id", "uid", "content_version", "sequence_number", "created_at", "updated_at",
                          "nested_updated_at", "status", "aspect_ratio_as_fraction", "take_type_key"}) {
    SCOPED_TRACE(key);
    Json missing = withoutKey(fullPeek(), key);
    Json null = fullPeek();
    null[key] = nullptr;
    for (const Json& j : {missing, null}) {
      try {
        GTakePeekData::fromJson(j);
        ADD_FAILURE();
      } catch (const DeserializationError& e) {
        const std::string what = e.what();
        // The same text is expected for a missing and for a null member: the reader makes no
        // difference between them.
        const std::string expected =
            "class \"GTakePeekData\" with null for non-nullable field \"" + std::string(key) + "\"";
        EXPECT_NE(what.find(expected), std::string::npos) << what;
      }
      // A valid item stands in front, so the feed must fail as a whole and not return the items
      // read so far.
      EXPECT_THROW(feedOf({fullPeek(), j}), DeserializationError);
    }
  }
}

TEST(TakePeek, MembersOfTheWrongKindFailTheParse) {
  struct Case {
    const char* key;
    Json value;
  };
  // Integers are strict: the text "41", the real numbers 41.0 and 4.1e1, and true are refused,
  // although the two reals equal 41. The status must be an object, so a bare type name is refused
  // as well.
  for (const Case& c :
       {Case{"id", "41"}, Case{"id", 41.0}, Case{"id", 4.1e1}, Case{"uid", 7}, Case{"content_version", true},
        Case{"aspect_ratio_as_fraction", "0.5"}, Case{"take_duration_seconds", 1.5},
        Case{"thumbnail_download_url", Json::object()}, Case{"status", "DefaultTakeStatus"}}) {
    Json j = fullPeek();
    j[c.key] = c.value;
    EXPECT_THROW(GTakePeekData::fromJson(j), DeserializationError) << c.key << " " << c.value.dump();
    EXPECT_THROW(feedOf({j}), DeserializationError) << c.key;
  }
  // A whole-number real and an unknown take type are fine.
  Json j = fullPeek();
  // The strictness goes one way: a whole number is accepted where a real one is expected, and
  // reads as 1.0.
  j["aspect_ratio_as_fraction"] = 1;
  // The take type is kept as plain text in a peek, so a value outside the known ones passes
  // through unchanged.
  j["take_type_key"] = "HologramTakeType";
  auto peek = GTakePeekData::fromJson(j);
  EXPECT_EQ(peek->aspect_ratio_as_fraction(), 1.0);
  EXPECT_EQ(peek->take_type_key(), "HologramTakeType");
}

TEST(TakePeek, EqualityComparesEveryMember) {
  auto a = GTakePeekData::fromJson(fullPeek());
  Json other = fullPeek();
  other["content_version"] = 9;
  auto b = GTakePeekData::fromJson(other);
  EXPECT_FALSE(*a == *b);
  // The rebuild changes the one member that differs, 9 back to 2, and the result equals the first
  // peek again. So that member alone made them unequal.
  EXPECT_EQ(*a, *b->rebuild([](GTakePeekDataBuilder& x) { x.set_content_version(2); }));
  EXPECT_EQ(a->hash(), GTakePeekData::fromJson(fullPeek())->hash());
  // A feed item and a fragment record with the same members are different kinds.
  EXPECT_FALSE(static_cast<const RecordData&>(*a) == feedOf({fullPeek()})->getTakePeekFeed()[0]);
}

TEST(TakePeek, FragmentRecordsAndRegistryNames) {
  // The fragment takes no variables, so the unknown "x" disappears and the record equals an empty
  // one.
  EXPECT_EQ(GTakePeekVars::fromJson(Json{{"x", 1}})->toJson(), Json::object());
  EXPECT_EQ(*GTakePeekVars::fromJson(Json{{"x", 1}}), *GTakePeekVars::create());
  auto req = GTakePeekReq::create([](GTakePeekReqBuilder& b) { b.set_idFields(Json{{"id", 41}}); });
  EXPECT_EQ(req->fragmentName(), "TakePeek");
  const auto& doc = req->document().document;
  // The peek fragment and the six status fragments it needs make seven.
  ASSERT_EQ(doc.definitions.size(), 7u);
  EXPECT_NE(doc.fragment("TakePeek"), nullptr);
  // The peek's own fragment has to come first, ahead of the status fragments.
  EXPECT_EQ(graphql::print(doc).rfind("fragment TakePeek on TakePeek {", 0), 0u);
  for (const char* f : {"DefaultTakeStatus", "DeletedTakeStatus", "FailedTakeStatus", "ProcessingTakeStatus",
                        "QueuedForProcessingTakeStatus", "PendingDeleteTakeStatus"})
    EXPECT_NE(doc.fragment(f), nullptr) << f;
  // There is no preset for the identifying fields, so an empty request cannot be built.
  EXPECT_THROW(GTakePeekReq::create(), NullFieldError);
  // Read from JSON: the identifying fields are needed, the fragment name keeps its preset.
  auto read = GTakePeekReq::fromJson(Json{{"vars", Json::object()}, {"idFields", {{"id", 41}}}});
  EXPECT_EQ(read->fragmentName(), "TakePeek");
  EXPECT_EQ(*read, *req);
  // Naming the fragment does not make up for the absent identifying fields.
  EXPECT_THROW(GTakePeekReq::fromJson(Json{{"vars", Json::object()}, {"fragmentName", "TakePeek"}}),
               DeserializationError);

  // The status union needs entries for its interface, its fallback and each of its variants, in
  // addition to the peek and its request records.
  for (const char* name : {"GTakePeekData", "GTakePeekData_status", "GTakePeekData_status__base",
                           "GTakePeekData_status__asDefaultTakeStatus", "GTakePeekData_status__asDeletedTakeStatus",
                           "GTakePeekData_status__asFailedTakeStatus", "GTakePeekData_status__asProcessingTakeStatus",
                           "GTakePeekData_status__asQueuedForProcessingTakeStatus",
                           "GTakePeekData_status__asPendingDeleteTakeStatus", "GTakePeekVars", "GTakePeekReq"})
    EXPECT_NE(serializers().forWireName(name), nullptr) << name;
}

TEST(TakePeek, TextFormListsMembersInTableOrder) {
  // The status has no message and the duration is removed, so the text below must lack a line for
  // both.
  auto peek =
      GTakePeekData::fromJson(withoutKey(fullPeek({{"__typename", "DeletedTakeStatus"}}), "take_duration_seconds"));
  // The thumbnail stands before the aspect ratio here but after the take type in JSON, because
  // JSON moves the optional members to the end and the text form keeps the table's order. A nested
  // record is indented by two more spaces.
  EXPECT_EQ(peek->toString(),
            "GTakePeekData {\n"
            "  G__typename=TakePeek,\n"
            "  id=41,\n"
            "  uid=take-1,\n"
            "  content_version=2,\n"
            "  sequence_number=3,\n"
            "  created_at=2024-03-01T10:00:00.000Z,\n"
            "  updated_at=2024-03-01T10:00:01.000Z,\n"
            "  nested_updated_at=2024-03-01T10:00:02.000Z,\n"
            "  status=GTakePeekData_status__asDeletedTakeStatus {\n"
            "    G__typename=DeletedTakeStatus,\n"
            "  },\n"
            "  thumbnail_download_url=https://cdn.example/t1.png,\n"
            "  aspect_ratio_as_fraction=0.5625,\n"
            "  take_type_key=VideoARTakeType,\n"
            "}");
}

}  // namespace
}  // namespace vorlane::gql
