#pragma once

#include <cstddef>
#include <cstdint>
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
  std::vector<int32_t> sa_;
  std::vector<int32_t> bucket_;  // 65537 starts of the two-byte prefix ranges
};

// Length of the common prefix of a and b, at most max bytes.
uint64_t commonPrefix(const uint8_t* a, const uint8_t* b, uint64_t max);
// Length of the common suffix of the bytes before a and before b, at most max bytes.
uint64_t commonSuffix(const uint8_t* aEnd, const uint8_t* bEnd, uint64_t max);

}  // namespace vorlane::hdiff
