#include "app/hdiff/cover_finder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "app/hdiff/block_matcher.h"
#include "app/hdiff/packed_uint.h"
#include "app/hdiff/parallel.h"
#include "app/hdiff/suffix_index.h"

namespace vorlane::hdiff {

namespace {

constexpr uint64_t kMinMatch = 5;
constexpr uint64_t kGlueGap = 511;
constexpr double kJoinDiffWeight = 1.25;
constexpr double kJoinBreakCost = 0.5;
constexpr uint64_t kExtendRatio = 470;  // of 1024: equal bytes needed per extended byte
constexpr uint64_t kMaxCoverLength = uint64_t{1} << 30;
constexpr uint64_t kFilterFromSize = uint64_t{64} << 10;
constexpr uint64_t kFilterTextPerScanned = 64;
constexpr uint64_t kFilterBitsPerByte = 8;
// The filter word of the position this far ahead is fetched before it is needed.
constexpr uint64_t kFilterAhead = 16;
constexpr size_t kCountPiece = size_t{1} << 20;
// Bytes compared at a time where covers are extended and costed.
constexpr size_t kCostPiece = 256;
// Most NEW bytes a suffix search is given at once.
constexpr uint64_t kPattern = uint64_t{256} << 10;

// Estimated cost in bytes of NEW bytes stored as literals: an order-1 model of the NEW bytes that
// may become literals (the spans `open`, in order).
class LiteralCost {
 public:
  LiteralCost(const InputBytes& data, const std::vector<std::pair<uint64_t, uint64_t>>& open, unsigned threads)
      : cost_(65536) {
    // Byte pairs (i - 1, i) for i in [at, at + take), counted in pieces on several threads, each
    // thread with its own counts.
    struct Piece {
      uint64_t at;
      size_t take;
    };
    std::vector<Piece> pieces;
    for (const auto& [from, to] : open)
      for (uint64_t at = from + 1; at < to; at += kCountPiece)
        pieces.push_back({at, static_cast<size_t>(std::min<uint64_t>(to - at, kCountPiece))});
    std::vector<std::vector<uint64_t>> threadCounts(threads);
    std::vector<ReadBuffer> buffers(threads);
    runParallel(pieces.size(), threads, [&](size_t piece, unsigned thread) {
      std::vector<uint64_t>& count = threadCounts[thread];
      if (count.empty()) count.assign(65536, 0);
      const auto [at, take] = pieces[piece];
      const uint8_t* p = data.view(at - 1, take + 1, buffers[thread].reserve(data.fd >= 0 ? take + 1 : 0));
      unsigned prev = p[0];
      for (size_t i = 1; i <= take; ++i) {
        const unsigned b = p[i];
        ++count[(prev << 8) | b];
        prev = b;
      }
    });
    std::vector<uint64_t> pairs(65536, 0), contexts(256, 0);
    for (const std::vector<uint64_t>& count : threadCounts)
      for (size_t key = 0; key < count.size(); ++key) pairs[key] += count[key];
    for (unsigned key = 0; key < 65536; ++key) {
      pairs[key] = std::min<uint64_t>(pairs[key], UINT32_MAX);
      contexts[key >> 8] += pairs[key];
    }
    for (unsigned key = 0; key < 65536; ++key)
      cost_[key] = static_cast<float>(
          std::log2((static_cast<double>(contexts[key >> 8]) + 128.0) / (static_cast<double>(pairs[key]) + 0.5)) / 8.0);
  }
  // Of NEW[from, to), read through `bytes`.
  double of(WindowReader& bytes, uint64_t from, uint64_t to) const {
    double c = 0;
    if (from == 0 && to > 0) {
      c += 1.0;
      from = 1;
    }
    for (uint64_t at = from; at < to;) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(to - at, kCostPiece));
      const uint8_t* p = bytes.at(at - 1, take + 1);
      for (size_t i = 1; i <= take; ++i) c += cost_[(p[i - 1] << 8) | p[i]];
      at += take;
    }
    return c;
  }

 private:
  std::vector<float> cost_;
};

// The old bytes the suffix search sees: all of OLD, or the pieces that the block matches left.
class OldIndex {
 public:
  // `scanned`: how many NEW bytes will be searched for.
  OldIndex(const InputBytes& oldData, const std::vector<Cover>& blockCovers, uint64_t scanned, unsigned threads) {
    const uint64_t oldSize = oldData.size;
    if (scanned < kMinMatch) return;
    if (blockCovers.empty()) {
      text_ = oldData.data;
      size_ = oldSize;
      segments_.push_back({0, 0, oldSize});
    } else {
      std::vector<std::pair<uint64_t, uint64_t>> used;
      for (const Cover& c : blockCovers) used.emplace_back(c.oldPos, c.oldEnd());
      std::sort(used.begin(), used.end());
      uint64_t at = 0;
      std::vector<Segment> pieces;
      uint64_t total = 0;
      auto keep = [&](uint64_t from, uint64_t to) {
        if (to <= from + kMinMatch) return;
        pieces.push_back({total, from, to - from});
        total += to - from;
      };
      for (const auto& [from, to] : used) {
        if (from > at) keep(at, from);
        at = std::max(at, to);
      }
      keep(at, oldSize);
      // Read, not copied from the mapping: the pieces lie all over OLD.
      uint8_t* copy = copy_.reserve(static_cast<size_t>(total));
      for (const Segment& piece : pieces)
        oldData.read(piece.oldPos, copy + piece.textPos, static_cast<size_t>(piece.length));
      segments_ = std::move(pieces);
      text_ = copy;
      size_ = total;
    }
    if (size_ > SuffixIndex::kMaxText) {
      size_ = 0;  // too large for the suffix sorter: the block matches have to do
      return;
    }
    // The filter takes a pass over the text: worth it unless the search is far shorter. It runs
    // beside the suffix sort, which keeps only one thread busy.
    const bool filter = size_ >= kFilterFromSize && scanned >= size_ / kFilterTextPerScanned;
    runParallel(filter ? 2 : 1, threads, [&](size_t task) {
      if (task == 0) index_ = std::make_unique<SuffixIndex>(text_, size_);
      else buildFilter();
    });
  }

  // False when no match of kMinMatch bytes can start at p: a filter over the old text's 5-byte
  // substrings, two bits of one word each, spares most suffix searches for new bytes that occur
  // nowhere in OLD.
  bool mayMatch(const uint8_t* p) const {
    if (filter_.empty()) return size_ > 0;
    const uint64_t x = gram(p);
    return (filter_[word(x)] & bits(x)) == bits(x);
  }
  void prefetch(const uint8_t* p) const {
    if (!filter_.empty()) __builtin_prefetch(&filter_[word(gram(p))]);
  }

  // Longest match in OLD coordinates, not crossing the end of the piece it starts in; `pieceLeft`
  // is set to the bytes of the piece after the match.
  SuffixIndex::Match longest(const uint8_t* pattern, uint64_t length, uint64_t* pieceLeft) const {
    *pieceLeft = 0;
    if (size_ == 0) return {};
    SuffixIndex::Match m = index_->longest(pattern, length);
    if (m.length == 0) return m;
    auto seg = std::upper_bound(segments_.begin(), segments_.end(), m.pos,
                                [](uint64_t pos, const Segment& s) { return pos < s.textPos; });
    --seg;
    const uint64_t inSeg = m.pos - seg->textPos;
    m.length = std::min(m.length, seg->length - inSeg);
    *pieceLeft = seg->length - inSeg - m.length;
    m.pos = seg->oldPos + inSeg;
    return m;
  }

 private:
  struct Segment {
    uint64_t textPos;
    uint64_t oldPos;
    uint64_t length;
  };

  static constexpr uint64_t kHashA = 0x9E3779B97F4A7C15ull;
  static constexpr uint64_t kHashB = 0xC2B2AE3D27D4EB4Full;

  static uint64_t gram(const uint8_t* p) {
    uint32_t head;
    std::memcpy(&head, p, 4);
    return (uint64_t{head} << 8) | p[4];
  }
  size_t word(uint64_t x) const { return static_cast<size_t>(((x * kHashA) >> 32) * filter_.size() >> 32); }
  static uint64_t bits(uint64_t x) {
    const uint64_t y = x * kHashB;
    return uint64_t{1} << (y >> 58) | uint64_t{1} << (y >> 52 & 63);
  }

  void buildFilter() {
    filter_.assign(static_cast<size_t>(std::max<uint64_t>(1024, size_ * kFilterBitsPerByte / 64)), 0);
    for (uint64_t i = 0; i + kMinMatch <= size_; ++i) {
      const uint64_t x = gram(text_ + i);
      filter_[word(x)] |= bits(x);
    }
  }

  ReadBuffer copy_;
  const uint8_t* text_ = nullptr;
  uint64_t size_ = 0;
  std::vector<Segment> segments_;
  std::unique_ptr<SuffixIndex> index_;
  std::vector<uint64_t> filter_;
};

struct Candidate {
  Cover cover;
  bool fixed = false;  // a block match: always kept
};

class Finder {
 public:
  Finder(const InputBytes& oldData, const InputBytes& newData, const MatchOptions& o, unsigned threads)
      : oldBytes_(oldData),
        newBytes_(newData),
        oldSize_(oldData.size),
        newSize_(newData.size),
        options_(o),
        threads_(threads),
        pages_(oldData, newData),
        scanBytes_{WindowReader(newData), WindowReader(oldData)},
        stepBytes_{WindowReader(newData), WindowReader(oldData)},
        patternWindow_(newData, 2 * kPattern),
        compare_(oldData, newData) {}

  FoundCovers run() {
    std::vector<Cover> blocks;
    if (oldSize_ >= options_.blockMatchFromSize)
      blocks = BlockMatcher::find(oldBytes_, newBytes_, options_.blockSize, threads_);
    // What the blocks leave of NEW: all the suffix search and the literals will see.
    std::vector<std::pair<uint64_t, uint64_t>> open;
    uint64_t scanned = 0;
    for (uint64_t at = 0, i = 0; i <= blocks.size(); ++i) {
      const uint64_t to = i < blocks.size() ? blocks[i].newPos : newSize_;
      if (to > at) open.emplace_back(at, to);
      if (to > at) scanned += to - at;
      if (i < blocks.size()) at = blocks[i].newEnd();
    }
    literal_.emplace(newBytes_, open, threads_);
    {
      const OldIndex index(oldBytes_, blocks, scanned, threads_);
      uint64_t at = 0;
      for (const Cover& b : blocks) {
        scan(index, at, b.newPos);
        candidates_.push_back({b, true});
        pages_.advanced(b.newEnd() - at);
        at = b.newEnd();
        passOn(false);
      }
      scan(index, at, newSize_);
      passOn(true);
    }
    pages_.now();
    return {finish(), std::move(blocks)};
  }

 private:
  // The steps after the matches run as one pass in NEW order: extend, merge, select, extend
  // again, merge again. Each step holds back at most one cover (the next one's start bounds an
  // extension; the next one may merge into it), so all of them look at bytes near the scan, whose
  // pages can be released behind it. The results are those of running each step over all covers.
  // The scan and the steps behind it each read through windows of their own: sharing them, each
  // would refill what the other moved away from.
  struct Windows {
    WindowReader neu, old;
  };
  struct Held {
    bool has = false;
    Candidate c;
  };
  struct Extending {
    Held held;
    uint64_t lastEnd = 0;  // end of the cover before the held one, as extended
  };

  // Hands the scan's covers on; the last one stays unless `all`, as the scan may still glue onto it.
  void passOn(bool all) {
    const size_t n = all ? candidates_.size() : candidates_.size() - std::min<size_t>(candidates_.size(), 1);
    for (size_t i = 0; i < n; ++i) extendStep(extend1_, &candidates_[i], 1);
    candidates_.erase(candidates_.begin(), candidates_.begin() + static_cast<long>(n));
    if (all) extendStep(extend1_, nullptr, 1);
  }

  // Grows the held cover along its diagonal into the uncovered bytes on either side while enough
  // of them are equal, once the next cover (null: the end) bounds it.
  void extendStep(Extending& e, const Candidate* next, int round) {
    Held& merging = round == 1 ? merge1_ : merge2_;
    if (e.held.has) {
      Cover& c = e.held.c.cover;
      const uint64_t hi = next ? next->cover.newPos : newSize_;
      const uint64_t back = extension(c.newPos, c.oldPos, std::min(c.newPos - e.lastEnd, c.oldPos), -1);
      c.newPos -= back;
      c.oldPos -= back;
      c.length += back;
      c.length += extension(c.newEnd(), c.oldEnd(), std::min(hi - c.newEnd(), oldSize_ - c.oldEnd()), 1);
      e.lastEnd = c.newEnd();
      mergeStep(merging, &e.held.c, round);
    }
    e.held.has = next != nullptr;
    if (next) e.held.c = *next;
    else mergeStep(merging, nullptr, round);
  }

  // Joins covers on one diagonal that are close enough.
  void mergeStep(Held& h, const Candidate* c, int round) {
    if (c && h.has) {
      Candidate& last = h.c;
      if (last.cover.diagonal() == c->cover.diagonal() && c->cover.newPos - last.cover.newEnd() <= kGlueGap &&
          joinable(stepBytes_, last.cover, c->cover)) {
        last.cover.length = c->cover.newEnd() - last.cover.newPos;
        last.fixed = last.fixed || c->fixed;
        return;
      }
    }
    if (h.has) {
      if (round == 1) selectStep(&h.c);
      else kept_.push_back(h.c);
    }
    h.has = c != nullptr;
    if (c) h.c = *c;
    else if (round == 1) selectStep(nullptr);
  }

  // Keeps a cover that pays for its own record.
  void selectStep(const Candidate* c) {
    if (c && !c->fixed) {
      const Cover& v = c->cover;
      const double gain = literal_->of(stepBytes_.neu, v.newPos, v.newEnd()) -
                          diffCost(stepBytes_, v.diagonal(), v.newPos, v.newEnd()) -
                          ctrlCost(v, selected_.has ? &selected_.c.cover : nullptr);
      if (gain < options_.score) return;
    }
    if (c) selected_ = {true, *c};
    extendStep(extend2_, c, 2);
  }

  double ctrlCost(const Cover& c, const Cover* prev) const {
    const uint64_t lastOld = prev ? prev->oldEnd() : 0;
    const uint64_t lastNew = prev ? prev->newEnd() : 0;
    const uint64_t od = c.oldPos >= lastOld ? c.oldPos - lastOld : lastOld - c.oldPos;
    return static_cast<double>(packedUintSize(od, 1) + packedUintSize(c.newPos - lastNew) + packedUintSize(c.length));
  }

  // Estimated cost of the differences of NEW[from, to) against the diagonal.
  double diffCost(Windows& bytes, int64_t diagonal, uint64_t from, uint64_t to) {
    double cost = 0;
    bool inRun = false;
    for (uint64_t at = from; at < to;) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(to - at, kCostPiece));
      const uint8_t* n = bytes.neu.at(at, take);
      const uint8_t* o = bytes.old.at(static_cast<uint64_t>(static_cast<int64_t>(at) + diagonal), take);
      for (size_t i = 0; i < take; ++i) {
        if (n[i] != o[i]) {
          cost += inRun ? 1.0 : 1.5;
          inRun = true;
        } else {
          inRun = false;
        }
      }
      at += take;
    }
    return cost;
  }

  // Whether one cover over both costs less than two records with the bytes between as literals.
  // Differences between two matches are a replaced run: they compress worse than the same bytes
  // as literals and break the zero run in the control section, hence the weight and the break.
  bool joinable(Windows& bytes, const Cover& last, const Cover& next) {
    if (next.newPos <= last.newEnd()) return true;
    const double diffs = diffCost(bytes, last.diagonal(), last.newEnd(), next.newPos);
    if (diffs == 0) return true;
    return diffs * kJoinDiffWeight + kJoinBreakCost <
           literal_->of(bytes.neu, last.newEnd(), next.newPos) + ctrlCost(next, &last);
  }

  bool onDiagonal(int64_t diagonal, uint64_t from, uint64_t to) const {
    const int64_t lo = static_cast<int64_t>(from) + diagonal;
    const int64_t hi = static_cast<int64_t>(to) + diagonal;
    return lo >= 0 && hi <= static_cast<int64_t>(oldSize_);
  }

  void scan(const OldIndex& index, uint64_t from, uint64_t to) {
    uint64_t p = from;
    while (p + kMinMatch <= to) {
      // Searched for with at most kPattern bytes; a match of all of them goes on in OLD.
      const uint64_t length = std::min<uint64_t>(to - p, kPattern);
      const uint8_t* pattern = patternWindow_.at(p, static_cast<size_t>(length));
      if (length >= kFilterAhead + kMinMatch) index.prefetch(pattern + kFilterAhead);
      if (!index.mayMatch(pattern)) {
        ++p;
        continue;
      }
      uint64_t pieceLeft = 0;
      SuffixIndex::Match m = index.longest(pattern, length, &pieceLeft);
      if (m.length == length && length < to - p)
        m.length += compare_.equalRun(m.pos + m.length, p + m.length, std::min(pieceLeft, to - p - m.length));
      if (m.length < kMinMatch) {
        ++p;
        continue;
      }
      const Cover found{m.pos, p, m.length};
      Candidate* prev = candidates_.empty() ? nullptr : &candidates_.back();
      const double ctrl = ctrlCost(found, prev ? &prev->cover : nullptr);
      if (static_cast<double>(m.length) < ctrl + 2) {
        ++p;
        continue;
      }
      if (prev && p - prev->cover.newEnd() <= kGlueGap) {
        Cover& last = prev->cover;
        if (found.diagonal() == last.diagonal() && joinable(scanBytes_, last, found)) {
          last.length = found.newEnd() - last.newPos;
          p = found.newEnd();
          continue;
        }
        if (glue(last, found, ctrl, to)) {
          p = std::max(p + 1, last.newEnd());
          continue;
        }
      }
      candidates_.push_back({found, false});
      p = found.newEnd();
    }
  }

  // Continues the previous cover's diagonal over a new match when its differences there cost
  // less than a record of its own.
  bool glue(Cover& last, const Cover& found, double ctrl, uint64_t limit) {
    const int64_t diagonal = last.diagonal();
    if (!onDiagonal(diagonal, last.newEnd(), found.newEnd())) return false;
    if (diffCost(scanBytes_, diagonal, last.newEnd(), found.newEnd()) > ctrl) return false;
    uint64_t end = found.newPos + found.length * 2 / 3;
    const uint64_t room = std::min(limit, static_cast<uint64_t>(static_cast<int64_t>(oldSize_) - diagonal));
    if (end < room)
      end += compare_.equalRun(static_cast<uint64_t>(diagonal + static_cast<int64_t>(end)), end, room - end);
    while (end > last.newEnd() &&
           *scanBytes_.neu.at(end - 1, 1) !=
               *scanBytes_.old.at(static_cast<uint64_t>(diagonal + static_cast<int64_t>(end) - 1), 1))
      --end;
    if (end <= last.newEnd()) return false;
    last.length = end - last.newPos;
    return true;
  }

  // How far a cover grows along its diagonal into the uncovered bytes on one side while enough
  // of them are equal.
  uint64_t extension(uint64_t newAt, uint64_t oldAt, uint64_t room, int direction) {
    uint64_t equal = 0, best = 0;
    for (uint64_t k = 1; k <= room;) {
      // The bytes of steps k to k + take - 1, read forwards or backwards.
      const size_t take = static_cast<size_t>(std::min<uint64_t>(room - k + 1, kCostPiece));
      const uint8_t* n =
          direction > 0 ? stepBytes_.neu.at(newAt + k - 1, take) : stepBytes_.neu.at(newAt - (k + take - 1), take);
      const uint8_t* o =
          direction > 0 ? stepBytes_.old.at(oldAt + k - 1, take) : stepBytes_.old.at(oldAt - (k + take - 1), take);
      for (size_t j = 0; j < take; ++j, ++k) {
        const size_t i = direction > 0 ? j : take - 1 - j;
        if (n[i] == o[i]) {
          ++equal;
          if (equal > 2 && equal * 1024 >= kExtendRatio * (k + 4)) best = k;
        } else if (k - equal > equal + 32) {
          return best;
        }
      }
    }
    return best;
  }

  std::vector<Cover> finish() const {
    std::vector<Cover> covers;
    uint64_t at = 0;
    for (const Candidate& c : kept_) {
      Cover v = c.cover;
      if (v.newPos < at) {  // never overlap, whatever the steps above did
        const uint64_t cut = at - v.newPos;
        if (cut >= v.length) continue;
        v.newPos += cut;
        v.oldPos += cut;
        v.length -= cut;
      }
      if (v.length == 0 || v.oldEnd() > oldSize_ || v.newEnd() > newSize_) continue;
      while (v.length > kMaxCoverLength) {
        covers.push_back({v.oldPos, v.newPos, kMaxCoverLength});
        v.oldPos += kMaxCoverLength;
        v.newPos += kMaxCoverLength;
        v.length -= kMaxCoverLength;
      }
      covers.push_back(v);
      at = v.newEnd();
    }
    return covers;
  }

  InputBytes oldBytes_;
  InputBytes newBytes_;
  uint64_t oldSize_;
  uint64_t newSize_;
  MatchOptions options_;
  unsigned threads_;
  std::optional<LiteralCost> literal_;
  PageRelease pages_;
  Windows scanBytes_, stepBytes_;
  WindowReader patternWindow_;
  RunComparer compare_;
  std::vector<Candidate> candidates_;  // the scan's, not yet handed on
  Extending extend1_, extend2_;
  Held merge1_, merge2_, selected_;
  std::vector<Candidate> kept_;
};

}  // namespace

FoundCovers CoverFinder::find(const InputBytes& oldData, const InputBytes& newData, const MatchOptions& options,
                              unsigned threads) {
  if (oldData.size == 0 || newData.size == 0) return {};
  return Finder(oldData, newData, options, std::max(threads, 1u)).run();
}

}  // namespace vorlane::hdiff
