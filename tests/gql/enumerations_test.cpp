/*
 * Checks that enumeration values are read by exact wire text and written back unchanged. One test
 * walks the registry's tables, reading each text through a type description built around the
 * enumeration's descriptor and writing the value again; the others take single generated classes.
 * Reading an unknown text both throws and logs a warning to the vorlane.gql category. That
 * category's filter rules are process-wide, so the test that silences it has to restore them
 * before another test listens for the warning.
 */
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include "gql/schema.h"
#include "tests/support/qt_messages.h"

namespace vorlane::gql {
namespace {

Value readEnum(const EnumDesc& e, const Json& j) {
  TypeDesc t{Kind::Enum, false, &e, nullptr};
  return serializers().readValue(t, j);
}

std::vector<const EnumDesc*> allEnumerations() {
  std::vector<const EnumDesc*> out;
  for (int a = 0; a < kAreaTableCount; ++a)
    for (int i = 0; i < kAreaTables[a]->enumCount; ++i) out.push_back(kAreaTables[a]->enums[i]);
  return out;
}

TEST(Enumerations, EveryWireTextRoundTripsAndOthersFail) {
  QLoggingCategory::setFilterRules("vorlane.gql.warning=false");
  auto enums = allEnumerations();
  int values = 0;
  for (const EnumDesc* e : enums) {
    const Serializer* s = serializers().forWireName(e->name);
    ASSERT_NE(s, nullptr) << e->name;
    EXPECT_EQ(s->enumeration, e);
    TypeDesc t{Kind::Enum, false, e, nullptr};
    for (int i = 0; i < e->count; ++i, ++values) {
      Value v = readEnum(*e, e->values[i]);
      EXPECT_EQ(std::get<EnumVal>(v.v).index, i) << e->name << " " << e->values[i];
      EXPECT_EQ(serializers().writeValue(t, v), Json(e->values[i]));
    }
    std::string first = e->values[0];
    std::string capital = first;
    // Flips the case of the first letter, so "public" gives "Public" and "None" gives "none":
    // matching is case-sensitive.
    capital[0] = char(std::islower(capital[0]) ? std::toupper(capital[0]) : std::tolower(capital[0]));
    for (const std::string& bad : {std::string(), " " + first, first + " ", capital, std::string("Unknown")}) {
      try {
        readEnum(*e, bad);
        ADD_FAILURE() << e->name << " accepted \"" << bad << "\"";
      } catch (const DeserializationError& err) {
        // The value read wraps the argument error, whose text is the text itself.
        EXPECT_EQ(err.what(), "Deserializing to '" + std::string(e->name) + "' failed due to: " + bad);
      }
    }
    EXPECT_THROW(readEnum(*e, 3), DeserializationError) << e->name;
    // A valid text inside an array is refused as well; the value has to be a plain string.
    EXPECT_THROW(readEnum(*e, Json::array({first})), DeserializationError) << e->name;
  }
  // These totals follow the schema: adding an enumeration or a value means raising them, and the
  // 65 also stands in every_record_test.cpp.
  EXPECT_EQ(enums.size(), 65u);
  EXPECT_EQ(values, 276);
  QLoggingCategory::setFilterRules("");
}

TEST(Enumerations, AnUnknownTextIsLoggedWhenTheReadFails) {
  // Has to exist before the read, since it collects the messages logged from then on.
  const test::QtMessages logged("vorlane.gql");
  EXPECT_THROW(GUploadSlotIn::fromJson(Json{{"checksum", "c"}, {"file_class", "Asset_glb"}}), DeserializationError);
  EXPECT_EQ(logged.all(), QStringList{"Unknown value \"Asset_glb\" for enumeration GFileClass"});
}

TEST(Enumerations, ConstantsCarryTheirWireText) {
  EXPECT_EQ(GFileClass::valueOf("asset_glb"), GFileClass::asset_glb);
  // public is a C++ keyword, so the constant has a trailing underscore that the wire text lacks.
  EXPECT_STREQ(GFeedScope::public_.name(), "public");
  EXPECT_STREQ(GHumanOcclusionTypeKey::None_.name(), "None");
  EXPECT_STREQ(GTakeRenderResolutionKey::RenderResolution2k.name(), "RenderResolution2k");
  EXPECT_EQ(GTakeRenderResolutionKey::valueOf("RenderResolution4k").index(), 2);
  EXPECT_THROW(GRenderStatusType::valueOf("DefaultTakeStatus"), ArgumentError);
  EXPECT_THROW(GTakeStatusType::valueOf("DefaultRenderStatus"), ArgumentError);
  EXPECT_THROW(GTokenType::valueOf("LikeReactionType"), ArgumentError);
  EXPECT_EQ(&GFileClass::serializer(), &GFileClass::serializer());
  EXPECT_EQ(GFileClass::values().size(), 22u);
}

TEST(Enumerations, TwinsWithTheSameTextsAreDistinct) {
  Value in = readEnum(GComposableStatusIn::descriptor(), "DraftComposableStatus");
  Value type = readEnum(GComposableStatusType::descriptor(), "DraftComposableStatus");
  // The enumeration itself takes part in equality and hash, so a shared text does not make two
  // values equal.
  EXPECT_FALSE(valuesEqual(in, type));
  EXPECT_NE(valueHash(in), valueHash(type));
}

TEST(Enumerations, NoneIsWrittenAsAText) {
  auto take = GStillARTakeInput::create([](GStillARTakeInputBuilder& b) {
    b.set_frame_data_upload_slot_uid("f").set_still_ar_backplate_upload_slot_uid("p");
    b.frame_settings()
        .set_orientation(GTakeOrientation::portrait)
        .set_orientation_capture_direction(GTakeOrientationCaptureDirection::up)
        .set_animation_time_offset(0.0)
        .set_frame_rate(30);
    b.frame_settings().aspect_ratio().set_x(9).set_y(16);
    b.frame_settings().backplate_resolution().set_x(1080).set_y(1920);
    b.set_human_occlusion(GHumanOcclusionTypeKey::None_);
  });
  Json j = take->toJson();
  EXPECT_EQ(j["human_occlusion"], "None");
  // Fails if "None" were read back as an unset field, since the chosen constant would be lost.
  EXPECT_EQ(*GStillARTakeInput::fromJson(j), *take);
}

}  // namespace
}  // namespace vorlane::gql
