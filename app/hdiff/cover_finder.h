#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/hdiff/cover.h"

namespace vorlane::hdiff {

struct MatchOptions {
  // How much a cover must save (in estimated bytes) to be kept.
  int score = 6;
  // From this old size on, long exact matches are found by blocks first and the suffix search
  // only indexes the old bytes they leave uncovered.
  uint64_t blockMatchFromSize = uint64_t{4} << 20;
  size_t blockSize = 1024;
};

// Chooses the covers of a delta: exact matches from a suffix array of OLD, glued and extended
// along their diagonals where the differences are cheap, and kept only where they pay for their
// own record.
class CoverFinder {
 public:
  static std::vector<Cover> find(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData, uint64_t newSize,
                                 const MatchOptions& options = {});
};

}  // namespace vorlane::hdiff
