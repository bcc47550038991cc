#pragma once

// How a record's written JSON may differ from what the service sent: keys the writer adds hold
// null; an unknown variant is written as its discriminator alone; a time may come back in
// another form of the same instant; a platform it does not know comes back as
// "UnknownPlatformType". Anything else, key order aside, is a difference.

#include <string>
#include <vector>

#include "app/utils/instant.h"
#include "app/utils/json.h"

namespace vorlane::fakes {

namespace served_json_detail {

inline bool sameInstant(const Json& served, const Json& written) {
  if (!served.is_string() || !written.is_string()) return false;
  const auto a = Instant::tryParseIso(served.get<std::string>());
  const auto b = Instant::tryParseIso(written.get<std::string>());
  return a && b && *a == *b;
}

inline void collect(const Json& served, const Json& written, const std::string& at, std::vector<std::string>& out) {
  const std::string where = at.empty() ? "(top)" : at;
  if (served.is_object() && written.is_object()) {
    // An unknown variant keeps only the text it was chosen by.
    if (written.size() == 1 && served.size() > 1) {
      const auto& [key, value] = *written.items().begin();
      if (served.contains(key) && served[key] == value) return;
    }
    for (const auto& [key, value] : written.items()) {
      const std::string path = at.empty() ? key : at + "." + key;
      if (!served.contains(key)) {
        if (!value.is_null()) out.push_back(path + ": added " + value.dump());
        continue;
      }
      collect(served[key], value, path, out);
    }
    for (const auto& [key, value] : served.items()) {
      if (!written.contains(key)) out.push_back((at.empty() ? key : at + "." + key) + ": dropped " + value.dump());
    }
    return;
  }
  if (served.is_array() && written.is_array()) {
    if (served.size() != written.size()) {
      out.push_back(where + ": " + std::to_string(served.size()) + " elements served, " +
                    std::to_string(written.size()) + " written");
      return;
    }
    for (std::size_t i = 0; i < served.size(); ++i)
      collect(served[i], written[i], at + "[" + std::to_string(i) + "]", out);
    return;
  }
  // Numbers compare by value: 512 served may be written 512.0.
  if (served == written || sameInstant(served, written)) return;
  if (written == Json("UnknownPlatformType") && served.is_string()) return;
  out.push_back(where + ": served " + served.dump() + ", written " + written.dump());
}

}  // namespace served_json_detail

// The differences between `served` and `written` beyond the allowed ones, one line each,
// "<key path>: <what>"; empty when none.
inline std::vector<std::string> servedJsonDifferences(const Json& served, const Json& written) {
  std::vector<std::string> out;
  served_json_detail::collect(served, written, "", out);
  return out;
}

}  // namespace vorlane::fakes
