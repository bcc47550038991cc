#pragma once

// The suffix array over OLD (on large files, over what the block matches leave of it) in which the
// cover finder looks up the longest match at each position of NEW.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vorlane::hdiff {

// Suffix array of a text with a table of the ranges that start with each two-byte prefix, for
// finding the longest match of a pattern anywhere in the text.
class SuffixIndex {
 public:
  // Largest text the 32-bit suffix sorter accepts.
  static constexpr uint64_t kMaxText = 0x7FFFFFF0;

  SuffixIndex(const uint8_t* text, uint64_t size);

  struct Match {
    uint64_t pos = 0;
    uint64_t length = 0;
  };
  // The longest prefix of pattern[0, length) that occurs in the text.
  Match longest(const uint8_t* pattern, uint64_t length) const;

 private:
  const uint8_t* text_;
  int64_t size_;
  // Filled by the sorter: left uncleared.
  std::unique_ptr<int32_t[]> sa_;
  // Range of the suffixes that start with each two-byte prefix.
  std::array<int64_t, 256> firstAt_{};  // first position of each byte, or -1
  std::vector<int32_t> bucketStart_;
  std::vector<int32_t> bucketEnd_;
};

// Length of the common prefix of a and b, at most max bytes.
inline uint64_t commonPrefix(const uint8_t* a, const uint8_t* b, uint64_t max) {
  uint64_t i = 0;
  while (i + 8 <= max) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return i + static_cast<uint64_t>(__builtin_ctzll(x ^ y) >> 3);
    i += 8;
  }
  while (i < max && a[i] == b[i]) ++i;
  return i;
}

// Length of the common suffix of the bytes before aEnd and before bEnd, at most max bytes.
inline uint64_t commonSuffix(const uint8_t* aEnd, const uint8_t* bEnd, uint64_t max) {
  uint64_t i = 0;
  while (i + 8 <= max) {
    uint64_t x, y;
    std::memcpy(&x, aEnd - i - 8, 8);
    std::memcpy(&y, bEnd - i - 8, 8);
    if (x != y) return i + static_cast<uint64_t>(__builtin_clzll(x ^ y) >> 3);
    i += 8;
  }
  while (i < max && *(aEnd - i - 1) == *(bEnd - i - 1)) ++i;
  return i;
}

}  // namespace vorlane::hdiff
