#include "app/utils/date_time_helpers.h"

#include <string>

namespace vorlane::DateTimeHelpers {

Instant parse(std::string_view text) {
  constexpr std::size_t kSecondsEnd = 19;  // "YYYY-MM-DDTHH:MM:SS"
  if (text.size() > kSecondsEnd && text[kSecondsEnd] == '.') {
    std::size_t end = kSecondsEnd + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    const std::size_t digits = end - kSecondsEnd - 1;
    std::string millis(text.substr(kSecondsEnd + 1, std::min<std::size_t>(digits, 3)));
    if (millis.empty()) throw FormatError("Invalid date format " + std::string(text));
    millis.resize(3, '0');
    std::string normalized(text.substr(0, kSecondsEnd));
    normalized += '.';
    normalized += millis;
    // A zone after the fraction is honoured; a fraction longer than milliseconds is otherwise cut
    // together with whatever follows it.
    if (const auto parsed = Instant::tryParseIso(normalized + std::string(text.substr(end)))) return *parsed;
    if (digits > 3) {
      if (const auto parsed = Instant::tryParseIso(normalized)) return *parsed;
    }
    throw FormatError("Invalid date format " + std::string(text));
  }
  return Instant::parseIso(text);
}

std::optional<Instant> parseNullable(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return parse(*text);
}

std::string toIsoMillis(Instant instant) {
  // Floor to the millisecond so that times before 1970 cut the same way as later ones.
  const Instant millis = Instant::fromMillis(instant.millis());
  std::string text = millis.toIso();  // "...SS.ffffffZ"
  text.erase(text.size() - 4, 3);
  return text;
}

}  // namespace vorlane::DateTimeHelpers
