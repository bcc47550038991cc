#pragma once

// Applying a delta: the sections read back (section_reader.h) and the covers replayed over the
// old content into an output sink (byte_sink.h).

#include "app/hdiff/byte_sink.h"
#include "app/hdiff/delta_header.h"

namespace vorlane::hdiff {

class InputFile;

// Rebuilds new content from old content and a delta in forward passes: the delta's sections and
// the output are streamed, the old content is read piecewise where the covers point (long
// unchanged runs of an old file are spliced straight into an output file instead). A large output
// may be rebuilt in parts by range, on up to `threads` threads at once.
class DeltaPatcher {
 public:
  // Throws DeltaError (the first one in the delta's order); the sink may have received part of
  // the output by then.
  static void apply(const InputFile& delta, const DeltaHeader& header, const OldContent& old, OutputSink& out,
                    unsigned threads = 1);
};

}  // namespace vorlane::hdiff
