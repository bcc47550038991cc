// Every result and variables record of every area, filled completely from its descriptor,
// written to JSON and read back through the registry.

#include <gtest/gtest.h>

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

bool readable(Family f) {
  return f == Family::Data || f == Family::Nested || f == Family::Base || f == Family::As;
}

TEST(EveryRecord, ResultRecordsRoundTripThroughJson) {
  int covered = 0;
  for (int a = 0; a < kAreaTableCount; ++a) {
    for (int i = 0; i < kAreaTables[a]->recordCount; ++i) {
      const RecordDesc& d = *kAreaTables[a]->records[i];
      if (!readable(d.family) && d.family != Family::Vars) continue;
      SCOPED_TRACE(d.name);
      ASSERT_NE(serializers().forWireName(d.name), nullptr);
      const Json in = filled(d, 0);
      RecordPtr r = serializers().read(d, in);
      const Json out = r->toJson();
      // Every value comes back, whatever the key order.
      EXPECT_EQ(nlohmann::json::parse(out.dump()), nlohmann::json::parse(in.dump()));
      RecordPtr back = serializers().read(d, out);
      EXPECT_EQ(*back, *r);
      EXPECT_EQ(back->hash(), r->hash());
      EXPECT_EQ(back->toJson(), out);
      ++covered;
    }
  }
  EXPECT_GT(covered, 0);
}

}  // namespace
}  // namespace vorlane::gql
