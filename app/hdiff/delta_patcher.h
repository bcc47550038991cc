#pragma once

#include "app/hdiff/byte_sink.h"
#include "app/hdiff/delta_header.h"

namespace vorlane::hdiff {

class InputFile;

// Rebuilds new content from old content and a delta, in one forward pass: the delta's sections
// and the output are streamed, the old content is read piecewise where the covers point.
class DeltaPatcher {
 public:
  // Throws DeltaError; the sink may have received part of the output by then.
  static void apply(const InputFile& delta, const DeltaHeader& header, const OldContent& old, ByteSink& out);
};

}  // namespace vorlane::hdiff
