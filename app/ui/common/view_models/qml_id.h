#pragma once

// Record ids cross into QML as a number: `double` on the C++ side, `real` in QML. A double holds
// every integer up to 2^53 exactly, which covers every id the service hands out; a QML `int`
// property would cut it to 32 bits. Convert only here.

#include <cmath>
#include <cstdint>
#include <optional>

namespace vorlane::qml_id {

// Largest magnitude a double carries without losing an integer.
inline constexpr std::int64_t kMaxExact = std::int64_t{1} << 53;

inline double toQml(std::int64_t id) { return static_cast<double>(id); }

// Refuses what no record id can be: a fraction, NaN, infinity or a value past 2^53.
inline std::optional<std::int64_t> fromQml(double value) {
  if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
  if (std::fabs(value) > static_cast<double>(kMaxExact)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

// For setters: a refused value means no record.
inline std::int64_t fromQmlOrNone(double value) { return fromQml(value).value_or(0); }

}  // namespace vorlane::qml_id
