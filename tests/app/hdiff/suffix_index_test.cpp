#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/hdiff/suffix_index.h"

namespace vorlane::hdiff {
namespace {

uint64_t bruteLongest(const std::vector<uint8_t>& text, const uint8_t* p, uint64_t n) {
  uint64_t best = 0;
  for (size_t s = 0; s < text.size(); ++s)
    best = std::max(best, commonPrefix(text.data() + s, p, std::min<uint64_t>(n, text.size() - s)));
  return best;
}

// The index finds the longest match wherever it is, including suffixes that run to the text's
// end (the one-byte last suffix sorts apart from the two-byte ranges).
TEST(SuffixIndex, FindsTheLongestMatchLikeABruteForceSearch) {
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    const unsigned alphabet = 2 + round % 5;
    std::vector<uint8_t> text(1 + rng() % 300);
    for (auto& b : text) b = static_cast<uint8_t>('a' + rng() % alphabet);
    const SuffixIndex index(text.data(), text.size());
    for (int q = 0; q < 40; ++q) {
      std::vector<uint8_t> pattern(1 + rng() % 20);
      for (auto& b : pattern) b = static_cast<uint8_t>('a' + rng() % (alphabet + 1));
      if (q % 4 == 0) {  // a piece of the text's tail followed by more
        const size_t from = text.size() - 1 - rng() % std::min<size_t>(text.size(), 6);
        pattern.insert(pattern.begin(), text.begin() + static_cast<long>(from), text.end());
      }
      const auto m = index.longest(pattern.data(), pattern.size());
      ASSERT_EQ(m.length, bruteLongest(text, pattern.data(), pattern.size()));
      if (m.length > 0) {
        ASSERT_LE(m.pos + m.length, text.size());
        ASSERT_EQ(commonPrefix(text.data() + m.pos, pattern.data(), m.length), m.length);
      }
    }
  }
}

}  // namespace
}  // namespace vorlane::hdiff
