/*
 * Checks three small values and their JSON forms: a three-part version number, a platform kind and
 * a pair of integers. They treat bad input differently: SemVer and Vector2Int throw, while
 * PlatformType turns a text it does not know into unknown. Version order is checked apart from
 * parsing, since it must follow the numbers and not the characters.
 */
#include <gtest/gtest.h>

#include "app/data_models/common/platform_type.h"
#include "app/data_models/common/sem_ver.h"
#include "app/data_models/common/vector2_int.h"

using namespace vorlane;

namespace {

// Returns the failure's text so that tests can compare it. Success gives a marker text, and
// exceptions other than FormatError pass through.
std::string formatError(std::string_view text) {
  try {
    SemVer::parse(text);
  } catch (const FormatError& e) {
    return e.what();
  }
  return "no failure";
}

}  // namespace

TEST(SemVer, ParsesThreeIntegerParts) {
  const SemVer v = SemVer::parse("4.2.0");
  EXPECT_EQ(v, (SemVer{4, 2, 0}));
  EXPECT_EQ(v.toString(), "4.2.0");
  EXPECT_EQ(SemVer::fromJson(v.toJson()), v);
  EXPECT_EQ(formatError("4.2"), "Invalid version string: 4.2");
  EXPECT_EQ(formatError("4.2.0.1"), "Invalid version string: 4.2.0.1");
  EXPECT_EQ(formatError(""), "Invalid version string: ");
  // These have three parts, but some part is not a plain integer: it has a suffix, is empty, has
  // letters or a space, or exceeds 64 bits.
  for (const char* bad : {"4.2.0-beta", "4..0", "a.b.c", "4.2. 1", "99999999999999999999.0.0"}) {
    EXPECT_NE(formatError(bad), "no failure") << bad;
    // Searching with rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(formatError(bad).rfind("Invalid radix-10 number", 0), 0u) << bad;
  }
  EXPECT_THROW(SemVer::fromJson(Json(4)), JsonReadError);
}

TEST(SemVer, OrdersByNumbers) {
  const auto v = [](const char* t) { return SemVer::parse(t); };
  // As text, 3.10.0 would sort before 3.9.5, because 1 comes before 9.
  EXPECT_GT(v("3.10.0"), v("3.9.5"));
  EXPECT_GT(v("4.0.0"), v("3.99.99"));
  EXPECT_GE(v("3.6.2"), v("3.6.2"));
  EXPECT_FALSE(v("3.6.2") < v("3.6.2"));
  EXPECT_FALSE(v("3.6.2") > v("3.6.2"));
  EXPECT_EQ(v("3.6.2").compareTo(v("3.6.2")), 0);
  EXPECT_LT(v("3.6.2").compareTo(v("3.6.10")), 0);
  EXPECT_GT(v("3.7.0").compareTo(v("3.6.10")), 0);
  EXPECT_EQ(std::hash<SemVer>()(v("1.2.3")), std::hash<SemVer>()(v("1.2.3")));
}

TEST(PlatformType, JsonTextsAndUnknownFallback) {
  struct Case {
    PlatformType type;
    const char* json;
    const char* text;
  };
  const Case cases[] = {
      {PlatformType::mobileApp(), "MobileAppPlatformType", "PlatformType.mobileApp()"},
      {PlatformType::desktopApp(), "DesktopAppPlatformType", "PlatformType.desktopApp()"},
      {PlatformType::backend(), "BackendPlatformType", "PlatformType.backend()"},
      {PlatformType::blender(), "BlenderPlatformType", "PlatformType.blender()"},
      {PlatformType::unknown(), "UnknownPlatformType", "PlatformType.unknown()"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type.toJson(), c.json);
    EXPECT_EQ(PlatformType::fromJson(c.json), c.type);
    EXPECT_EQ(c.type.toString(), c.text);
  }
  for (const char* other : {"blenderPlatformType", "BLENDERPLATFORMTYPE", "", "WebPlatformType"}) {
    // Matching is exact in case, and the text that was read is not kept, so writing gives
    // UnknownPlatformType.
    EXPECT_EQ(PlatformType::fromJson(other), PlatformType::unknown()) << other;
    EXPECT_EQ(PlatformType::fromJson(other).toJson(), "UnknownPlatformType");
  }
  EXPECT_EQ(std::hash<PlatformType>()(PlatformType::fromJson("BlenderPlatformType")),
            std::hash<PlatformType>()(PlatformType::blender()));
  EXPECT_NE(PlatformType::blender().hash(), PlatformType::backend().hash());
}

TEST(Vector2Int, JsonFormTruncatesReals) {
  const Vector2Int v = Vector2Int::fromJson(Json::parse(R"({"x":1920.0,"y":1080})"));
  EXPECT_EQ(v, (Vector2Int{1920, 1080}));
  EXPECT_EQ(v.toJson().dump(), R"({"x":1920,"y":1080})");
  EXPECT_EQ(v.toString(), "Vector2Int(x: 1920, y: 1080)");
  // Both reals are cut toward zero, so -3.9 becomes -3.
  EXPECT_EQ(Vector2Int::fromJson(Json::parse(R"({"y":-3.9,"x":3.9})")), (Vector2Int{3, -3}));
  for (const char* bad : {R"({"x":1})", R"({"x":"1","y":2})", R"({"x":null,"y":2})", R"({"x":1e300,"y":2})", "[]"}) {
    EXPECT_THROW(Vector2Int::fromJson(Json::parse(bad)), JsonReadError) << bad;
  }
}
