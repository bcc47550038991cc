#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/hdiff/block_matcher.h"

namespace vorlane::hdiff {
namespace {

constexpr size_t kBlock = 1024;

std::string randomString(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

InputBytes bytesOf(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size(), -1}; }

// Old bytes that no match uses.
uint64_t unusedOld(const std::vector<Cover>& covers, uint64_t oldSize) {
  std::vector<std::pair<uint64_t, uint64_t>> used;
  for (const Cover& c : covers) used.emplace_back(c.oldPos, c.oldEnd());
  std::sort(used.begin(), used.end());
  uint64_t at = 0, unused = 0;
  for (const auto& [from, to] : used) {
    if (from > at) unused += from - at;
    at = std::max(at, to);
  }
  return unused + (oldSize - std::min(at, oldSize));
}

// In data of one line repeated, every old block of a phase of the line has the same digest. After
// each insert the matches have to stay near the diagonal they were on, using each old byte once,
// rather than all going back to the first such blocks.
TEST(BlockMatcher, RepeatedDataStaysOnItsDiagonal) {
  const std::string line = "      <point x=\"0.000000\" y=\"0.000000\" z=\"1.000000\"/>\n";  // 57 bytes
  std::string old = randomString(100000, 1);
  while (old.size() < (size_t{6} << 20)) old += line;
  old += randomString(100000, 2);

  std::string neu = old;
  const size_t inserts[][2] = {{1500000, 700}, {2600000, 1500}, {4100000, 4000}, {5300000, 333}};
  size_t inserted = 0;
  for (size_t i = std::size(inserts); i-- > 0;) {  // from the back, so the positions stay those of OLD
    neu.insert(inserts[i][0], randomString(inserts[i][1], 10 + static_cast<uint32_t>(i)));
    inserted += inserts[i][1];
  }
  neu.replace(3000000, 5, "EDIT!");

  const std::vector<Cover> covers = BlockMatcher::find(bytesOf(old), bytesOf(neu), kBlock, 2);
  uint64_t covered = 0, lastEnd = 0;
  for (const Cover& c : covers) {
    ASSERT_GE(c.newPos, lastEnd);
    ASSERT_EQ(old.compare(c.oldPos, c.length, neu, c.newPos, c.length), 0);
    covered += c.length;
    lastEnd = c.newEnd();
  }
  EXPECT_GE(covered, neu.size() - inserted - 5);
  // Past each insert, and where the lines end, a match may move to the nearest block of the same
  // phase: at most half the line's period in blocks away.
  const uint64_t drift = line.size() * kBlock / 2 + kBlock;
  EXPECT_LE(unusedOld(covers, old.size()), (std::size(inserts) + 1) * drift + inserted + 5);
}

}  // namespace
}  // namespace vorlane::hdiff
