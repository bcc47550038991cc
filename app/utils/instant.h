#pragma once

// A moment in UTC with microsecond precision. QDateTime stops at milliseconds, while the service
// compares and prints microseconds.

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class QDateTime;

namespace vorlane {

using Duration = std::chrono::microseconds;

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Instant {
 public:
  constexpr Instant() = default;
  static constexpr Instant fromMicros(std::int64_t micros) { return Instant(micros); }
  static constexpr Instant fromMillis(std::int64_t millis) { return Instant(millis * 1000); }
  static Instant fromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0);
  static Instant fromQDateTime(const QDateTime& dt);

  // Reads an ISO 8601 timestamp: date, "T" (or a space), time with an optional fraction of up to
  // nine digits (kept to microseconds), and "Z", an offset "+HH:MM"/"-HH:MM"/"+HHMM", or nothing
  // (read as UTC). Offsets are honoured. Anything else raises FormatError.
  static Instant parseIso(std::string_view text);
  static std::optional<Instant> tryParseIso(std::string_view text);

  constexpr std::int64_t micros() const { return micros_; }
  constexpr std::int64_t millis() const { return micros_ >= 0 ? micros_ / 1000 : -((-micros_ + 999) / 1000); }

  // "2024-05-01T10:20:30.123456Z": the form the service reads and writes.
  std::string toIso() const;
  // "2024-05-01 10:20:30.123Z", with three more digits when the microseconds are not zero: the
  // text form used inside records' text forms.
  std::string toText() const;
  // The same in the local time of the process's time zone, without the "Z":
  // "2024-05-01 12:20:30.123" in Berlin for the moment above.
  std::string toLocalText() const;
  QDateTime toQDateTime() const;  // UTC, milliseconds

  constexpr Instant operator+(Duration d) const { return Instant(micros_ + d.count()); }
  constexpr Instant operator-(Duration d) const { return Instant(micros_ - d.count()); }
  constexpr Duration operator-(Instant other) const { return Duration(micros_ - other.micros_); }
  constexpr auto operator<=>(const Instant&) const = default;

 private:
  constexpr explicit Instant(std::int64_t micros) : micros_(micros) {}
  std::int64_t micros_ = 0;
};

// Duration text form "H:MM:SS.ffffff", as in "0:00:05.000000".
std::string durationText(Duration d);

}  // namespace vorlane

template <>
struct std::hash<vorlane::Instant> {
  std::size_t operator()(const vorlane::Instant& i) const noexcept { return std::hash<std::int64_t>()(i.micros()); }
};
