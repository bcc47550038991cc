#include "app/hdiff/block_matcher.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/hdiff/parallel.h"
#include "app/hdiff/suffix_index.h"

namespace vorlane::hdiff {

namespace {

constexpr uint64_t kBase = 0x9E3779B97F4A7C15ull | 1;
constexpr size_t kMaxCandidates = 32;
// Candidates are compared over at most this many bytes; only the winner is extended fully.
constexpr uint64_t kProbe = uint64_t{1} << 20;
// NEW is scanned in segments of this size, each on its own.
constexpr uint64_t kSegment = uint64_t{16} << 20;
// OLD is read in pieces of this size to digest its blocks.
constexpr size_t kDigestPiece = size_t{4} << 20;
// NEW is read this much at a time where it is scanned byte by byte.
constexpr size_t kScanWindow = size_t{256} << 10;
// Runs are read in pieces growing from the first size to the second: most end in the first.
constexpr size_t kFirstPiece = size_t{4} << 10;
constexpr size_t kLastPiece = size_t{1} << 20;
// Positions of NEW whose digests are worked out at a time.
constexpr size_t kBatch = 32;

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

// Polynomial digest of a window: sum of (byte + 1) * kBase^(distance to the window's end).
class RollingDigest {
 public:
  explicit RollingDigest(size_t window) : window_(window), factor_(window) {
    uint64_t power = 1;
    for (size_t i = window; i-- > 0;) {
      factor_[i] = power;
      power *= kBase;
    }
    outFactor_ = factor_[0];
  }
  // A sum of independent products, in four parts: no multiplication waits for another.
  uint64_t of(const uint8_t* p) const {
    const uint64_t* f = factor_.data();
    uint64_t a = 0, b = 0, c = 0, d = 0;
    size_t i = 0;
    for (; i + 4 <= window_; i += 4) {
      a += (p[i] + 1ull) * f[i];
      b += (p[i + 1] + 1ull) * f[i + 1];
      c += (p[i + 2] + 1ull) * f[i + 2];
      d += (p[i + 3] + 1ull) * f[i + 3];
    }
    for (; i < window_; ++i) a += (p[i] + 1ull) * f[i];
    return a + b + c + d;
  }
  uint64_t roll(uint64_t h, uint8_t out, uint8_t in) const { return (h - (out + 1ull) * outFactor_) * kBase + in + 1; }

 private:
  size_t window_;
  std::vector<uint64_t> factor_;
  uint64_t outFactor_;
};

class BlockTable {
 public:
  BlockTable(const InputBytes& old, size_t blockSize, unsigned threads) : digest_(blockSize), blockSize_(blockSize) {
    const uint64_t blocks = old.size / blockSize;
    table_.resize(static_cast<size_t>(blocks));
    const uint64_t perPiece = std::max<uint64_t>(1, kDigestPiece / blockSize);
    const uint64_t pieces = (blocks + perPiece - 1) / perPiece;
    std::vector<ReadBuffer> buffers(threads);
    runParallel(static_cast<size_t>(pieces), threads, [&](size_t piece, unsigned thread) {
      const uint64_t first = piece * perPiece, last = std::min(blocks, first + perPiece);
      const size_t bytes = static_cast<size_t>((last - first) * blockSize);
      const uint8_t* p = old.view(first * blockSize, bytes, buffers[thread].reserve(old.fd >= 0 ? bytes : 0));
      for (uint64_t b = first; b < last; ++b) table_[b] = {mix(digest_.of(p + (b - first) * blockSize)), b};
    });
    std::sort(table_.begin(), table_.end());

    wordBits_ = 10;
    while (wordBits_ < 24 && (uint64_t{64} << wordBits_) < blocks * 16) ++wordBits_;
    filter_.assign(size_t{1} << wordBits_, 0);
    for (const Entry& e : table_) filter_[word(e.digest)] |= bits(e.digest);
  }

  const RollingDigest& digest() const { return digest_; }
  // Two bits of one word per digest: one memory access, and far fewer false hits than one bit.
  bool mayHave(uint64_t d) const { return (filter_[word(d)] & bits(d)) == bits(d); }
  void prefetch(uint64_t d) const { __builtin_prefetch(&filter_[word(d)]); }
  // The entries with digest d.
  struct Range {
    const Entry* first;
    const Entry* last;
    bool empty() const { return first == last; }
  };
  Range find(uint64_t d) const {
    const auto [first, last] = std::equal_range(table_.data(), table_.data() + table_.size(), Entry{d, 0},
                                                [](const Entry& a, const Entry& b) { return a.digest < b.digest; });
    return {first, last};
  }
  // The old positions of a range's blocks, at most kMaxCandidates of them, nearest to `near`
  // first, until `visit` returns false. In repeated data many blocks share a digest: the nearest
  // keeps a match on the diagonal it came from, so the matches use OLD once each and in order.
  template <typename Visit>
  void forEach(Range r, uint64_t near, Visit&& visit) const {
    const Entry* after = std::lower_bound(r.first, r.last, Entry{r.first->digest, near / blockSize_});
    const Entry* before = after;
    auto distance = [&](const Entry* e) {
      const uint64_t pos = e->block * blockSize_;
      return pos > near ? pos - near : near - pos;
    };
    for (size_t n = 0; n < kMaxCandidates && (after != r.last || before != r.first); ++n) {
      const Entry* next =
          after != r.last && (before == r.first || distance(after) <= distance(before - 1)) ? after++ : --before;
      if (!visit(next->block * blockSize_)) return;
    }
  }

 private:
  size_t word(uint64_t d) const { return static_cast<size_t>(d >> (64 - wordBits_)); }
  static uint64_t bits(uint64_t d) { return uint64_t{1} << (d & 63) | uint64_t{1} << (d >> 6 & 63); }

  RollingDigest digest_;
  size_t blockSize_;
  std::vector<Entry> table_;
  std::vector<uint64_t> filter_;
  unsigned wordBits_ = 10;
};

struct Found {
  Cover cover;
  bool cut = false;  // its forward extension stopped at the end of the segment
};

// Matches whose block starts in NEW[from, to). Backward extension stops at `from`, forward
// extension at `to`: the segments are joined afterwards.
std::vector<Found> scanSegment(const BlockTable& table, const InputBytes& oldData, const InputBytes& newData,
                               size_t blockSize, uint64_t from, uint64_t to, RunComparer& compare) {
  std::vector<Found> found;
  const uint64_t oldSize = oldData.size, newSize = newData.size;
  const RollingDigest& digest = table.digest();
  WindowReader newBytes(newData, kScanWindow);
  uint64_t lastEnd = from;
  int64_t lastDiagonal = 0;
  bool haveLast = false;

  // The best match of the block at NEW[p, p + blockSize), whose digest is d; `open` is set when
  // the comparison stopped at its limit rather than at a difference, so it may go on.
  auto lookup = [&](uint64_t p, uint64_t d, Cover& best, bool& open) {
    const BlockTable::Range blocks = table.find(d);
    if (blocks.empty()) return false;
    bool hit = false;
    // False once no other candidate can do better.
    auto tryAt = [&](uint64_t oldPos) {
      if (oldPos + blockSize > oldSize) return true;
      const uint64_t room = std::min({oldSize - oldPos, newSize - p, blockSize + kProbe});
      const uint64_t equal = compare.equalRun(oldPos, p, room);
      if (equal < blockSize) return true;
      const uint64_t backward = compare.equalRunBefore(oldPos, p, std::min(oldPos, p - lastEnd));
      const Cover c{oldPos - backward, p - backward, backward + equal};
      if (!hit || c.length > best.length) {
        best = c;
        open = equal == room;
      }
      hit = true;
      return equal < room || backward < p - lastEnd;
    };
    // Staying on the previous diagonal keeps covers mergeable; try it first, then the blocks
    // nearest to it.
    const int64_t onLast = static_cast<int64_t>(p) + lastDiagonal;
    const uint64_t near = haveLast && onLast >= 0 ? static_cast<uint64_t>(onLast) : p;
    if (haveLast && onLast >= 0) tryAt(near);
    if (!hit) table.forEach(blocks, near, tryAt);
    return hit;
  };

  uint64_t p = from;
  if (p + blockSize > newSize) return found;
  uint64_t h = digest.of(newBytes.at(p, blockSize));
  std::array<uint64_t, kBatch> ahead;
  while (p < to && p + blockSize <= newSize) {
    // The digests of the next positions are worked out first and their filter words fetched
    // together: one at a time, each lookup waits on memory.
    const size_t n = static_cast<size_t>(std::min<uint64_t>({kBatch, to - p, newSize - blockSize - p + 1}));
    const uint8_t* w = newBytes.at(p, static_cast<size_t>(std::min<uint64_t>(blockSize + n, newSize - p)));
    for (size_t i = 0; i < n; ++i) {
      if (i > 0) h = digest.roll(h, w[i - 1], w[i - 1 + blockSize]);
      ahead[i] = mix(h);
      table.prefetch(ahead[i]);
    }
    size_t i = 0;
    Cover best;
    bool open = false;
    while (i < n && !(table.mayHave(ahead[i]) && lookup(p + i, ahead[i], best, open))) ++i;
    if (i == n) {
      p += n;
      if (p < to && p + blockSize <= newSize) h = digest.roll(h, w[n - 1], w[n - 1 + blockSize]);
      continue;
    }
    const uint64_t room = std::min(oldSize - best.oldPos, newSize - best.newPos);
    const uint64_t limit = std::min(room, std::max(to, best.newEnd()) - best.newPos);
    if (open && best.length < limit) best.length += compare.equalRun(best.oldEnd(), best.newEnd(), limit - best.length);
    const bool cut = best.newEnd() >= to && best.length < room;
    if (best.newEnd() > to && cut) best.length = to - best.newPos;  // the probe ran past the segment
    found.push_back({best, cut});
    lastEnd = best.newEnd();
    lastDiagonal = best.diagonal();
    haveLast = true;
    p = lastEnd;
    if (p < to && p + blockSize <= newSize) h = digest.of(newBytes.at(p, blockSize));
  }
  return found;
}

}  // namespace

uint64_t RunComparer::equalRun(uint64_t aPos, uint64_t bPos, uint64_t max) {
  if (a_.fd < 0 && b_.fd < 0) return commonPrefix(a_.data + aPos, b_.data + bPos, max);
  uint64_t done = 0;
  size_t piece = kFirstPiece;
  while (done < max) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(max - done, piece));
    const uint8_t* a = a_.view(aPos + done, take, bufA_.reserve(take));
    const uint8_t* b = b_.view(bPos + done, take, bufB_.reserve(take));
    const uint64_t same = commonPrefix(a, b, take);
    done += same;
    if (same < take) break;
    piece = std::min(piece * 2, kLastPiece);
  }
  return done;
}

uint64_t RunComparer::equalRunBefore(uint64_t aEnd, uint64_t bEnd, uint64_t max) {
  if (a_.fd < 0 && b_.fd < 0) return commonSuffix(a_.data + aEnd, b_.data + bEnd, max);
  uint64_t done = 0;
  size_t piece = kFirstPiece;
  while (done < max) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(max - done, piece));
    const uint8_t* a = a_.view(aEnd - done - take, take, bufA_.reserve(take));
    const uint8_t* b = b_.view(bEnd - done - take, take, bufB_.reserve(take));
    const uint64_t same = commonSuffix(a + take, b + take, take);
    done += same;
    if (same < take) break;
    piece = std::min(piece * 2, kLastPiece);
  }
  return done;
}

std::vector<Cover> BlockMatcher::find(const InputBytes& oldData, const InputBytes& newData, size_t blockSize,
                                      unsigned threads) {
  std::vector<Cover> covers;
  if (oldData.size / blockSize == 0 || newData.size < blockSize) return covers;
  threads = std::max(threads, 1u);
  const BlockTable table(oldData, blockSize, threads);

  const uint64_t segments = (newData.size + kSegment - 1) / kSegment;
  std::vector<std::vector<Found>> found(static_cast<size_t>(segments));
  std::vector<RunComparer> comparers;
  comparers.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) comparers.emplace_back(oldData, newData);
  runParallel(found.size(), threads, [&](size_t s, unsigned thread) {
    found[s] = scanSegment(table, oldData, newData, blockSize, s * kSegment, std::min(newData.size, (s + 1) * kSegment),
                           comparers[thread]);
  });

  // Join the segments as one scan would have found them: a match cut at a segment's end goes on
  // into the next segment, and the first match of a segment may reach back before its start.
  RunComparer& compare = comparers[0];
  bool lastCut = false;
  auto finishCut = [&] {
    Cover& last = covers.back();
    const uint64_t room = std::min(oldData.size - last.oldEnd(), newData.size - last.newEnd());
    last.length += compare.equalRun(last.oldEnd(), last.newEnd(), room);
    lastCut = false;
  };
  for (const std::vector<Found>& segment : found) {
    bool first = true;
    for (const Found& f : segment) {
      Cover c = f.cover;
      // Only a segment's first match stopped reaching back at the segment's start; the others
      // reached back as far as they could.
      const bool mayReachBack = first;
      first = false;
      if (!covers.empty()) {
        Cover& last = covers.back();
        if (lastCut) {
          if (c.newPos == last.newEnd() && c.diagonal() == last.diagonal()) {
            last.length += c.length;
            lastCut = f.cut;
            continue;
          }
          finishCut();
        }
        if (c.newEnd() <= last.newEnd()) continue;
        if (c.newPos < last.newEnd()) {
          const uint64_t cut = last.newEnd() - c.newPos;
          c.newPos += cut;
          c.oldPos += cut;
          c.length -= cut;
        }
      }
      if (mayReachBack) {
        const uint64_t lastEnd = covers.empty() ? 0 : covers.back().newEnd();
        const uint64_t back = compare.equalRunBefore(c.oldPos, c.newPos, std::min(c.oldPos, c.newPos - lastEnd));
        c.oldPos -= back;
        c.newPos -= back;
        c.length += back;
      }
      covers.push_back(c);
      lastCut = f.cut;
    }
  }
  if (lastCut) finishCut();
  return covers;
}

}  // namespace vorlane::hdiff
