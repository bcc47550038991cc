#pragma once

// The delta writer's last step: covers encoded into an HDIFF13 file of four sections, each
// compressed with zstd where that makes it smaller.

#include <cstdint>
#include <vector>

#include "app/hdiff/cover.h"
#include "app/hdiff/file_io.h"

namespace vorlane::hdiff {

class AtomicFileWriter;

struct CompressionOptions {
  bool enabled = true;
  int level = 0;          // zstd level; 0 is zstd's default
  int windowLogMax = 23;  // largest window a section may use
};

// Writes an HDIFF13 delta from covers: each of the four sections is compressed on its own and
// stored raw when compression does not make it smaller. Sections are produced in streaming passes
// (small run-length sections are kept from the first), so that memory does not grow with the
// size of the files.
class DeltaWriter {
 public:
  // `covers` must be in increasing, non-overlapping NEW order and inside both files; `equal` holds
  // spans known to be equal in both files, in the same order (see FoundCovers).
  // Throws DeltaError(Failure::Write) when the output cannot be written.
  static void writeHdiff13(const InputBytes& oldData, const InputBytes& newData, const std::vector<Cover>& covers,
                           const std::vector<Cover>& equal, const CompressionOptions& compression,
                           AtomicFileWriter& out);
};

}  // namespace vorlane::hdiff
