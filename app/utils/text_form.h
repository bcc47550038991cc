#pragma once

// Text forms of the application's records (lib/text), with the application's own value types:
// instants, durations and JSON values.

#include <string>

#include "app/utils/instant.h"
#include "app/utils/json.h"
#include "lib/text/text_form.h"

namespace vorlane::text {

template <>
struct Printer<Instant> {
  static std::string print(const Instant& v) { return v.toText(); }
};
template <>
struct Printer<Duration> {
  static std::string print(Duration v) { return durationText(v); }
};
template <>
struct Printer<Json> {
  static std::string print(const Json& v) { return v.dump(); }
};

}  // namespace vorlane::text
