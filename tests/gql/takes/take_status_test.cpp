// The take status fragments and the take status union, in every record that holds one.

#include <gtest/gtest.h>

#include <functional>

#include "gql/takes/get_take_feed_peek.h"
#include "lib/graphql/printer.h"
#include "tests/gql/takes/take_json.h"

namespace vorlane::gql {
namespace {

using test::fullPeek;
using test::keysOf;

// The kind the application takes from a status, testing the fragment interfaces in order.
std::string statusKind(const GTakePeek_status& s) {
  // These tests go by implemented interface, not by G__typename, so a fallback record that carries
  // an unlisted name matches none of them and drops through to "unknown".
  if (dynamic_cast<const GDefaultTakeStatus*>(&s)) return "DefaultTakeStatus";
  if (dynamic_cast<const GDeletedTakeStatus*>(&s)) return "DeletedTakeStatus";
  if (dynamic_cast<const GFailedTakeStatus*>(&s)) return "FailedTakeStatus";
  if (dynamic_cast<const GProcessingTakeStatus*>(&s)) return "ProcessingTakeStatus";
  if (dynamic_cast<const GQueuedForProcessingTakeStatus*>(&s)) return "QueuedForProcessingTakeStatus";
  if (dynamic_cast<const GPendingDeleteTakeStatus*>(&s)) return "PendingDeleteTakeStatus";
  return "unknown";
}

// Every record holding a take status union: the status it decoded and the union's prefix.
struct Holder {
  // Also the wire name under which the union's own serializer is registered. Record names grow
  // from it: "GTakePeekData_status" plus "__asFailedTakeStatus" or "__base".
  const char* prefix;
  // The returned reference points into a record owned by keep, so the caller must hold keep for as
  // long as it reads the status. A second call with the same keep replaces the owner and ends the
  // life of the earlier status. If parsing throws, keep is left as it was.
  std::function<const RecordData&(const Json& status, std::shared_ptr<const RecordData>& keep)> decode;
};

// Built once, on the first call. A status listed here must implement GTakePeek_status, since
// asPeekStatus casts to it.
const std::vector<Holder>& holders() {
  static const std::vector<Holder> h = {
      {"GTakePeekData_status",
       [](const Json& status, std::shared_ptr<const RecordData>& keep) -> const RecordData& {
         auto peek = GTakePeekData::fromJson(fullPeek(status));
         keep = peek;
         return peek->status();
       }},
      {"GGetTakeFeedPeekData_getTakePeekFeed_status",
       [](const Json& status, std::shared_ptr<const RecordData>& keep) -> const RecordData& {
         auto feed = GGetTakeFeedPeekData::fromJson(Json{{"getTakePeekFeed", Json::array({fullPeek(status)})}});
         keep = feed;
         return feed->getTakePeekFeed()[0].status();
       }},
  };
  return h;
}

// A reference cast throws std::bad_cast when the record lacks the interface, so a wrong record
// kind stops the test instead of yielding a null to check.
const GTakePeek_status& asPeekStatus(const RecordData& r) { return dynamic_cast<const GTakePeek_status&>(r); }

TEST(TakeStatusUnion, TypeNameChoosesTheVariantOrTheFallback) {
  struct Case {
    Json status;
    const char* record;    // suffix after the union's prefix
    const char* typeName;  // G__typename of the decoded record
    const char* kind;      // what the application sees
  };
  // The first six rows name the listed variants; the rest must end in the fallback. Names are
  // matched with case, so "failedTakeStatus" is not the failed variant and its error is dropped. A
  // missing or null __typename is no error: the fallback keeps its preset "TakeStatus".
  const std::vector<Case> cases = {
      {{{"__typename", "DefaultTakeStatus"}}, "__asDefaultTakeStatus", "DefaultTakeStatus", "DefaultTakeStatus"},
      {{{"__typename", "DeletedTakeStatus"}}, "__asDeletedTakeStatus", "DeletedTakeStatus", "DeletedTakeStatus"},
      {{{"__typename", "FailedTakeStatus"}, {"error", "StaleTakeError"}},
       "__asFailedTakeStatus",
       "FailedTakeStatus",
       "FailedTakeStatus"},
      {{{"__typename", "ProcessingTakeStatus"}},
       "__asProcessingTakeStatus",
       "ProcessingTakeStatus",
       "ProcessingTakeStatus"},
      {{{"__typename", "QueuedForProcessingTakeStatus"}},
       "__asQueuedForProcessingTakeStatus",
       "QueuedForProcessingTakeStatus",
       "QueuedForProcessingTakeStatus"},
      {{{"__typename", "PendingDeleteTakeStatus"}},
       "__asPendingDeleteTakeStatus",
       "PendingDeleteTakeStatus",
       "PendingDeleteTakeStatus"},
      // Outside the table: the fallback keeps the name and drops everything else.
      {{{"__typename", "ArchivedTakeStatus"}, {"message", "gone"}, {"error", "x"}},
       "__base",
       "ArchivedTakeStatus",
       "unknown"},
      {{{"__typename", "failedTakeStatus"}, {"error", "x"}}, "__base", "failedTakeStatus", "unknown"},
      {Json::object(), "__base", "TakeStatus", "unknown"},
      {{{"__typename", nullptr}, {"message", "m"}}, "__base", "TakeStatus", "unknown"},
      {{{"__typename", ""}}, "__base", "", "unknown"},
  };
  for (const auto& h : holders()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(h.prefix + std::string(" ") + c.status.dump());
      std::shared_ptr<const RecordData> keep;
      const RecordData& status = h.decode(c.status, keep);
      EXPECT_EQ(status.desc().name, std::string(h.prefix) + c.record);
      EXPECT_EQ(asPeekStatus(status).G__typename(), c.typeName);
      EXPECT_EQ(statusKind(asPeekStatus(status)), c.kind);
      // The fallback has __typename as its sole field. An empty status object therefore gains a
      // member on the way out: {} is written as {"__typename":"TakeStatus"}.
      if (std::string(c.record) == "__base") {
        EXPECT_EQ(status.toJson(), Json({{"__typename", c.typeName}}));
        EXPECT_EQ(status.fields().size(), 1u);
      }
    }
  }
}

TEST(TakeStatusUnion, FailedStatusCarriesItsErrorAndNeedsIt) {
  for (const auto& h : holders()) {
    SCOPED_TRACE(h.prefix);
    std::shared_ptr<const RecordData> keep;
    const auto& failed = dynamic_cast<const GFailedTakeStatus&>(
        h.decode({{"__typename", "FailedTakeStatus"}, {"error", "StaleTakeError"}}, keep));
    EXPECT_EQ(failed.error(), "StaleTakeError");
    EXPECT_EQ(failed.message(), std::nullopt);
    EXPECT_EQ(failed.stack_trace(), std::nullopt);
    EXPECT_EQ(keysOf(dynamic_cast<const RecordData&>(failed).toJson()),
              (std::vector<std::string>{"__typename", "error"}));

    // Reusing keep releases the first record, so failed must not be read from here on. The members
    // come in reverse of the order they are written in, which shows that the output order does not
    // follow the input.
    const auto& full = dynamic_cast<const GFailedTakeStatus&>(h.decode(
        {{"stack_trace", "at x"}, {"message", "m"}, {"error", "TimeoutTakeError"}, {"__typename", "FailedTakeStatus"}},
        keep));
    EXPECT_EQ(full.message(), "m");
    EXPECT_EQ(full.stack_trace(), "at x");
    // Required members first, then the optional ones in field order.
    EXPECT_EQ(keysOf(dynamic_cast<const RecordData&>(full).toJson()),
              (std::vector<std::string>{"__typename", "error", "message", "stack_trace"}));

    // Without its error, nothing of the holding result survives.
    for (const Json& bad : {Json{{"__typename", "FailedTakeStatus"}, {"message", "m"}},
                            Json{{"__typename", "FailedTakeStatus"}, {"error", nullptr}}}) {
      // An absent error and an explicit null must fail alike. ADD_FAILURE is reached only when
      // decode returns normally.
      try {
        h.decode(bad, keep);
        ADD_FAILURE() << bad.dump();
      } catch (const DeserializationError& e) {
        // Searched for as part of the text, so the check does not depend on what the enclosing
        // records put around it.
        EXPECT_NE(std::string(e.what()).find("Tried to construct class \"" + std::string(h.prefix) +
                                             "__asFailedTakeStatus\" with null for non-nullable field \"error\"."),
                  std::string::npos)
            << e.what();
      }
    }
  }
}

TEST(TakeStatusUnion, MembersOfTheWrongKindFailTheParse) {
  std::shared_ptr<const RecordData> keep;
  // A null __typename falls back, but a number there is an error, and so is a bare string in place
  // of the status object. Optional members get no leniency: a numeric message or a list as
  // stack_trace fails too.
  for (const Json& bad : {Json{{"__typename", 3}}, Json{{"__typename", "DefaultTakeStatus"}, {"message", 1}},
                          Json{{"__typename", "FailedTakeStatus"}, {"error", false}},
                          Json{{"__typename", "FailedTakeStatus"}, {"error", "e"}, {"stack_trace", Json::array()}},
                          Json("DefaultTakeStatus")})
    for (const auto& h : holders()) EXPECT_THROW(h.decode(bad, keep), DeserializationError) << bad.dump();
}

TEST(TakeStatusUnion, EveryVariantRoundTripsAsItself) {
  // The unlisted name at the end carries no other member, since the fallback would drop it and the
  // comparison with the input would fail.
  const std::vector<Json> statuses = {
      {{"__typename", "DefaultTakeStatus"}, {"message", "done"}},
      {{"__typename", "DeletedTakeStatus"}},
      {{"__typename", "FailedTakeStatus"},
       {"error", "ProcessingFailedTakeError"},
       {"message", "m"},
       {"stack_trace", "s"}},
      {{"__typename", "ProcessingTakeStatus"}, {"message", nullptr}},
      {{"__typename", "QueuedForProcessingTakeStatus"}, {"message", "queued"}},
      {{"__typename", "PendingDeleteTakeStatus"}},
      {{"__typename", "SomethingNew"}},
  };
  for (const auto& s : statuses) {
    SCOPED_TRACE(s.dump());
    auto peek = GTakePeekData::fromJson(fullPeek(s));
    Json written = peek->toJson()["status"];
    Json expected = s;
    // A null message reads as absent and is not written, so it is taken out of the expected JSON
    // first. The processing row goes from two members to one.
    if (expected.contains("message") && expected["message"].is_null()) expected.erase("message");
    EXPECT_EQ(written, expected);
    auto again = GTakePeekData::fromJson(peek->toJson());
    EXPECT_EQ(*again, *peek);
    // Descriptors are compared by address: both records must use the same variant's descriptor
    // object, not just hold equal values.
    EXPECT_EQ(&again->status().desc(), &peek->status().desc());
    EXPECT_EQ(again->hash(), peek->hash());
  }
  // A processing status with a null message writes the type name alone.
  auto processing = GTakePeekData::fromJson(fullPeek({{"__typename", "ProcessingTakeStatus"}, {"message", nullptr}}));
  EXPECT_EQ(processing->toJson()["status"].dump(), R"({"__typename":"ProcessingTakeStatus"})");
}

TEST(TakeStatusUnion, UnionSerializersHoldTheSixNamesAndTheFallback) {
  for (const char* prefix : {"GTakePeekData_status", "GGetTakeFeedPeekData_getTakePeekFeed_status"}) {
    SCOPED_TRACE(prefix);
    const Serializer* s = serializers().forWireName(prefix);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->unionField, nullptr);
    const UnionDesc& u = *s->unionField;
    EXPECT_EQ(u.base->name, std::string(prefix) + "__base");
    std::vector<std::string> names;
    // Each table entry pairs a wire type name with the record it builds. That record's name must
    // follow from the prefix and the type name, and it needs a serializer of its own besides the
    // union's.
    for (int i = 0; i < u.variantCount; ++i) {
      names.push_back(u.variants[i].typeName);
      EXPECT_EQ(u.variants[i].record->name, std::string(prefix) + "__as" + u.variants[i].typeName);
      EXPECT_NE(serializers().forWireName(u.variants[i].record->name), nullptr);
    }
    // The comparison fixes the order of the table as well as its contents.
    EXPECT_EQ(names, (std::vector<std::string>{"DefaultTakeStatus", "DeletedTakeStatus", "FailedTakeStatus",
                                               "ProcessingTakeStatus", "QueuedForProcessingTakeStatus",
                                               "PendingDeleteTakeStatus"}));
    EXPECT_NE(serializers().forWireName(u.base->name), nullptr);
  }
  // A fresh builder already holds its type name before anything is set: a general one for the
  // fallback, the concrete one for a variant.
  EXPECT_EQ(GTakePeekData_status__baseBuilder().G__typename(), "TakeStatus");
  EXPECT_EQ(GGetTakeFeedPeekData_getTakePeekFeed_status__asPendingDeleteTakeStatusBuilder().G__typename(),
            "PendingDeleteTakeStatus");
}

TEST(TakeStatusFragments, ResultRecordsPresetTheirTypeAndWriteRequiredFirst) {
  EXPECT_EQ(GDefaultTakeStatusData::create()->toJson().dump(), R"({"__typename":"DefaultTakeStatus"})");
  EXPECT_EQ(GDeletedTakeStatusData::create()->G__typename(), "DeletedTakeStatus");
  EXPECT_EQ(GProcessingTakeStatusData::create()->G__typename(), "ProcessingTakeStatus");
  EXPECT_EQ(GQueuedForProcessingTakeStatusData::create()->G__typename(), "QueuedForProcessingTakeStatus");
  EXPECT_EQ(GPendingDeleteTakeStatusData::create()->G__typename(), "PendingDeleteTakeStatus");
  // The error member has no preset, so building without it fails. Built directly, the failure is a
  // NullFieldError; parsing a status with the same gap reports a DeserializationError instead.
  EXPECT_THROW(GFailedTakeStatusData::create(), NullFieldError);

  // No __typename is given, so the written one comes from the preset, and the unknown member
  // "extra" is ignored.
  auto failed = GFailedTakeStatusData::fromJson(
      Json{{"stack_trace", "s"}, {"message", "m"}, {"error", "StaleTakeError"}, {"extra", 1}});
  EXPECT_EQ(failed->toJson().dump(),
            R"({"__typename":"FailedTakeStatus","error":"StaleTakeError","message":"m","stack_trace":"s"})");
  EXPECT_EQ(*GFailedTakeStatusData::fromJson(failed->toJson()), *failed);
  const GFailedTakeStatus& iface = *failed;
  EXPECT_EQ(iface.error(), "StaleTakeError");
  // The text form uses field order, with message before error, while the JSON form puts the
  // required error first.
  EXPECT_EQ(failed->toString(),
            "GFailedTakeStatusData {\n  G__typename=FailedTakeStatus,\n  message=m,\n  error=StaleTakeError,\n"
            "  stack_trace=s,\n}");
  auto plain = GDefaultTakeStatusData::fromJson(Json{{"message", nullptr}, {"__typename", "DefaultTakeStatus"}});
  EXPECT_EQ(keysOf(plain->toJson()), std::vector<std::string>{"__typename"});
}

TEST(TakeStatusFragments, VariablesAreEmptyAndRequestsShareTheSixDefinitionDocument) {
  // These variables have no members, so unknown input is dropped and the parsed record equals the
  // empty one.
  EXPECT_EQ(*GFailedTakeStatusVars::fromJson(Json{{"a", 1}, {"error", "x"}}), *GFailedTakeStatusVars::create());
  EXPECT_EQ(GDefaultTakeStatusVars::fromJson(Json{{"b", 2}})->hash(), GDefaultTakeStatusVars::create()->hash());
  EXPECT_EQ(GPendingDeleteTakeStatusVars::create()->toJson(), Json::object());

  const Json ids = {{"id", 41}};
  // Held through the common base, so the concrete type is known only by position: index 2 is the
  // failed request and 5 the pending delete one. The static_casts below rely on that and check
  // nothing at run time.
  std::vector<std::shared_ptr<const RecordData>> reqs = {
      GDefaultTakeStatusReq::create([&](auto& b) { b.set_idFields(ids); }),
      GDeletedTakeStatusReq::create([&](auto& b) { b.set_idFields(ids); }),
      GFailedTakeStatusReq::create([&](auto& b) { b.set_idFields(ids); }),
      GProcessingTakeStatusReq::create([&](auto& b) { b.set_idFields(ids); }),
      GQueuedForProcessingTakeStatusReq::create([&](auto& b) { b.set_idFields(ids); }),
      GPendingDeleteTakeStatusReq::create([&](auto& b) { b.set_idFields(ids); }),
  };
  const auto& failed = static_cast<const GFailedTakeStatusReq&>(*reqs[2]);
  EXPECT_EQ(failed.fragmentName(), "FailedTakeStatus");
  const std::string text = graphql::print(failed.document().document);
  // The document holds all six fragments although the request is for one; fragmentName tells which
  // one is meant.
  EXPECT_EQ(text,
            "fragment DefaultTakeStatus on DefaultTakeStatus {\n  message\n}\n\n"
            "fragment DeletedTakeStatus on DeletedTakeStatus {\n  message\n}\n\n"
            "fragment FailedTakeStatus on FailedTakeStatus {\n  message\n  error\n  stack_trace\n}\n\n"
            "fragment ProcessingTakeStatus on ProcessingTakeStatus {\n  message\n}\n\n"
            "fragment QueuedForProcessingTakeStatus on QueuedForProcessingTakeStatus {\n  message\n}\n\n"
            "fragment PendingDeleteTakeStatus on PendingDeleteTakeStatus {\n  message\n}");
  EXPECT_EQ(graphql::print(static_cast<const GPendingDeleteTakeStatusReq&>(*reqs[5]).document().document), text);
  EXPECT_EQ(static_cast<const GPendingDeleteTakeStatusReq&>(*reqs[5]).fragmentName(), "PendingDeleteTakeStatus");
  // Equality goes by content, not by pointer: idFields with id 41 equals another 41 and differs
  // from 42.
  EXPECT_EQ(*reqs[2], *GFailedTakeStatusReq::create([&](auto& b) { b.set_idFields(ids); }));
  EXPECT_FALSE(*reqs[2] == *GFailedTakeStatusReq::create([&](auto& b) { b.set_idFields(Json{{"id", 42}}); }));
  // A request without idFields cannot be built, and the error gives the record and the field as
  // separate values.
  try {
    GQueuedForProcessingTakeStatusReq::create();
    ADD_FAILURE();
  } catch (const NullFieldError& e) {
    EXPECT_EQ(e.record(), "GQueuedForProcessingTakeStatusReq");
    EXPECT_EQ(e.field(), "idFields");
  }
}

}  // namespace
}  // namespace vorlane::gql
