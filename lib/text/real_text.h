#pragma once

// The text form of a real number shared by every record text form, the YAML writer and the query
// cache estimate: the shortest digits that read back to the same value, laid out in decimals with
// at least one digit after the point (5.0, 0.000001, 10000000000000000.0), and in exponent form
// only from 1e21 up and below 1e-6 (1e+21, 1.5e-7).

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace vorlane {

inline std::string realText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // The shortest round-trip digits, as d.ddde±XX; the layout below is ours.
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  if (ec != std::errc()) return "NaN";  // cannot happen with this buffer
  const std::string sci(buf, end);
  const std::size_t e = sci.find('e');
  std::size_t at = 0;
  std::string sign;
  if (sci[0] == '-') {
    sign = "-";
    at = 1;
  }
  std::string digits;
  for (std::size_t i = at; i < e; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  const int exponent = std::stoi(sci.substr(e + 1));
  const double magnitude = std::fabs(v);
  if (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6)) {
    std::string out = sign + digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    return out + std::to_string(exponent < 0 ? -exponent : exponent);
  }
  std::string whole, fraction;
  if (exponent >= 0) {
    const auto wholeDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() > wholeDigits) {
      whole = digits.substr(0, wholeDigits);
      fraction = digits.substr(wholeDigits);
    } else {
      whole = digits + std::string(wholeDigits - digits.size(), '0');
    }
  } else {
    whole = "0";
    fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  if (fraction.empty()) fraction = "0";
  return sign + whole + "." + fraction;
}

}  // namespace vorlane
