/*
 * Finds the longest prefix of a pattern that occurs in a text, using a sorted suffix array. The
 * constructor also records the range of suffixes for each two-byte start, so a lookup searches one
 * range only. The text is not copied and must outlive the index.
 */
#include "app/hdiff/suffix_index.h"

#include <divsufsort.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace vorlane::hdiff {

SuffixIndex::SuffixIndex(const uint8_t* text, uint64_t size) : text_(text), size_(static_cast<int64_t>(size)) {
  if (size == 0) return;
  // Positions are kept as 32-bit integers, so larger texts are refused.
  if (size > kMaxText) throw std::bad_alloc();
  sa_.reset(new int32_t[static_cast<size_t>(size)]);
  if (divsufsort(text, sa_.get(), static_cast<saidx_t>(size)) != 0) throw std::bad_alloc();
  // Suffixes sort by their first two bytes; the one-byte last suffix comes first among those
  // starting with its byte.
  std::vector<int32_t> count(65536, 0);
  for (int64_t i = 0; i + 1 < size_; ++i) ++count[(text[i] << 8) | text[i + 1]];
  firstAt_.fill(-1);
  // Walking backwards leaves the lowest position of each byte.
  for (int64_t i = size_ - 1; i >= 0; --i) firstAt_[text[i]] = i;
  bucketStart_.assign(65536, 0);
  bucketEnd_.assign(65536, 0);
  const int last = text[size_ - 1];
  int32_t at = 0;
  for (int key = 0; key < 65536; ++key) {
    // For "aba" the suffix "a" takes slot 0, so "ab" gets slot 1 and "ba" slot 2.
    if ((key & 0xFF) == 0 && (key >> 8) == last) ++at;
    bucketStart_[key] = at;
    at += count[key];
    bucketEnd_[key] = at;
  }
}

SuffixIndex::Match SuffixIndex::longest(const uint8_t* pattern, uint64_t length) const {
  Match best;
  if (size_ == 0 || length == 0) return best;
  // The fallback when no suffix shares two bytes with the pattern.
  if (firstAt_[pattern[0]] >= 0) best = {static_cast<uint64_t>(firstAt_[pattern[0]]), 1};
  if (length < 2) return best;
  const int key = (pattern[0] << 8) | pattern[1];
  const int64_t first = bucketStart_[key], end = bucketEnd_[key];
  int64_t lo = first - 1;  // exclusive bounds of the search
  int64_t hi = end;
  if (hi - lo <= 1) return best;
  // Every suffix strictly between lo and hi shares min(lcpLo, lcpHi) bytes with the pattern.
  uint64_t lcpLo = 2, lcpHi = 2;
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    const int64_t s = sa_[mid];
    const uint64_t limit = std::min<uint64_t>(length, static_cast<uint64_t>(size_ - s));
    uint64_t k = std::min(lcpLo, lcpHi);
    k += commonPrefix(pattern + k, text_ + s + k, limit - k);
    if (k == length) return {static_cast<uint64_t>(s), k};
    // Reaching the limit here means the suffix ran out first; being a prefix of the pattern, it
    // sorts before it.
    if (k == limit || text_[s + k] < pattern[k]) {
      lo = mid;
      lcpLo = k;
    } else {
      hi = mid;
      lcpHi = k;
    }
  }
  // The longest match borders the point where the pattern would sort. A bound still outside the
  // range names no suffix, and on a tie the lower neighbour stays.
  if (lo >= first) best = {static_cast<uint64_t>(sa_[lo]), lcpLo};
  if (hi < end && lcpHi > best.length) best = {static_cast<uint64_t>(sa_[hi]), lcpHi};
  return best;
}

}  // namespace vorlane::hdiff
