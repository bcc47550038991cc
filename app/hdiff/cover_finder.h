#pragma once

// The delta writer's search: which covers of NEW by OLD a delta records, from the block matches
// and the suffix index; the writer (delta_writer.h) encodes them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/hdiff/cover.h"
#include "app/hdiff/file_io.h"

namespace vorlane::hdiff {

struct MatchOptions {
  // How much a cover must save (in estimated bytes) to be kept: below this, the estimate is
  // within what its short run of literals would compress by anyway.
  int score = 10;
  // From this old size on, long exact matches are found by blocks first and the suffix search
  // only indexes the old bytes they leave uncovered.
  uint64_t blockMatchFromSize = uint64_t{4} << 20;
  size_t blockSize = 1024;
};

struct FoundCovers {
  // In increasing, non-overlapping NEW order, inside both files.
  std::vector<Cover> covers;
  // Spans known to be equal in both files, in the same order: where a cover on the same diagonal
  // overlaps one, its differences are zero without looking.
  std::vector<Cover> equal;
};

// Chooses the covers of a delta: exact matches from a suffix array of OLD, glued and extended
// along their diagonals where the differences are cheap, and kept only where they pay for their
// own record. Long passes over the files run on up to `threads` threads.
class CoverFinder {
 public:
  static FoundCovers find(const InputBytes& oldData, const InputBytes& newData, const MatchOptions& options = {},
                          unsigned threads = 1);
};

}  // namespace vorlane::hdiff
