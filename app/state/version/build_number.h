#pragma once

// A build number as the package and the update feed write it ("140").

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vorlane {

// Raises std::invalid_argument for any text but a decimal integer.
inline std::int64_t parseBuildNumber(const std::string& text) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument("build number is not an integer: " + text);
  }
  return v;
}

}  // namespace vorlane
