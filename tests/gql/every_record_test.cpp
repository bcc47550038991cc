// Every record kind of every area, filled completely from its descriptor, written to JSON and
// read back through the registry; fragment requests, which have no JSON form, fail alike.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "gql/runtime/builder.h"
#include "gql/runtime/serializers.h"

namespace vorlane::gql {
namespace {

Json sample(const TypeDesc& t, const std::string& field, int depth);

// JSON of a record with every field set; a union holds its first variant. Input records may
// nest themselves, so below a few levels only the required fields are set.
Json filled(const RecordDesc& d, int depth) {
  Json j = Json::object();
  for (int i = 0; i < d.fieldCount; ++i) {
    const FieldDesc& f = d.fields[i];
    if (std::string(f.name) == "__typename") {
      j[f.name] = f.preset ? std::get<std::string>(f.preset().v) : std::string(d.name);
      continue;
    }
    const bool container = f.type.kind == Kind::Record || f.type.kind == Kind::List || f.type.kind == Kind::Union;
    if (container && !f.required && depth > 3) continue;
    j[f.name] = sample(f.type, f.name, depth + 1);
  }
  return j;
}

Json sample(const TypeDesc& t, const std::string& field, int depth) {
  switch (t.kind) {
    case Kind::Text: return "text of " + field;
    case Kind::Int: return int64_t(3 + int64_t(field.size()));
    case Kind::Real: return 0.25 * double(field.size());
    case Kind::Bool: return field.size() % 2 == 0;
    case Kind::Enum: return t.enumDesc()->values[t.enumDesc()->count - 1];
    case Kind::Record: return filled(*t.recordDesc(), depth);
    case Kind::Union: return filled(*t.unionDesc()->variants[0].record, depth);
    case Kind::List:
      if (depth > 3) return Json::array();
      return Json::array({sample(*t.element, field, depth), sample(*t.element, field + "2", depth)});
    default: ADD_FAILURE() << "unexpected kind in " << field; return nullptr;
  }
}

int fieldIndex(const RecordDesc& d, const std::string& name) {
  for (int i = 0; i < d.fieldCount; ++i)
    if (name == d.fields[i].name) return i;
  return -1;
}

// An operation request with every member that has a JSON form; the operation and
// executeOnListen come from the presets.
Json filledRequest(const RecordDesc& d) {
  return {{"vars", filled(*d.fields[fieldIndex(d, "vars")].type.recordDesc(), 0)},
          {"requestId", "request of " + std::string(d.name)},
          {"optimisticResponse", filled(*d.fields[fieldIndex(d, "optimisticResponse")].type.recordDesc(), 0)},
          {"updateCacheHandlerKey", "handler"},
          {"fetchPolicy", "NoCache"}};
}

// Kinds whose JSON form is the service's or the client's.
bool roundTrips(Family f) { return f != Family::FragReq; }

// Names of the record kinds in the generated listing (not its enumerations, unions and interfaces).
std::set<std::string> listedRecords() {
  std::ifstream in(VORLANE_BINARY_DIR "/gql/records.txt");
  EXPECT_TRUE(in) << "the build writes the listing";
  std::set<std::string> out;
  for (std::string family, name; in >> family >> name;)
    if (family != "enum" && family != "union" && family != "interface") out.insert(name);
  return out;
}

TEST(EveryRecord, RecordsRoundTripThroughJson) {
  int covered = 0;
  for (int a = 0; a < kAreaTableCount; ++a) {
    for (int i = 0; i < kAreaTables[a]->recordCount; ++i) {
      const RecordDesc& d = *kAreaTables[a]->records[i];
      if (!roundTrips(d.family)) continue;
      SCOPED_TRACE(d.name);
      ASSERT_NE(serializers().forWireName(d.name), nullptr);
      const Json in = d.family == Family::Scalar ? Json("text of value")
                      : d.family == Family::OpReq ? filledRequest(d)
                                                  : filled(d, 0);
      RecordPtr r = serializers().read(d, in);
      Json out = r->toJson();
      if (d.family == Family::OpReq) {
        EXPECT_EQ(out.at("executeOnListen"), true);
        EXPECT_FALSE(out.at("operation").at("document").get<std::string>().empty());
        EXPECT_FALSE(out.at("operation").at("operationName").get<std::string>().empty());
      }
      // Every value comes back, whatever the key order.
      Json sent = nlohmann::json::parse(out.dump());
      if (d.family == Family::OpReq) sent.erase("operation"), sent.erase("executeOnListen");
      EXPECT_EQ(sent, nlohmann::json::parse(in.dump()));
      RecordPtr back = serializers().read(d, out);
      EXPECT_EQ(*back, *r);
      EXPECT_EQ(back->hash(), r->hash());
      EXPECT_EQ(back->toJson(), out);
      ++covered;
    }
  }
  EXPECT_GT(covered, 0);
}

// Their stored document has no serializer in the registry, so neither way works.
TEST(EveryRecord, FragmentRequestsHaveNoJsonForm) {
  for (int a = 0; a < kAreaTableCount; ++a) {
    for (int i = 0; i < kAreaTables[a]->recordCount; ++i) {
      const RecordDesc& d = *kAreaTables[a]->records[i];
      if (d.family != Family::FragReq) continue;
      SCOPED_TRACE(d.name);
      DynBuilder b(&d);
      b.set(fieldIndex(d, "idFields"), Value(Json{{"id", 1}}));
      RecordPtr r = b.build();
      EXPECT_THROW(r->toJson(), NoSerializerError);
      EXPECT_THROW(serializers().read(d, Json{{"vars", Json::object()}, {"document", "fragment F on T { a }"}}),
                   DeserializationError);
      // Without a document key the preset stands, and the ids are still required.
      EXPECT_THROW(serializers().read(d, Json{{"vars", Json::object()}}), DeserializationError);
    }
  }
}

// The two tests above walk the registry's tables: these hold every record kind generated.
TEST(EveryRecord, TablesHoldEveryListedRecordKind) {
  std::set<std::string> registered;
  for (int a = 0; a < kAreaTableCount; ++a)
    for (int i = 0; i < kAreaTables[a]->recordCount; ++i) registered.insert(kAreaTables[a]->records[i]->name);
  const std::set<std::string> listed = listedRecords();
  EXPECT_GT(listed.size(), 1000u);
  EXPECT_EQ(registered, listed);
}

}  // namespace
}  // namespace vorlane::gql
