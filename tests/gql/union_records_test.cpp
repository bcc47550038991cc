// Union fields, fallbacks, fragment interfaces and request records, on the fixture document
// generated from tests/data/gql.

#include <gtest/gtest.h>

#include <cmath>

#include "gql/fixture/fixture.h"
// The fixture's records are compiled into this test only.
#include "gql/fixture/fixture.cpp"

namespace vorlane::gql {
namespace {

using FixtureStatus = GUploadSlotFixtureData_status;
using FixtureConsumed = GUploadSlotFixtureData_status__asConsumedUploadSlotFixtureStatus;
using FixtureUnconsumed = GUploadSlotFixtureData_status__asUnconsumedUploadSlotFixtureStatus;
using FixtureFallback = GUploadSlotFixtureData_status__base;

// Builds one slot in wire form; tests add, change or erase members to make their case. A null
// status leaves the member out entirely, so it means an absent status and not an explicit JSON
// null.
Json slot(Json status) {
  Json j = {{"__typename", "UploadSlotFixtureType"},
            {"uid", "s1"},
            {"file_class", "asset_glb"},
            {"upload_params", {{"url", "https://up.example/1"}, {"fields", "{}"}}}};
  if (!status.is_null()) j["status"] = std::move(status);
  return j;
}

TEST(UnionRecords, TypeNameChoosesTheVariantOrTheFallback) {
  auto consumed =
      GUploadSlotFixtureData::fromJson(slot({{"__typename", "ConsumedUploadSlotFixtureStatus"}, {"consumed_at", "t"}}));
  ASSERT_NE(consumed->status(), nullptr);
  // The as call gives a typed pointer when the record is of that kind and null otherwise, so the
  // same status yields null when asked for the fallback below.
  const FixtureConsumed* c = consumed->status()->as<FixtureConsumed>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->consumed_at(), "t");
  EXPECT_EQ(consumed->status()->as<FixtureFallback>(), nullptr);

  auto unknown =
      GUploadSlotFixtureData::fromJson(slot({{"__typename", "ExpiredUploadSlotFixtureStatus"}, {"consumed_at", "t"}}));
  const FixtureFallback* f = unknown->status()->as<FixtureFallback>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->G__typename(), "ExpiredUploadSlotFixtureStatus");
  // A fallback with a name missing from the table writes and reads back as itself.
  EXPECT_EQ(unknown->toJson()["status"], Json({{"__typename", "ExpiredUploadSlotFixtureStatus"}}));
  EXPECT_EQ(*GUploadSlotFixtureData::fromJson(unknown->toJson()), *unknown);

  // A status object without __typename still becomes a fallback, under the preset name.
  auto untyped = GUploadSlotFixtureData::fromJson(slot({{"expires_at", "t"}}));
  ASSERT_NE(untyped->status()->as<FixtureFallback>(), nullptr);
  EXPECT_EQ(untyped->status()->G__typename(), "UploadSlotFixtureStatus");

  // An absent status is a null pointer, not a fallback record, so callers must check it before
  // use, as describe does.
  EXPECT_EQ(GUploadSlotFixtureData::fromJson(slot(nullptr))->status(), nullptr);
  const Serializer* s = serializers().forWireName("GUploadSlotFixtureData_status");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->unionField->base, &FixtureFallback::descriptor());
  EXPECT_NE(serializers().forWireName("GUploadSlotFixtureData_status__base"), nullptr);
}

TEST(UnionRecords, VariantFailuresAreWrappedByTheUnion) {
  try {
    // The full text is compared to fix the order of the wrapping, outermost first: the record
    // being parsed, then the union, then the variant whose consumed_at is missing.
    GUploadSlotFixtureData::fromJson(slot({{"__typename", "ConsumedUploadSlotFixtureStatus"}}));
    ADD_FAILURE();
  } catch (const DeserializationError& e) {
    EXPECT_STREQ(e.what(),
                 "Deserializing to 'GUploadSlotFixtureData' failed due to: Deserializing to "
                 "'GUploadSlotFixtureData_status' failed due to: Tried to construct class "
                 "\"GUploadSlotFixtureData_status__asConsumedUploadSlotFixtureStatus\" with null for non-nullable "
                 "field \"consumed_at\".");
  }
  // A __typename of the wrong kind does not fall back as a missing one does; it fails, and so does
  // a status that is not an object.
  EXPECT_THROW(GUploadSlotFixtureData::fromJson(slot({{"__typename", 5}})), DeserializationError);
  EXPECT_THROW(GUploadSlotFixtureData::fromJson(slot("text")), DeserializationError);
}

TEST(UnionRecords, PresetsAndRequiredNestedRecords) {
  GUploadSlotFixtureData_status__asUnconsumedUploadSlotFixtureStatusBuilder b;
  EXPECT_EQ(b.G__typename(), "UnconsumedUploadSlotFixtureStatus");
  EXPECT_EQ(GUploadSlotFixtureData_status__baseBuilder().G__typename(), "UploadSlotFixtureStatus");
  EXPECT_EQ(GUploadSlotFixtureDataBuilder().G__typename(), "UploadSlotFixtureType");
  EXPECT_EQ(GGetUploadSlotFixtureDataBuilder().G__typename(), "Query");
  // Asking a builder for a nested record gives a nested builder with its own presets, so
  // upload_params has a type name before anything is set on it.
  EXPECT_EQ(GGetUploadSlotFixtureData_uploadFixtureBuilder().upload_params().G__typename(), "UploadUrlFixture");

  // An absent required object fails on its first required field; an absent list is empty.
  Json noParams = slot(nullptr);
  noParams.erase("upload_params");
  try {
    GUploadSlotFixtureData::fromJson(noParams);
    ADD_FAILURE();
  } catch (const DeserializationError& e) {
    // The missing object leaves a nested builder with nothing but its preset type name, so url is
    // the first gap reported. The text therefore blames the nested builder and does not call
    // upload_params itself null.
    EXPECT_STREQ(e.what(),
                 "Deserializing to 'GUploadSlotFixtureData' failed due to: Tried to build class "
                 "\"GUploadSlotFixtureData\" but nested builder for field \"upload_params\" threw: Tried to construct "
                 "class \"GUploadSlotFixtureData_upload_params\" with null for non-nullable field \"url\".");
  }
  Json data = {{"uploadFixture", slot(nullptr)}};
  // JSON has no number for infinity, so it travels as a string. The round trip below covers this
  // value too, since the records are compared whole.
  data["uploadFixture"]["expires_in"] = "-INF";
  auto result = GGetUploadSlotFixtureData::fromJson(data);
  ASSERT_NE(result->uploadFixture(), nullptr);
  EXPECT_TRUE(result->uploadFixture()->sizes().empty());
  EXPECT_EQ(result->uploadFixture()->expires_in(), -HUGE_VAL);
  EXPECT_EQ(result->G__typename(), "Query");
  EXPECT_EQ(*GGetUploadSlotFixtureData::fromJson(result->toJson()), *result);
  // This list is written even when empty, although the input had none. The optional parts list is
  // left out instead when absent.
  EXPECT_EQ(result->toJson()["uploadFixture"]["sizes"], Json::array());
}

// Takes only the fragment interface, so the same code reads the fragment's own record and the one
// nested in a query result. A null status adds nothing to the text.
std::string describe(const GUploadSlotFixture& slot) {
  std::string s = slot.uid() + " " + slot.file_class().name() + " " + slot.upload_params().url();
  if (slot.status()) s += " " + slot.status()->G__typename();
  return s;
}

TEST(UnionRecords, FragmentInterfaceIsImplementedWhereverTheFragmentIsSpread) {
  Json status = {{"__typename", "ConsumedUploadSlotFixtureStatus"}, {"consumed_at", "t"}};
  auto own = GUploadSlotFixtureData::fromJson(slot(status));
  auto query = GGetUploadSlotFixtureData::fromJson(Json{{"uploadFixture", slot(status)}});
  const std::string expected = "s1 asset_glb https://up.example/1 ConsumedUploadSlotFixtureStatus";
  EXPECT_EQ(describe(*own), expected);
  EXPECT_EQ(describe(*query->uploadFixture()), expected);
  // Records of different kinds with the same fields are never equal.
  EXPECT_FALSE(static_cast<const RecordData&>(*own) == *query->uploadFixture());
  // The member clashing with the runtime's own name keeps its wire name.
  EXPECT_EQ(own->upload_params().fields_(), "{}");
  EXPECT_EQ(own->toJson()["upload_params"]["fields"], "{}");
}

// The part numbers as the fragment interface sees them; "-" for a null part.
std::string partsOf(const GUploadSlotFixture& slot) {
  // The getter gives its view by value: keep it alive across the loop.
  const auto parts = slot.parts();
  // An absent list and an empty one stay apart: the first gives "absent", the second an empty
  // text. Each part adds a trailing space, so parts 1, null, 3 give "1 - 3 ".
  if (!parts) return "absent";
  std::string out;
  for (const GUploadSlotFixture_parts* part : *parts) out += part ? std::to_string(part->number()) + " " : "- ";
  return out;
}

// Checked at compile time. Through the interface a null part is a null pointer; on the record
// itself it is an empty optional. Both getters share a name, so the static type of the slot
// decides which form a caller gets.
static_assert(std::is_same_v<decltype(std::declval<const GUploadSlotFixture&>().parts()),
                             std::optional<ListView<const GUploadSlotFixture_parts*>>>);
static_assert(std::is_same_v<decltype(std::declval<const GUploadSlotFixtureData&>().parts()),
                             std::optional<ListView<std::optional<GUploadSlotFixtureData_parts>>>>);

TEST(UnionRecords, ListsOfObjectsReadThroughTheFragmentInterface) {
  const std::pair<Json, const char*> cases[] = {
      {nullptr, "absent"},
      {Json::array(), ""},
      {Json::array({{{"number", 1}}, nullptr, {{"__typename", "UploadPartFixture"}, {"number", 3}}}), "1 - 3 "},
  };
  for (const auto& [parts, expected] : cases) {
    SCOPED_TRACE(parts.dump());
    Json j = slot(nullptr);
    // A null case leaves parts out of the slot, which is why the last check expects the member in
    // the output for an empty list but not for this one.
    if (!parts.is_null()) j["parts"] = parts;
    auto own = GUploadSlotFixtureData::fromJson(j);
    auto query = GGetUploadSlotFixtureData::fromJson(Json{{"uploadFixture", j}});
    EXPECT_EQ(partsOf(*own), expected);
    EXPECT_EQ(partsOf(*query->uploadFixture()), expected);
    EXPECT_EQ(own->toJson().contains("parts"), !parts.is_null());
  }
}

TEST(UnionRecords, TextFormNestsTwoSpacesPerLevel) {
  auto own =
      GUploadSlotFixtureData::fromJson(slot({{"__typename", "ConsumedUploadSlotFixtureStatus"}, {"consumed_at", "t"}}));
  // A nested record opens on its field's line, indents its own fields two spaces deeper and closes
  // with a comma; the outermost one has none. The slot has no parts, and the text leaves that
  // field out.
  EXPECT_EQ(own->toString(),
            "GUploadSlotFixtureData {\n"
            "  G__typename=UploadSlotFixtureType,\n"
            "  uid=s1,\n"
            "  file_class=asset_glb,\n"
            "  status=GUploadSlotFixtureData_status__asConsumedUploadSlotFixtureStatus {\n"
            "    G__typename=ConsumedUploadSlotFixtureStatus,\n"
            "    consumed_at=t,\n"
            "  },\n"
            "  upload_params=GUploadSlotFixtureData_upload_params {\n"
            "    G__typename=UploadUrlFixture,\n"
            "    url=https://up.example/1,\n"
            "    fields={},\n"
            "  },\n"
            "}");
}

TEST(UnionRecords, OperationRequestPresetsAndEquality) {
  auto req = GGetUploadSlotFixtureReq::create([](GGetUploadSlotFixtureReqBuilder& b) { b.vars().set_uid("s1"); });
  EXPECT_TRUE(req->executeOnListen());
  EXPECT_EQ(req->operation().operationName, "GetUploadSlotFixture");
  EXPECT_NE(req->operation().document.fragment("UploadSlotFixture"), nullptr);
  Json j = req->toJson();
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  // The unset fetchPolicy is not written, while executeOnListen is, from its preset. The order of
  // the keys is part of the check.
  EXPECT_EQ(keys, (std::vector<std::string>{"vars", "operation", "executeOnListen"}));
  EXPECT_EQ(j["vars"], Json({{"uid", "s1"}}));
  EXPECT_EQ(j["operation"]["operationName"], "GetUploadSlotFixture");
  auto back = GGetUploadSlotFixtureReq::fromJson(j);
  EXPECT_EQ(*back, *req);
  auto same = GGetUploadSlotFixtureReq::create([](GGetUploadSlotFixtureReqBuilder& b) { b.vars().set_uid("s1"); });
  EXPECT_EQ(*same, *req);
  EXPECT_EQ(same->hash(), req->hash());
  // The rebuild starts from the values in req and gives a separate record, so one changed field is
  // enough to make the two unequal.
  auto cached = req->rebuild([](auto& b) { b.set_fetchPolicy(FetchPolicy::CacheFirst); });
  EXPECT_NE(*cached, *req);
  EXPECT_EQ(cached->toJson()["fetchPolicy"], "CacheFirst");
  // The gap is uid inside vars, so the failure surfaces as a NestedFieldError and not as the
  // NullFieldError thrown for an empty field of the record itself.
  EXPECT_THROW(GGetUploadSlotFixtureReq::create(), NestedFieldError);
  // parseData is called on the type, so response data can be read without a request instance. A
  // null uploadFixture is valid and reads as a null pointer.
  auto data = GGetUploadSlotFixtureReq::parseData(Json{{"uploadFixture", nullptr}});
  EXPECT_EQ(data->uploadFixture(), nullptr);
}

}  // namespace
}  // namespace vorlane::gql
