/*
 * Pins how ISO 8601 text is read into an Instant and written back, and how an instant is worded
 * relative to another. The tests share no state and work mostly from tables of input and expected
 * result. The current time and the zone are passed in, so the expected texts don't depend on the
 * machine's clock or local zone.
 */
#include <gtest/gtest.h>

#include "app/utils/date_time_helpers.h"
#include "app/utils/time_helpers.h"

using namespace vorlane;
using namespace std::chrono_literals;

TEST(DateTimeHelpers, ParsesToMillisecondsAndHonoursOffsets) {
  struct Case {
    const char* text;
    Instant expected;
  };
  const Instant base = Instant::fromCivil(2024, 5, 1, 10, 20, 30);
  // Text without a zone is read as UTC, and an offset is subtracted: 12:20:30+02:00 is 10:20:30
  // UTC. Digits past the millisecond are cut, not rounded, so .9999 just before 1970 gives -1 ms,
  // where rounding would give 0.
  const Case cases[] = {
      {"2024-05-01T10:20:30+00:00", base},
      {"2024-05-01T10:20:30Z", base},
      {"2024-05-01T10:20:30", base},
      {"2024-05-01T10:20:30.123456+00:00", base + 123ms},
      {"2024-05-01T10:20:30.5Z", base + 500ms},
      {"2024-05-01T10:20:30.12Z", base + 120ms},
      {"2024-05-01T10:20:30.999999999999Z", base + 999ms},
      {"2024-05-01T12:20:30+02:00", base},
      {"2024-05-01T12:20:30.250+02:00", base + 250ms},
      {"2024-05-01T05:20:30.250-05:00", base + 250ms},
      {"1969-12-31T23:59:59.9999Z", Instant::fromMillis(-1)},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimeHelpers::parse(c.text), c.expected) << c.text;
  // A time is required, a point needs a digit after it, and an offset of one digit is refused.
  for (const char* bad : {"", "2024-05-01", "2024-05-01T10:20:30.Z", "2024-05-01T10:20:30.1x", "yesterday",
                          "2024-13-01T10:20:30Z", "2024-05-01T10:20:30+0"}) {
    EXPECT_THROW(DateTimeHelpers::parse(bad), FormatError) << bad;
  }
  EXPECT_FALSE(DateTimeHelpers::parseNullable(std::nullopt));
  EXPECT_EQ(DateTimeHelpers::parseNullable("2024-05-01T10:20:30Z"), base);
}

TEST(DateTimeHelpers, LongFractionIsCutWithWhatFollowsIt) {
  struct Case {
    const char* text;
    Instant expected;
  };
  const Instant base = Instant::fromCivil(2024, 5, 1, 10, 20, 30);
  // From the fourth fraction digit on, a tail that is not a valid zone is dropped with the extra
  // digits. So +02:00:00 shifts nothing here, and the +0 refused after whole seconds passes.
  const Case cases[] = {
      {"2024-05-01T10:20:30.1234xyz", base + 123ms},
      {"2024-05-01T10:20:30.123456 UTC", base + 123ms},
      {"2024-05-01T10:20:30.9999999999999Zjunk", base + 999ms},
      {"2024-05-01T10:20:30.12345+0", base + 123ms},
      {"2024-05-01T10:20:30.123456+02:00:00", base + 123ms},
      // A zone after a long fraction is still honoured.
      {"2024-05-01T12:20:30.123456+02:00", base + 123ms},
      {"2024-05-01T10:20:30.123456z", base + 123ms},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimeHelpers::parse(c.text), c.expected) << c.text;
  // Up to three digits nothing is cut, so what follows must be a zone.
  for (const char* bad : {"2024-05-01T10:20:30.1x", "2024-05-01T10:20:30.123x", "2024-05-01T10:20:30.12 UTC",
                          "2024-05-01T10:20:30.x1234", "2024-05-01T10:20:30xyz"}) {
    EXPECT_THROW(DateTimeHelpers::parse(bad), FormatError) << bad;
  }
}

TEST(TimeHelpers, RelativeWithinADayThenADate) {
  const Instant now = Instant::fromCivil(2024, 3, 6, 16, 7, 0);
  const QTimeZone utc = QTimeZone::utc();
  struct Case {
    Duration offset;  // time - now
    const char* expected;
  };
  // Units round to the nearest: 90 s reads as 2 minutes, 23 h 40 min as 24 hours. Exactly 24 h is
  // still relative; one second more switches to a date.
  const Case cases[] = {
      {-30s, "a moment ago"},         {0s, "a moment ago"},
      {-60s, "a minute ago"},         {2min, "2 minutes from now"},
      {-90s, "2 minutes ago"},        {-44min, "44 minutes ago"},
      {-60min, "about an hour ago"},  {-5h, "5 hours ago"},
      {-23h - 40min, "24 hours ago"}, {-24h, "a day ago"},
      {24h, "a day from now"},        {-25h, "Mar 5, 3:07 PM"},
      {-24h - 1s, "Mar 5, 4:06 PM"},  {-16h * 24 - 7min, "Feb 19, 4:00 PM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeHelpers::getDateTextFromDatetimeWithThreshold(now + c.offset, now, utc).toStdString(), c.expected);
  }
  // 48 h back is Mar 4, 16:07 UTC; Tokyo is nine hours ahead, so the date moves on to Mar 5.
  EXPECT_EQ(TimeHelpers::getDateTextFromDatetimeWithThreshold(now - 48h, now, QTimeZone("Asia/Tokyo")).toStdString(),
            "Mar 5, 1:07 AM");
}

TEST(DateTimeHelpers, WritesMillisecondsAndReadsThemBack) {
  struct Case {
    vorlane::Instant instant;
    const char* text;
  };
  const Case cases[] = {
      {vorlane::Instant::fromCivil(2024, 5, 1, 10, 20, 30, 123456), "2024-05-01T10:20:30.123Z"},
      {vorlane::Instant::fromCivil(2024, 5, 1), "2024-05-01T00:00:00.000Z"},
      // Before 1970 the cut still goes to the earlier millisecond.
      {vorlane::Instant::fromMicros(-1), "1969-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vorlane::DateTimeHelpers::toIsoMillis(c.instant), c.text);
    // The text has lost the microseconds, so compare with the instant cut to milliseconds: 123456
    // µs comes back as 123 ms.
    EXPECT_EQ(vorlane::DateTimeHelpers::parse(c.text), vorlane::Instant::fromMillis(c.instant.millis()));
  }
}
