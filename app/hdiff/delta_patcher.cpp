#include "app/hdiff/delta_patcher.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "app/hdiff/file_io.h"
#include "app/hdiff/packed_uint.h"
#include "app/hdiff/parallel.h"
#include "app/hdiff/section_reader.h"

namespace vorlane::hdiff {

namespace {

// Pieces of copies and of the output: fewer, larger reads and writes cost less system time;
// larger ones gained none and stayed resident.
constexpr size_t kChunk = size_t{1} << 19;
constexpr size_t kGrowStep = size_t{1} << 20;
constexpr size_t kOutBuffer = kChunk;
// Unchanged old bytes from this many on are spliced from the old file into the output rather than
// read through the buffer, where both files allow it; the pipe holds a buffer's worth with room
// for the pieces' partly used pages.
constexpr size_t kMinSplice = size_t{32} << 10;
constexpr size_t kSplicePipe = 2 * kOutBuffer;
// From this new size on, an HDIFF13 delta is applied in parts by range of the output, each on its
// own thread with its own readers of the delta. Every part decodes the sections from their start,
// so this pays only when copies from the old file are most of the work.
constexpr uint64_t kSplitFrom = uint64_t{8} << 20;
constexpr uint64_t kMinPart = uint64_t{4} << 20;
constexpr uint64_t kMaxSplitSections = uint64_t{64} << 20;
constexpr unsigned kPartsPerThread = 4;
// What the parts applied at once may hold for their section decoders and output buffers.
constexpr uint64_t kPartsMemory = uint64_t{4} << 20;

[[noreturn]] void corrupt(const char* what) { fail(Failure::Corrupt, what); }

// HDIFF13 differences: a run-length code over a stream one byte per new byte.
class RleDiffDecoder {
 public:
  RleDiffDecoder(SectionReader& ctrl, SectionReader& code) : ctrl_(ctrl), code_(code) {}

  // How many of the next n > 0 bytes have no difference.
  size_t unchanged(size_t n) {
    if (left_ == 0) load();
    return type_ == 0 ? static_cast<size_t>(std::min<uint64_t>(n, left_)) : 0;
  }
  // Passes over n bytes unchanged() counted.
  void skipUnchanged(size_t n) { left_ -= n; }

  void skip(uint64_t n) {
    while (n > 0) {
      if (left_ == 0) load();
      const uint64_t take = std::min(n, left_);
      if (type_ == 3) {
        for (uint64_t done = 0; done < take;) {
          const uint8_t* p = nullptr;
          const size_t got = code_.peek(&p, static_cast<size_t>(std::min<uint64_t>(take - done, kChunk)));
          if (got == 0) corrupt("difference code ends early");
          code_.skip(got);
          done += got;
        }
      }
      left_ -= take;
      n -= take;
    }
  }

  void addTo(uint8_t* buf, size_t n) {
    while (n > 0) {
      if (left_ == 0) load();
      size_t take = static_cast<size_t>(std::min<uint64_t>(n, left_));
      switch (type_) {
        case 0:
          break;
        case 1:
          for (size_t i = 0; i < take; ++i) buf[i] = static_cast<uint8_t>(buf[i] - 1);
          break;
        case 2:
          for (size_t i = 0; i < take; ++i) buf[i] = static_cast<uint8_t>(buf[i] + value_);
          break;
        default: {
          const uint8_t* p = nullptr;
          take = code_.peek(&p, take);
          if (take == 0) corrupt("difference code ends early");
          for (size_t i = 0; i < take; ++i) buf[i] = static_cast<uint8_t>(buf[i] + p[i]);
          code_.skip(take);
        }
      }
      buf += take;
      n -= take;
      left_ -= take;
    }
  }

  void finish() const {
    if (left_ != 0 || ctrl_.remaining() != 0) corrupt("difference control longer than the new data");
  }

 private:
  void load() {
    const auto e = readPackedUint([this] { return ctrl_.next(); }, 2);
    if (!e) corrupt("difference control ends early");
    if (e->value == std::numeric_limits<uint64_t>::max()) corrupt("difference run too long");
    left_ = e->value + 1;
    type_ = e->tag;
    if (type_ == 2) value_ = code_.byte();
  }

  SectionReader& ctrl_;
  SectionReader& code_;
  uint64_t left_ = 0;
  unsigned type_ = 0;
  uint8_t value_ = 0;
};

// HDIFFSF20 differences of one step: alternating zero runs and literal runs, zero run first.
class Rle0Decoder {
 public:
  Rle0Decoder(const uint8_t* data, size_t size) : pos_(data), end_(data + size) {}

  // How many of the next n > 0 bytes have no difference.
  size_t unchanged(size_t n) {
    while (zeros_ == 0 && literals_ == 0) next();
    return static_cast<size_t>(std::min<uint64_t>(n, zeros_));
  }
  // Passes over n bytes unchanged() counted.
  void skipUnchanged(size_t n) { zeros_ -= n; }

  void addTo(uint8_t* buf, size_t n) {
    while (n > 0) {
      if (zeros_ > 0) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, zeros_));
        zeros_ -= take;
        buf += take;
        n -= take;
      } else if (literals_ > 0) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, literals_));
        for (size_t i = 0; i < take; ++i) buf[i] = static_cast<uint8_t>(buf[i] + pos_[i]);
        pos_ += take;
        literals_ -= take;
        buf += take;
        n -= take;
      } else {
        next();
      }
    }
  }

 private:
  void next() {
    const auto v = decodePackedUint(pos_, end_);
    if (!v) corrupt("step differences end early");
    if (expectZeros_) {
      zeros_ = v->value;
    } else {
      if (v->value > static_cast<uint64_t>(end_ - pos_)) corrupt("step literal run passes the step end");
      literals_ = v->value;
    }
    expectZeros_ = !expectZeros_;
  }

  const uint8_t* pos_;
  const uint8_t* end_;
  uint64_t zeros_ = 0;
  uint64_t literals_ = 0;
  bool expectZeros_ = true;
};

// Collects one part's output for large writes. Old bytes are read straight into it and the
// differences added in place; long unchanged ones are spliced in at the write instead, where the
// old content and the output are files, and the buffer keeps their place.
//
// Its writes end on multiples of its size in the output, so that all but a part's first start on
// one: the page cache takes such a write in a few large folios, and one starting anywhere else in
// many small ones, which cost a tenth more CPU over the whole output.
//
// The kernel's copy of a piece takes several times as long when its destination starts 1 to 31
// bytes past its source's place in a page (each load waits on the store before it). The buffer
// therefore starts at the output's place in a page, or half a page from it, which keeps the copy
// into the output clear of that; a read of old bytes that would land there moves the buffer and
// what it holds by half a page.
class OutputBuffer {
 public:
  OutputBuffer(OutputSink& sink, uint64_t at, const OldContent& old)
      : sink_(sink), old_(old), at_(at), buf_(kOutBuffer + kPage) {
    if (old.fd() >= 0 && sink.fd() >= 0) splice_ = SplicedWrite::make(kSplicePipe);
    place();
  }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Space at `*p` at the end of the buffer for up to n > 0 bytes: how many, at least one.
  size_t room(size_t n, uint8_t** p) {
    if (used_ == limit_) flush();
    *p = start_ + used_;
    return std::min(n, limit_ - used_);
  }
  // The same for bytes to be read from `from` in the old file. While old bytes may be spliced,
  // reads start short and double while none is, so that the next long unchanged run is not read
  // with the changed bytes before it.
  size_t roomToRead(size_t n, uint64_t from, uint8_t** p) {
    if (splice_) {
      n = std::min(n, readStep_);
      readStep_ = std::min(2 * readStep_, kOutBuffer);
    }
    const size_t got = room(n, p);
    if (slowCopy(reinterpret_cast<uintptr_t>(*p), from)) {
      const uint8_t* held = start_;
      shift_ ^= kPage / 2;
      place();
      std::memmove(start_, held, used_);
      *p = start_ + used_;
    }
    return got;
  }
  void commit(size_t n) { used_ += n; }
  // Takes up to n unchanged bytes of the old content at `from` to splice in: how many, 0 when they
  // are to be read into the buffer.
  size_t takeOld(uint64_t from, size_t n) {
    if (!splice_ || n < kMinSplice) return 0;
    if (used_ == limit_) flush();  // which may find that splicing fails
    if (!splice_ || slowCopy(at_ + used_, from)) return 0;
    const size_t take = std::min(n, limit_ - used_);
    pieces_.push_back({used_, from, take});
    used_ += take;
    readStep_ = kMinSplice;
    return take;
  }
  void write(const uint8_t* p, size_t n) {
    while (n > 0) {
      uint8_t* to = nullptr;
      const size_t take = room(n, &to);
      std::memcpy(to, p, take);
      commit(take);
      p += take;
      n -= take;
    }
  }
  void flush() {
    if (!pieces_.empty()) spliceOut();
    else if (used_ > 0) sink_.writeAt(at_, start_, used_);
    at_ += used_;
    used_ = 0;
    place();
  }

 private:
  static constexpr uint64_t kPage = 4096;

  struct Piece {
    size_t at;  // in the buffer
    uint64_t from;
    size_t n;
  };

  // Whether the kernel's copy from `from` to `to` (page offsets count) is a slow one.
  static bool slowCopy(uint64_t to, uint64_t from) {
    const uint64_t past = (to - from) & (kPage - 1);
    return past != 0 && past < 32;
  }

  // Writes the buffer with the old pieces in their places. Where the old file cannot be spliced
  // from, or the output not spliced to, later pieces are read instead.
  void spliceOut() {
    splice_->begin(sink_.fd(), at_);
    bool spliced = true;
    size_t done = 0;
    for (const Piece& p : pieces_) {
      if (p.at > done) splice_->addBytes(start_ + done, p.at - done);
      spliced = spliced && splice_->addFile(old_.fd(), p.from, p.n);
      if (!spliced) {
        old_.read(p.from, start_ + p.at, p.n);
        splice_->addBytes(start_ + p.at, p.n);
      }
      done = p.at + p.n;
    }
    if (used_ > done) splice_->addBytes(start_ + done, used_ - done);
    splice_->finish();
    pieces_.clear();
    if (!spliced || !splice_->outputTakesSplices()) splice_.reset();
  }

  void place() {
    const auto address = reinterpret_cast<uintptr_t>(buf_.data());
    start_ = buf_.data() + ((at_ + shift_ - address) & (kPage - 1));
    limit_ = kOutBuffer - at_ % kOutBuffer;
  }

  OutputSink& sink_;
  const OldContent& old_;
  uint64_t at_;
  ReadBuffer buf_;
  std::unique_ptr<SplicedWrite> splice_;  // none: every old byte goes through the buffer
  std::vector<Piece> pieces_;
  size_t readStep_ = kMinSplice;
  uint64_t shift_ = 0;  // 0 or half a page
  uint8_t* start_ = nullptr;
  size_t limit_ = 0;  // what the buffer takes before its next write: up to a multiple of its size
  size_t used_ = 0;
};

void copyLiteral(SectionReader& from, uint64_t n, OutputBuffer& out) {
  while (n > 0) {
    const uint8_t* p = nullptr;
    const size_t got = from.peek(&p, static_cast<size_t>(std::min<uint64_t>(n, kChunk)));
    if (got == 0) corrupt("new data ends early");
    out.write(p, got);
    from.skip(got);
    n -= got;
  }
}

void skipLiteral(SectionReader& from, uint64_t n) {
  while (n > 0) {
    const uint8_t* p = nullptr;
    const size_t got = from.peek(&p, static_cast<size_t>(std::min<uint64_t>(n, kChunk)));
    if (got == 0) corrupt("new data ends early");
    from.skip(got);
    n -= got;
  }
}

template <typename Diff>
void copyCover(const OldContent& old, uint64_t oldPos, uint64_t length, Diff& diff, OutputBuffer& out) {
  while (length > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(length, kChunk));
    size_t n = out.takeOld(oldPos, diff.unchanged(want));
    if (n > 0) {
      diff.skipUnchanged(n);
    } else {
      uint8_t* p = nullptr;
      n = out.roomToRead(want, oldPos, &p);
      old.read(oldPos, p, n);
      diff.addTo(p, n);
      out.commit(n);
    }
    oldPos += n;
    length -= n;
  }
}

struct CoverCursor {
  uint64_t lastOldEnd = 0;
  uint64_t lastNewEnd = 0;
};

struct DecodedCover {
  uint64_t oldPos;
  uint64_t newPos;
  uint64_t length;
};

// Resolves one record against the end of the previous cover and checks it against both sizes.
DecodedCover resolveCover(const PackedUint& oldDelta, uint64_t newGap, uint64_t length, const CoverCursor& at,
                          const DeltaHeader& h) {
  DecodedCover c{};
  if (oldDelta.tag) {
    if (oldDelta.value > at.lastOldEnd) corrupt("cover starts before the old data");
    c.oldPos = at.lastOldEnd - oldDelta.value;
  } else {
    if (oldDelta.value > h.oldSize - std::min(at.lastOldEnd, h.oldSize)) corrupt("cover starts past the old data");
    c.oldPos = at.lastOldEnd + oldDelta.value;
  }
  if (newGap > h.newSize - at.lastNewEnd) corrupt("cover starts past the new data");
  c.newPos = at.lastNewEnd + newGap;
  c.length = length;
  if (length > h.newSize - c.newPos) corrupt("cover ends past the new data");
  if (length > h.oldSize - c.oldPos) corrupt("cover ends past the old data");
  return c;
}

// Readers of the four HDIFF13 sections, each part of the work has its own. They share one input
// buffer.
struct Hdiff13Sections {
  std::vector<uint8_t> input;
  std::unique_ptr<SectionReader> covers, ctrl, code, data;

  Hdiff13Sections(const InputFile& delta, const DeltaHeader& h) {
    uint64_t offset = h.dataOffset;
    auto open = [&](const SectionInfo& s) {
      auto r = std::make_unique<SectionReader>(delta, offset, s.storedSize(), s.size, s.compressedSize != 0,
                                               Failure::Corrupt, &input);
      offset += s.storedSize();
      return r;
    };
    covers = open(h.sections[0]);
    ctrl = open(h.sections[1]);
    code = open(h.sections[2]);
    data = open(h.sections[3]);
  }
};

// Rebuilds output bytes [from, to); the part that reaches the end of the new data also checks
// that every section was used up exactly.
void applyHdiff13Range(const InputFile& delta, const DeltaHeader& h, const OldContent& old, OutputSink& sink,
                       uint64_t from, uint64_t to) {
  Hdiff13Sections s(delta, h);
  RleDiffDecoder diff(*s.ctrl, *s.code);
  OutputBuffer out(sink, from, old);
  const bool last = to == h.newSize;
  uint64_t pos = 0;  // output position of the next byte in stream order
  // Literal bytes up to `end`: only those inside the range are produced.
  auto literal = [&](uint64_t end) {
    if (pos < from) {
      const uint64_t skip = std::min(end, from) - pos;
      skipLiteral(*s.data, skip);
      diff.skip(skip);
      pos += skip;
    }
    if (pos < end && pos < to) {
      const uint64_t take = std::min(end, to) - pos;
      copyLiteral(*s.data, take, out);
      diff.skip(take);
      pos += take;
    }
  };

  CoverCursor at;
  auto next = [&] { return s.covers->next(); };
  for (uint64_t i = 0; i < h.coverCount; ++i) {
    const auto oldDelta = readPackedUint(next, 1);
    const auto newGap = readPackedUint(next);
    const auto length = readPackedUint(next);
    if (!oldDelta || !newGap || !length) corrupt("cover records end early");
    const DecodedCover c = resolveCover(*oldDelta, newGap->value, length->value, at, h);
    literal(c.newPos);
    if (!last && pos >= to) break;
    uint64_t oldPos = c.oldPos;
    const uint64_t end = c.newPos + c.length;
    if (pos < from) {
      const uint64_t skip = std::min(end, from) - pos;
      diff.skip(skip);
      oldPos += skip;
      pos += skip;
    }
    if (pos < end) {
      const uint64_t take = std::min(end, to) - pos;
      copyCover(old, oldPos, take, diff, out);
      pos += take;
    }
    at.lastOldEnd = c.oldPos + c.length;
    at.lastNewEnd = end;
    if (!last && pos >= to) break;
  }
  literal(h.newSize);
  out.flush();
  if (!last) return;

  if (s.covers->remaining() != 0) corrupt("more cover records than announced");
  diff.finish();
  if (s.code->remaining() != 0) corrupt("difference code left unread");
  if (s.data->remaining() != 0) corrupt("new data left unread");
  s.covers->finish();
  s.ctrl->finish();
  s.code->finish();
  s.data->finish();
}

// How many parts the work may be split into: one unless the output is large, copies dominate
// and every compressed section is a single frame small enough to decode once per part. A few
// parts a thread even out threads that get less of the machine than others.
unsigned hdiff13Parts(const InputFile& delta, const DeltaHeader& h, unsigned threads) {
  if (threads <= 1 || h.newSize < kSplitFrom) return 1;
  uint64_t sections = 0, offset = h.dataOffset;
  for (const SectionInfo& s : h.sections) {
    sections += s.size;
    if (s.compressedSize != 0 && !SectionReader::singleFrame(delta, offset, s.compressedSize, s.size)) return 1;
    offset += s.storedSize();
  }
  if (sections > h.newSize / 8 || sections > kMaxSplitSections) return 1;
  // Each part decodes the sections up to its start: all of them together no more than a quarter
  // of the output size.
  const uint64_t byDecoding = sections > 0 ? h.newSize / (2 * sections) : std::numeric_limits<uint64_t>::max();
  return static_cast<unsigned>(std::min({uint64_t{kPartsPerThread} * threads, h.newSize / kMinPart, byDecoding}));
}

// How many parts may be applied at once: a compressed section's decoder holds up to the whole
// decoded section, and every part has its own.
unsigned partsAtOnce(const DeltaHeader& h, unsigned threads) {
  uint64_t perPart = kOutBuffer;
  for (const SectionInfo& s : h.sections)
    if (s.compressedSize != 0) perPart += s.size;
  return static_cast<unsigned>(std::clamp<uint64_t>(kPartsMemory / perPart, 1, std::max(threads, 1u)));
}

void applyHdiff13(const InputFile& delta, const DeltaHeader& h, const OldContent& old, OutputSink& out,
                  unsigned threads) {
  threads = partsAtOnce(h, threads);
  const unsigned parts = hdiff13Parts(delta, h, threads);
  if (parts <= 1) {
    applyHdiff13Range(delta, h, old, out, 0, h.newSize);
    return;
  }
  auto bound = [&](size_t i) { return i == parts ? h.newSize : h.newSize / parts * i; };
  runParallel(parts, threads, [&](size_t i) { applyHdiff13Range(delta, h, old, out, bound(i), bound(i + 1)); });
}

void readBlock(SectionReader& from, uint64_t n, std::vector<uint8_t>& buf) {
  if (n > from.remaining()) corrupt("step passes the end of the stream");
  buf.clear();
  // Grown as the bytes arrive, so that a lying size cannot make us allocate more than the data.
  while (buf.size() < n) {
    const size_t at = buf.size();
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n - at, kGrowStep));
    buf.resize(at + take);
    from.read(buf.data() + at, take);
  }
}

void applySf20(const InputFile& delta, const DeltaHeader& h, const OldContent& old, OutputSink& sink) {
  const bool compressed = h.streamCompressedSize != 0;
  SectionReader stream(delta, h.dataOffset, compressed ? h.streamCompressedSize : h.streamSize, h.streamSize,
                       compressed, Failure::Corrupt);
  std::vector<uint8_t> coverBytes, rleBytes;
  OutputBuffer out(sink, 0, old);
  auto next = [&] { return stream.next(); };
  uint64_t left = h.coverCount;
  CoverCursor at;
  while (left > 0) {
    const auto coverSize = readPackedUint(next);
    const auto rleSize = readPackedUint(next);
    if (!coverSize || !rleSize) corrupt("step header ends early");
    if (coverSize->value > h.stepMemSize || rleSize->value > h.stepMemSize ||
        coverSize->value + rleSize->value > h.stepMemSize)
      corrupt("step larger than announced");
    readBlock(stream, coverSize->value, coverBytes);
    readBlock(stream, rleSize->value, rleBytes);
    Rle0Decoder diff(rleBytes.data(), rleBytes.size());
    const uint8_t* p = coverBytes.data();
    const uint8_t* end = p + coverBytes.size();
    while (p < end) {
      if (left == 0) corrupt("more cover records than announced");
      const auto oldDelta = decodePackedUint(p, end, 1);
      const auto newGap = oldDelta ? decodePackedUint(p, end) : std::nullopt;
      const auto length = newGap ? decodePackedUint(p, end) : std::nullopt;
      if (!length) corrupt("cover record cut by the step end");
      const DecodedCover c = resolveCover(*oldDelta, newGap->value, length->value, at, h);
      copyLiteral(stream, newGap->value, out);
      --left;
      if (c.length > 0) copyCover(old, c.oldPos, c.length, diff, out);
      else if (left != 0) corrupt("empty cover before the last one");
      at.lastOldEnd = c.oldPos + c.length;
      at.lastNewEnd = c.newPos + c.length;
    }
  }
  out.flush();
  if (at.lastNewEnd != h.newSize) corrupt("covers end before the new data");
  if (stream.remaining() != 0) corrupt("stream data left unread");
  stream.finish();
}

}  // namespace

void DeltaPatcher::apply(const InputFile& delta, const DeltaHeader& header, const OldContent& old, OutputSink& out,
                         unsigned threads) {
  if (header.oldSize != old.size()) fail(Failure::OldSize, "old content is not the size this delta was made for");
  if (header.format == DeltaFormat::Hdiff13) applyHdiff13(delta, header, old, out, threads);
  else applySf20(delta, header, old, out);
}

}  // namespace vorlane::hdiff
