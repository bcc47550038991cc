#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/hdiff/cover.h"

namespace vorlane::hdiff {

// Finds long exact matches quickly: OLD is cut into fixed blocks whose rolling digests are
// looked up at every position of NEW, and each hit is extended both ways. For large, similar
// files this covers most bytes, so the costlier suffix search only has to see what is left.
class BlockMatcher {
 public:
  static std::vector<Cover> find(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData, uint64_t newSize,
                                 size_t blockSize);
};

}  // namespace vorlane::hdiff
