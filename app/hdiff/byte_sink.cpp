#include "app/hdiff/byte_sink.h"

#include <algorithm>
#include <vector>

namespace vorlane::hdiff {

void CompareSink::writeAt(uint64_t offset, const uint8_t* data, size_t n) {
  constexpr size_t kPiece = size_t{1} << 20;
  thread_local std::vector<uint8_t> scratch;
  if (offset > expected_.size || n > expected_.size - offset) fail(Failure::Mismatch, "rebuilt data is longer");
  if (expected_.fd >= 0) scratch.resize(std::min(n, kPiece));
  for (size_t done = 0; done < n;) {
    const size_t take = std::min(n - done, kPiece);
    const uint8_t* want = expected_.view(offset + done, take, scratch.data());
    if (std::memcmp(want, data + done, take) != 0) fail(Failure::Mismatch, "rebuilt data differs");
    done += take;
  }
}

}  // namespace vorlane::hdiff
