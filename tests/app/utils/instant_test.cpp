#include <gtest/gtest.h>

#include <QDateTime>

#include "app/utils/instant.h"

using vorlane::Duration;
using vorlane::Instant;

TEST(Instant, ReadsIsoTextsWithOffsetsAndFractions) {
  const Instant base = Instant::fromCivil(2024, 5, 1, 10, 20, 30);
  struct Case {
    const char* text;
    Instant expected;
  };
  const Case cases[] = {
      {"2024-05-01T10:20:30Z", base},
      {"2024-05-01T10:20:30+00:00", base},
      {"2024-05-01T10:20:30", base},
      {"2024-05-01 10:20:30Z", base},
      {"2024-05-01T10:20:30.5Z", base + Duration(500'000)},
      {"2024-05-01T10:20:30.123456+00:00", base + Duration(123'456)},
      {"2024-05-01T10:20:30.123456789Z", base + Duration(123'456)},
      {"2024-05-01T12:20:30+02:00", base},
      {"2024-05-01T05:50:30.250-04:30", base + Duration(250'000)},
      {"2024-05-01T12:20:30+0200", base},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Instant::parseIso(c.text), c.expected) << c.text;
  }
}

TEST(Instant, RejectsMalformedTexts) {
  for (const char* bad : {"", "2024-05-01", "2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z", "2024-05-01T24:00:00Z",
                          "2024-05-01T10:20:30.Z", "2024-05-01T10:20:30Zjunk", "2024-05-01T10:20:30+2",
                          "2024-05-01T10:20:30.1234567890Z", "24-05-01T10:20:30Z"}) {
    EXPECT_THROW(Instant::parseIso(bad), vorlane::FormatError) << bad;
    EXPECT_FALSE(Instant::tryParseIso(bad).has_value()) << bad;
  }
}

TEST(Instant, WritesIsoAndTextForms) {
  const Instant i = Instant::fromCivil(2024, 5, 1, 10, 20, 30, 123'456);
  EXPECT_EQ(i.toIso(), "2024-05-01T10:20:30.123456Z");
  EXPECT_EQ(Instant::parseIso(i.toIso()), i);
  EXPECT_EQ(i.toText(), "2024-05-01 10:20:30.123456Z");
  EXPECT_EQ(Instant::fromCivil(2024, 5, 1, 10, 20, 30, 123'000).toText(), "2024-05-01 10:20:30.123Z");
  // Before the epoch the fraction still counts forwards within its second.
  const Instant before = Instant::fromCivil(1969, 12, 31, 23, 59, 59, 500'000);
  EXPECT_EQ(before.micros(), -500'000);
  EXPECT_EQ(before.toIso(), "1969-12-31T23:59:59.500000Z");
  EXPECT_EQ(before.millis(), -500);
}

TEST(Instant, ConvertsToAndFromQDateTimeAtMilliseconds) {
  const Instant i = Instant::fromCivil(2030, 1, 2, 3, 4, 5, 678'000);
  EXPECT_EQ(Instant::fromQDateTime(i.toQDateTime()), i);
}

TEST(Instant, DurationTextForm) {
  EXPECT_EQ(vorlane::durationText(std::chrono::seconds(5)), "0:00:05.000000");
  EXPECT_EQ(vorlane::durationText(std::chrono::seconds(900)), "0:15:00.000000");
  EXPECT_EQ(vorlane::durationText(std::chrono::hours(26) + Duration(7)), "26:00:00.000007");
}
