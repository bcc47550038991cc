// Every record kind of every area, filled completely from its descriptor, written to JSON and
// read back through the registry; every union field and every enumeration value likewise.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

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
    case Kind::Text:
      return "text of " + field;
    case Kind::Int:
      return int64_t(3 + int64_t(field.size()));
    case Kind::Real:
      return 0.25 * double(field.size());
    case Kind::Bool:
      return field.size() % 2 == 0;
    case Kind::Enum:
      return t.enumDesc()->values[t.enumDesc()->count - 1];
    case Kind::Record:
      return filled(*t.recordDesc(), depth);
    case Kind::Union:
      return filled(*t.unionDesc()->variants[0].record, depth);
    case Kind::List:
      if (depth > 3) return Json::array();
      return Json::array({sample(*t.element, field, depth), sample(*t.element, field + "2", depth)});
    case Kind::JsonObject:
      return Json{{"key of " + field, 1}};
    default:
      ADD_FAILURE() << "unexpected kind in " << field;
      return nullptr;
  }
}

// A request's operation is its stored one: written, it reads back as the same document.
Json filledRequest(const RecordDesc& d) {
  Json j = Json::object();
  for (int i = 0; i < d.fieldCount; ++i) {
    const FieldDesc& f = d.fields[i];
    if (f.type.kind == Kind::Callback) continue;
    j[f.name] =
        f.type.kind == Kind::Operation ? serializers().writeValue(f.type, f.preset()) : sample(f.type, f.name, 1);
  }
  return j;
}

// Families every area's tables hold, and how many kinds each test below met.
std::map<Family, int> inTables() {
  std::map<Family, int> n;
  for (int a = 0; a < kAreaTableCount; ++a)
    for (int i = 0; i < kAreaTables[a]->recordCount; ++i) ++n[kAreaTables[a]->records[i]->family];
  return n;
}

TEST(EveryRecord, EveryKindRoundTripsThroughJson) {
  std::map<Family, int> covered;
  for (int a = 0; a < kAreaTableCount; ++a) {
    for (int i = 0; i < kAreaTables[a]->recordCount; ++i) {
      const RecordDesc& d = *kAreaTables[a]->records[i];
      SCOPED_TRACE(d.name);
      ASSERT_NE(serializers().forWireName(d.name), nullptr);
      if (d.family == Family::FragReq) {
        // Parsed documents have no JSON form, so a fragment request cannot be written.
        RecordPtr fresh = serializers().read(d, Json::object({{"idFields", Json::object()}}));
        EXPECT_THROW(fresh->toJson(), NoSerializerError);
        ++covered[d.family];
        continue;
      }
      const Json in = d.family == Family::Scalar  ? Json("text of value")
                      : d.family == Family::OpReq ? filledRequest(d)
                                                  : filled(d, 0);
      RecordPtr r = serializers().read(d, in);
      const Json out = r->toJson();
      // Every value comes back, whatever the key order.
      EXPECT_EQ(nlohmann::json::parse(out.dump()), nlohmann::json::parse(in.dump()));
      RecordPtr back = serializers().read(d, out);
      EXPECT_EQ(*back, *r);
      EXPECT_EQ(back->hash(), r->hash());
      EXPECT_EQ(back->toJson(), out);
      ++covered[d.family];
    }
  }
  EXPECT_EQ(covered, inTables());
  EXPECT_EQ(covered.size(), 9u) << "every family of record";
}

TEST(EveryRecord, EveryUnionFieldReadsEachVariantAndFallsBack) {
  int unions = 0;
  for (int a = 0; a < kAreaTableCount; ++a)
    for (int i = 0; i < kAreaTables[a]->unionCount; ++i) {
      const UnionDesc& u = *kAreaTables[a]->unions[i];
      SCOPED_TRACE(u.name);
      const TypeDesc type{Kind::Union, false, &u, nullptr};
      for (int v = 0; v < u.variantCount; ++v) {
        const Value read = serializers().readValue(type, filled(*u.variants[v].record, 0));
        EXPECT_EQ(&std::get<RecordPtr>(read.v)->desc(), u.variants[v].record);
        EXPECT_EQ(serializers().writeValue(type, read), std::get<RecordPtr>(read.v)->toJson());
      }
      const Value unknown = serializers().readValue(type, Json{{"__typename", "SomethingNew"}});
      EXPECT_EQ(&std::get<RecordPtr>(unknown.v)->desc(), u.base);
      EXPECT_EQ(serializers().writeValue(type, unknown), (Json{{"__typename", "SomethingNew"}}));
      ++unions;
    }
  EXPECT_EQ(unions, 63);
}

TEST(EveryRecord, EveryEnumerationValueRoundTrips) {
  int enums = 0;
  for (int a = 0; a < kAreaTableCount; ++a)
    for (int i = 0; i < kAreaTables[a]->enumCount; ++i) {
      const EnumDesc& e = *kAreaTables[a]->enums[i];
      const TypeDesc type{Kind::Enum, false, &e, nullptr};
      for (int v = 0; v < e.count; ++v)
        EXPECT_EQ(serializers().writeValue(type, serializers().readValue(type, e.values[v])), e.values[v]) << e.name;
      ++enums;
    }
  EXPECT_EQ(enums, 65);
}

// The tests above walk the registry's tables: these hold every record kind generated.
TEST(EveryRecord, TablesHoldEveryListedRecordKind) {
  std::ifstream in(VORLANE_BINARY_DIR "/gql/records.txt");
  ASSERT_TRUE(in) << "the build writes the listing";
  std::set<std::string> listed, registered;
  for (std::string family, name; in >> family >> name;)
    if (family != "enum" && family != "union" && family != "interface" && family.rfind("list-", 0) != 0)
      listed.insert(name);
  for (int a = 0; a < kAreaTableCount; ++a)
    for (int i = 0; i < kAreaTables[a]->recordCount; ++i) registered.insert(kAreaTables[a]->records[i]->name);
  EXPECT_GT(listed.size(), 1000u);
  EXPECT_EQ(registered, listed);
}

}  // namespace
}  // namespace vorlane::gql
