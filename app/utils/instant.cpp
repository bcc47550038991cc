/*
 * Converts between a count of microseconds since 1970 in UTC and civil dates, ISO text, display
 * text and QDateTime. Parsing checks the fields, turns the date into a day number, adds the time
 * of day and takes the offset off. Printing goes the other way: it splits the count into a day and
 * a time of day, then turns the day number back into a date.
 */
#include "app/utils/instant.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdio>

namespace vorlane {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years start in March here, so January and February count with the year before; the leap day
  // then falls at the end and shifts no later month.
  y -= m <= 2;
  // Rounds down for negative years as well: -1 gives era -1, where plain division would give 0 and
  // leave yoe negative.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The month term is the number of days before a month counted from March as 0: April is 1 and
  // gives (153 + 2) / 5 = 31, the length of March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month, day;
};

constexpr Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing, so that a leap day stays in its own year: doe 1460
  // gives (1460 - 1) / 365 = 3, not 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month term above: doy 30 gives 152 / 153 = 0, still March, and doy 31 gives 157 /
  // 153 = 1, April.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(std::int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

struct Cursor {
  std::string_view text;
  std::size_t pos = 0;

  bool atEnd() const { return pos >= text.size(); }
  char peek() const { return atEnd() ? '\0' : text[pos]; }
  // Needs exactly count digits. On failure pos may already have moved, so the caller has to give
  // up the whole parse.
  bool digits(int count, int& out) {
    out = 0;
    for (int i = 0; i < count; ++i) {
      if (atEnd() || text[pos] < '0' || text[pos] > '9') return false;
      out = out * 10 + (text[pos++] - '0');
    }
    return true;
  }
  bool expect(char c) {
    if (peek() != c) return false;
    ++pos;
    return true;
  }
};

void splitMicros(std::int64_t micros, std::int64_t& days, std::int64_t& microOfDay) {
  days = micros / kMicrosPerDay;
  microOfDay = micros % kMicrosPerDay;
  // Division truncates towards zero, so a negative remainder is moved into the day before: -1
  // becomes day -1 with microOfDay 86,399,999,999.
  if (microOfDay < 0) {
    microOfDay += kMicrosPerDay;
    --days;
  }
}

}  // namespace

// Checks no ranges: the time parts are simply added up, so hour 24 lands on the next day.
// tryParseIso checks its fields before calling this.
Instant Instant::fromCivil(int year, int month, int day, int hour, int minute, int second, int micro) {
  const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return Instant(days * kMicrosPerDay + (hour * 3600LL + minute * 60LL + second) * kMicrosPerSecond + micro);
}

Instant Instant::fromQDateTime(const QDateTime& dt) { return fromMillis(dt.toMSecsSinceEpoch()); }

std::optional<Instant> Instant::tryParseIso(std::string_view text) {
  Cursor c{text};
  int year, month, day, hour, minute, second;
  if (!c.digits(4, year) || !c.expect('-') || !c.digits(2, month) || !c.expect('-') || !c.digits(2, day)) {
    return std::nullopt;
  }
  if (!(c.expect('T') || c.expect('t') || c.expect(' '))) return std::nullopt;
  if (!c.digits(2, hour) || !c.expect(':') || !c.digits(2, minute) || !c.expect(':') || !c.digits(2, second)) {
    return std::nullopt;
  }
  // The month must be tested before the day, because daysInMonth() indexes its table with it.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  int micro = 0;
  if (c.expect('.') || c.expect(',')) {
    int count = 0;
    while (!c.atEnd() && c.peek() >= '0' && c.peek() <= '9') {
      // Digits past the sixth are counted but dropped; shorter fractions are scaled up below, so
      // ".5" ends as 500000.
      if (count < 6) micro = micro * 10 + (c.peek() - '0');
      ++count;
      ++c.pos;
    }
    if (count == 0 || count > 9) return std::nullopt;
    for (int i = count; i < 6; ++i) micro *= 10;
  }
  std::int64_t offsetSeconds = 0;
  if (c.expect('Z') || c.expect('z')) {
  } else if (c.peek() == '+' || c.peek() == '-') {
    const int sign = c.peek() == '-' ? -1 : 1;
    ++c.pos;
    int oh, om = 0;
    if (!c.digits(2, oh)) return std::nullopt;
    // Minutes may follow with or without a colon, or be left out: "+02:00", "+0200" and "+02" read
    // alike.
    if (c.expect(':')) {
      if (!c.digits(2, om)) return std::nullopt;
    } else if (!c.atEnd()) {
      if (!c.digits(2, om)) return std::nullopt;
    }
    if (oh > 23 || om > 59) return std::nullopt;
    offsetSeconds = sign * (oh * 3600LL + om * 60LL);
  }
  if (!c.atEnd()) return std::nullopt;
  // The text's clock runs ahead of UTC by the offset, so it is subtracted: 12:00+02:00 is 10:00
  // UTC.
  return fromCivil(year, month, day, hour, minute, second, micro) - Duration(offsetSeconds * kMicrosPerSecond);
}

Instant Instant::parseIso(std::string_view text) {
  if (auto i = tryParseIso(text)) return *i;
  throw FormatError("Invalid date format " + std::string(text));
}

std::string Instant::toIso() const {
  std::int64_t days, microOfDay;
  splitMicros(micros_, days, microOfDay);
  const Civil civil = civilFromDays(days);
  const std::int64_t secs = microOfDay / kMicrosPerSecond;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ", static_cast<long long>(civil.year),
                civil.month, civil.day, static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60), static_cast<long long>(microOfDay % kMicrosPerSecond));
  return buf;
}

std::string Instant::toText() const {
  std::int64_t days, microOfDay;
  splitMicros(micros_, days, microOfDay);
  const Civil civil = civilFromDays(days);
  const std::int64_t secs = microOfDay / kMicrosPerSecond;
  const std::int64_t fraction = microOfDay % kMicrosPerSecond;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld.%03lld", static_cast<long long>(civil.year),
                civil.month, civil.day, static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60), static_cast<long long>(fraction / 1000));
  std::string out = buf;
  if (fraction % 1000 != 0) {
    std::snprintf(buf, sizeof buf, "%03lld", static_cast<long long>(fraction % 1000));
    out += buf;
  }
  return out + "Z";
}

std::string Instant::toLocalText() const {
  // The offset is looked up for this very moment, so summer time counts; the shifted moment is
  // then printed as if it were UTC.
  const int offsetSeconds = QDateTime::fromMSecsSinceEpoch(millis(), Qt::LocalTime).offsetFromUtc();
  std::string text = (*this + Duration(offsetSeconds * kMicrosPerSecond)).toText();
  text.pop_back();  // the "Z" of a UTC moment
  return text;
}

QDateTime Instant::toQDateTime() const { return QDateTime::fromMSecsSinceEpoch(millis(), QTimeZone::utc()); }

std::string durationText(Duration d) {
  std::int64_t us = d.count();
  std::string sign;
  if (us < 0) {
    sign = "-";
    // Works on the magnitude so that the sign appears once, in front: -1.5 seconds gives
    // "-0:00:01.500000". Hours are not wrapped into days.
    us = -us;
  }
  const std::int64_t secs = us / kMicrosPerSecond;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%06lld", static_cast<long long>(secs / 3600),
                static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60),
                static_cast<long long>(us % kMicrosPerSecond));
  return sign + buf;
}

}  // namespace vorlane
