#pragma once

// The delta writer's first search: long exact matches of NEW in OLD found by block digests, so
// that the suffix index (suffix_index.h) only has to hold what they leave.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/hdiff/cover.h"
#include "app/hdiff/file_io.h"

namespace vorlane::hdiff {

// Finds long exact matches quickly: OLD is cut into fixed blocks whose rolling digests are
// looked up at every position of NEW, and each hit is extended both ways. For large, similar
// files this covers most bytes, so the costlier suffix search only has to see what is left.
// The digests are computed, and NEW is scanned in fixed segments, on up to `threads` threads;
// the segments do not depend on the thread count, so neither do the matches.
class BlockMatcher {
 public:
  // Exact matches in increasing, non-overlapping NEW order.
  static std::vector<Cover> find(const InputBytes& oldData, const InputBytes& newData, size_t blockSize,
                                 unsigned threads);
};

// Compares runs of two inputs by reading them in growing pieces: a mapping's page, once touched,
// stays in the process with the whole folio it belongs to (up to megabytes), so scattered
// touches would add up. Each thread needs its own.
class RunComparer {
 public:
  RunComparer(const InputBytes& a, const InputBytes& b) : a_(a), b_(b) {}
  // Length of the common prefix of a[aPos...] and b[bPos...], at most max bytes.
  uint64_t equalRun(uint64_t aPos, uint64_t bPos, uint64_t max);
  // Length of the common suffix of the bytes before a[aEnd] and before b[bEnd], at most max bytes.
  uint64_t equalRunBefore(uint64_t aEnd, uint64_t bEnd, uint64_t max);

 private:
  InputBytes a_, b_;
  ReadBuffer bufA_, bufB_;
};

}  // namespace vorlane::hdiff
