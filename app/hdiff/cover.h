#pragma once

#include <cstdint>

namespace vorlane::hdiff {

// NEW[newPos, newPos+length) is rebuilt from OLD[oldPos, oldPos+length) plus one difference byte
// per position.
struct Cover {
  uint64_t oldPos = 0;
  uint64_t newPos = 0;
  uint64_t length = 0;

  uint64_t oldEnd() const { return oldPos + length; }
  uint64_t newEnd() const { return newPos + length; }
  int64_t diagonal() const { return static_cast<int64_t>(oldPos) - static_cast<int64_t>(newPos); }
  bool operator==(const Cover&) const = default;
};

}  // namespace vorlane::hdiff
