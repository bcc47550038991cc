#pragma once

// A three-number version (Blender, add-ons, builder versions), ordered by its numbers.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/utils/instant.h"
#include "app/utils/json.h"

namespace vorlane {

struct SemVer {
  std::int64_t major = 0;
  std::int64_t minor = 0;
  std::int64_t patch = 0;

  // "4.2.0". Anything but three integer parts raises FormatError.
  static SemVer parse(std::string_view text);

  int compareTo(const SemVer& other) const;
  auto operator<=>(const SemVer&) const = default;
  std::uint32_t hash() const;

  // "4.2.0"; also the JSON form.
  std::string toString() const;
  Json toJson() const { return toString(); }
  // Reads the JSON text form; a non-text value raises JsonReadError.
  static SemVer fromJson(const Json& value);
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::SemVer> {
  std::size_t operator()(const vorlane::SemVer& v) const noexcept { return v.hash(); }
};
