#include "app/hdiff/block_matcher.h"

#include <algorithm>
#include <cstring>

#include "app/hdiff/suffix_index.h"

namespace vorlane::hdiff {

namespace {

constexpr uint64_t kBase = 0x9E3779B97F4A7C15ull | 1;
constexpr size_t kMaxCandidates = 32;
// Candidates are compared over at most this many bytes; only the winner is extended fully.
constexpr uint64_t kProbe = uint64_t{1} << 20;

uint64_t mix(uint64_t h) {
  h ^= h >> 31;
  h *= 0xD6E8FEB86659FD93ull;
  return h ^ (h >> 32);
}

struct Entry {
  uint64_t digest;
  uint64_t block;
  bool operator<(const Entry& o) const { return digest != o.digest ? digest < o.digest : block < o.block; }
};

class RollingDigest {
 public:
  explicit RollingDigest(size_t window) : window_(window) {
    outFactor_ = 1;
    for (size_t i = 1; i < window; ++i) outFactor_ *= kBase;
  }
  uint64_t of(const uint8_t* p) const {
    uint64_t h = 0;
    for (size_t i = 0; i < window_; ++i) h = h * kBase + p[i] + 1;
    return h;
  }
  uint64_t roll(uint64_t h, uint8_t out, uint8_t in) const { return (h - (out + 1ull) * outFactor_) * kBase + in + 1; }

 private:
  size_t window_;
  uint64_t outFactor_;
};

}  // namespace

std::vector<Cover> BlockMatcher::find(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData,
                                      uint64_t newSize, size_t blockSize) {
  std::vector<Cover> covers;
  const uint64_t blocks = oldSize / blockSize;
  if (blocks == 0 || newSize < blockSize) return covers;

  const RollingDigest digest(blockSize);
  std::vector<Entry> table(static_cast<size_t>(blocks));
  for (uint64_t b = 0; b < blocks; ++b) table[b] = {mix(digest.of(oldData + b * blockSize)), b};
  std::sort(table.begin(), table.end());

  unsigned filterBits = 16;
  while (filterBits < 30 && (uint64_t{1} << filterBits) < blocks * 16) ++filterBits;
  std::vector<uint64_t> filter((size_t{1} << filterBits) / 64, 0);
  auto slot = [&](uint64_t d) { return d >> (64 - filterBits); };
  for (const Entry& e : table) filter[slot(e.digest) / 64] |= uint64_t{1} << (slot(e.digest) % 64);

  uint64_t lastEnd = 0;
  int64_t lastDiagonal = 0;
  bool haveLast = false;
  uint64_t p = 0;
  uint64_t h = digest.of(newData);
  while (p + blockSize <= newSize) {
    const uint64_t d = mix(h);
    bool found = false;
    Cover best;
    if (filter[slot(d) / 64] >> (slot(d) % 64) & 1) {
      auto tryAt = [&](uint64_t oldPos) {
        if (oldPos + blockSize > oldSize || std::memcmp(oldData + oldPos, newData + p, blockSize) != 0) return;
        const uint64_t forward =
            commonPrefix(oldData + oldPos + blockSize, newData + p + blockSize,
                         std::min({oldSize - oldPos - blockSize, newSize - p - blockSize, kProbe}));
        const uint64_t backward = commonSuffix(oldData + oldPos, newData + p, std::min(oldPos, p - lastEnd));
        const Cover c{oldPos - backward, p - backward, backward + blockSize + forward};
        if (!found || c.length > best.length) best = c;
        found = true;
      };
      // Staying on the previous diagonal keeps covers mergeable; try it first.
      if (haveLast && static_cast<int64_t>(p) + lastDiagonal >= 0) tryAt(static_cast<uint64_t>(p + lastDiagonal));
      if (!found) {
        auto it = std::lower_bound(table.begin(), table.end(), Entry{d, 0});
        for (size_t n = 0; it != table.end() && it->digest == d && n < kMaxCandidates; ++it, ++n)
          tryAt(it->block * blockSize);
      }
    }
    if (found) {
      const uint64_t room = std::min(oldSize - best.oldPos, newSize - best.newPos);
      if (best.length < room)
        best.length += commonPrefix(oldData + best.oldEnd(), newData + best.newEnd(), room - best.length);
      covers.push_back(best);
      lastEnd = best.newEnd();
      lastDiagonal = best.diagonal();
      haveLast = true;
      p = lastEnd;
      if (p + blockSize <= newSize) h = digest.of(newData + p);
      continue;
    }
    if (p + blockSize < newSize) h = digest.roll(h, newData[p], newData[p + blockSize]);
    ++p;
  }
  return covers;
}

}  // namespace vorlane::hdiff
