/*
 * Checks each rebuilt piece against the expected bytes at its offset, locking only to borrow and
 * return a read buffer, so that threads compare in parallel.
 */
#include "app/hdiff/byte_sink.h"

#include <algorithm>

namespace vorlane::hdiff {

void CompareSink::writeAt(uint64_t offset, const uint8_t* data, size_t n) {
  constexpr size_t kPiece = size_t{1} << 20;
  // Subtracting cannot wrap as offset + n could: with size 100 and offset 90, n = 20 exceeds the
  // 10 left.
  if (offset > expected_.size || n > expected_.size - offset) fail(Failure::Mismatch, "rebuilt data is longer");
  std::unique_ptr<ReadBuffer> scratch;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
      scratch = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (!scratch) scratch = std::make_unique<ReadBuffer>();
  bool same = true;
  for (size_t done = 0; same && done < n;) {
    const size_t take = std::min(n - done, kPiece);
    const uint8_t* want = expected_.view(offset + done, take, scratch->reserve(expected_.fd >= 0 ? take : 0));
    same = std::memcmp(want, data + done, take) == 0;
    done += take;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Given back before the mismatch is thrown, so the buffer stays reusable either way.
    spare_.push_back(std::move(scratch));
  }
  if (!same) fail(Failure::Mismatch, "rebuilt data differs");
}

}  // namespace vorlane::hdiff
