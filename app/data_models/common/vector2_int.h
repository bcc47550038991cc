#pragma once

// A pair of integers: a backplate resolution, an aspect ratio.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "app/utils/json.h"
#include "lib/text/value_hash.h"

namespace vorlane {

struct Vector2Int {
  std::int64_t x = 0;
  std::int64_t y = 0;

  bool operator==(const Vector2Int&) const = default;
  // "Vector2Int(x: 1920, y: 1080)"
  std::string toString() const;
  // For the records that hold one.
  std::uint32_t hash() const { return hashFinish(hashCombine(intHash(x), intHash(y))); }

  // {"x": 1920, "y": 1080}
  Json toJson() const;
  // Both keys must hold numbers; fractions are dropped (3.9 gives 3, -3.9 gives -3).
  static Vector2Int fromJson(const Json& json);
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::Vector2Int> {
  std::size_t operator()(const vorlane::Vector2Int& v) const noexcept {
    const std::hash<std::int64_t> h;
    return h(v.x) * 31 + h(v.y);
  }
};
