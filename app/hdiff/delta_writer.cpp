/*
 * Turns a list of covers into an HDIFF13 file holding cover records, run-length control,
 * run-length code and the new bytes outside covers. The differences are encoded once to learn the
 * section sizes, and the header goes out with placeholders for the compressed sizes. Each section
 * is then compressed, or rewritten raw from the same offset when that gains nothing, and the
 * placeholders are filled in last. A section may therefore be produced more than once and must
 * come out the same each time. Covers must be ordered by new position without overlap, because the
 * gaps between them are unsigned differences.
 */
#include "app/hdiff/delta_writer.h"

#include <zstd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "app/hdiff/byte_sink.h"
#include "app/hdiff/delta_error.h"
#include "app/hdiff/file_io.h"
#include "app/hdiff/packed_uint.h"
#include "app/hdiff/suffix_index.h"

namespace vorlane::hdiff {

namespace {

constexpr size_t kWriteChunk = size_t{1} << 16;
// A longer run is split into several control entries: 2^31 equal bytes become an entry for 2^31 −
// 1 and one for 1.
constexpr uint64_t kMaxRun = (uint64_t{1} << 31) - 1;
// Run-length sections up to this size are made once and kept in memory.
constexpr size_t kKeepSection = size_t{32} << 20;

// Collects small writes before passing them on.
class BufferedSink {
 public:
  explicit BufferedSink(ByteSink& to) : to_(to) { buf_.reserve(kWriteChunk); }
  void put(uint8_t b) {
    buf_.push_back(b);
    if (buf_.size() >= kWriteChunk) flush();
  }
  void putPacked(uint64_t v, unsigned tagBits, unsigned tag) {
    appendPackedUint(buf_, v, tagBits, tag);
    if (buf_.size() >= kWriteChunk) flush();
  }
  // No destructor does this, so the owner must call it after the last put or the tail is lost.
  void flush() {
    if (!buf_.empty()) to_.write(buf_.data(), buf_.size());
    buf_.clear();
  }

 private:
  ByteSink& to_;
  std::vector<uint8_t> buf_;
};

// Run-length code of the difference stream into control entries (type in two tag bits, count − 1)
// and code bytes. Short runs become literals; a single pending literal becomes a run of one.
class RleEncoder {
 public:
  RleEncoder(ByteSink& ctrl, ByteSink& code) : ctrl_(ctrl), code_(code) {}

  // Nothing is written until the value changes, so runs join across calls: zeros at the end of one
  // cover, in the gap and at the start of the next make one run.
  void addRun(uint8_t v, uint64_t n) {
    if (n == 0) return;
    if (runLength_ > 0 && v == runValue_) {
      runLength_ += n;
      return;
    }
    endRun();
    runValue_ = v;
    runLength_ = n;
  }

  void addBytes(const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n) {
      const uint8_t v = p[i];
      size_t j = i + 1;
      while (j < n && p[j] == v) ++j;
      addRun(v, j - i);
      i = j;
    }
  }

  // Ending the run may add literals, so those are flushed after it, and the two buffers last.
  void finish() {
    endRun();
    flushLiterals();
    ctrl_.flush();
    code_.flush();
  }

 private:
  void endRun() {
    if (runLength_ == 0) return;
    // Runs of 0 and 0xFF need no code byte and pay from two on; other values cost one and need
    // three. So 5 5 stays two literals, while 5 5 5 becomes one type 2 entry with count − 1 = 2
    // and a single code byte 5.
    const bool worth = (runValue_ == 0 || runValue_ == 0xFF) ? runLength_ >= 2 : runLength_ >= 3;
    if (worth) {
      // Pending literals precede this run in the new data, so their entry and code bytes must go
      // out first.
      flushLiterals();
      const unsigned type = runValue_ == 0 ? 0 : runValue_ == 0xFF ? 1 : 2;
      for (uint64_t left = runLength_; left > 0;) {
        const uint64_t n = std::min(left, kMaxRun);
        ctrl_.putPacked(n - 1, 2, type);
        if (type == 2) code_.put(runValue_);
        left -= n;
      }
    } else {
      for (uint64_t i = 0; i < runLength_; ++i) addLiteral(runValue_);
    }
    runLength_ = 0;
  }

  // The first pending literal is held back: alone it is written as a run of one instead.
  void addLiteral(uint8_t v) {
    if (pending_ == 0) {
      held_ = v;
    } else {
      // The second literal releases the held one, which keeps the code bytes in stream order.
      if (pending_ == 1) code_.put(held_);
      code_.put(v);
    }
    ++pending_;
  }

  void flushLiterals() {
    // The code bytes of two or more literals are already out; only their type 3 entry is still
    // due.
    if (pending_ >= 2) {
      ctrl_.putPacked(pending_ - 1, 2, 3);
    } else if (pending_ == 1) {
      if (held_ == 0) {
        ctrl_.putPacked(0, 2, 0);
      } else if (held_ == 0xFF) {
        ctrl_.putPacked(0, 2, 1);
      } else {
        code_.put(held_);
        ctrl_.putPacked(0, 2, 2);
      }
    }
    pending_ = 0;
  }

  BufferedSink ctrl_;
  BufferedSink code_;
  uint8_t runValue_ = 0;
  uint64_t runLength_ = 0;
  uint64_t pending_ = 0;
  uint8_t held_ = 0;
};

// Feeds the difference stream (new − old inside covers, 0 elsewhere) to the encoder. Where a
// cover runs over a span known to be equal in both files the differences are zero without
// looking; the rest is read in pieces.
class DifferenceSource {
 public:
  // The cover lists are kept by reference and must outlive this object.
  DifferenceSource(const InputBytes& oldData, const InputBytes& newData, const std::vector<Cover>& covers,
                   const std::vector<Cover>& equal)
      : old_(oldData), new_(newData), covers_(covers), equal_(equal) {}

  // The index e only moves forward, so the equal spans must be ordered by new position, as the
  // covers are. For a cover over new bytes 100 to 200 and an equal span at 150 to 180 on the same
  // diagonal, it compares 100 to 150, adds 30 zeros, then compares 180 to 200.
  void encode(RleEncoder& rle) {
    uint64_t pos = 0;
    size_t e = 0;
    for (const Cover& c : covers_) {
      // Bytes outside covers still take a zero difference each, because the patcher consumes one
      // difference for every new byte, literal ones included.
      rle.addRun(0, c.newPos - pos);
      uint64_t at = c.newPos;
      while (at < c.newEnd()) {
        while (e < equal_.size() && equal_[e].newEnd() <= at) ++e;
        uint64_t to = c.newEnd();
        if (e < equal_.size() && equal_[e].newPos < to) {
          const Cover& q = equal_[e];
          // An equal span helps only if it pairs the new bytes with the same old bytes as this
          // cover, hence the diagonal check.
          if (q.newPos <= at && q.diagonal() == c.diagonal()) {
            const uint64_t zeros = std::min(q.newEnd(), to) - at;
            rle.addRun(0, zeros);
            at += zeros;
            continue;
          }
          // A span that begins later ends this comparison at its start. One that is already
          // running on another diagonal is no use, so the comparison may go on to the next span.
          if (q.newPos > at) to = q.newPos;
          else if (e + 1 < equal_.size()) to = std::min(to, equal_[e + 1].newPos);
        }
        compare(c.oldPos + (at - c.newPos), at, to - at, rle);
        at = to;
      }
      pos = c.newEnd();
    }
    rle.addRun(0, new_.size - pos);
    rle.finish();
  }

 private:
  // Alternates between an equal stretch, added as one zero run, and a differing stretch gathered
  // in diff_, which fits because a piece is at most kWriteChunk bytes.
  void compare(uint64_t oldPos, uint64_t newPos, uint64_t n, RleEncoder& rle) {
    for (uint64_t done = 0; done < n;) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(kWriteChunk, n - done));
      const uint8_t* o = old_.view(oldPos + done, take, oldBuf_.reserve(kWriteChunk));
      const uint8_t* w = new_.view(newPos + done, take, newBuf_.reserve(kWriteChunk));
      for (size_t i = 0; i < take;) {
        const size_t same = static_cast<size_t>(commonPrefix(o + i, w + i, take - i));
        rle.addRun(0, same);
        i += same;
        size_t j = i;
        while (j < take && o[j] != w[j]) {
          // Differences wrap modulo 256: old 2 and new 1 give 0xFF, the value that has a run type
          // of its own.
          diff_.data()[j - i] = static_cast<uint8_t>(w[j] - o[j]);
          ++j;
        }
        rle.addBytes(diff_.data(), j - i);
        i = j;
      }
      done += take;
    }
  }

  InputBytes old_, new_;
  const std::vector<Cover>& covers_;
  const std::vector<Cover>& equal_;
  ReadBuffer oldBuf_, newBuf_;
  ReadBuffer diff_{kWriteChunk};
};

// Keeps what it is given while that stays under a limit; counts all of it.
class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(size_t limit) : limit_(limit) {}
  void write(const uint8_t* data, size_t n) override {
    count_ += n;
    // A section of exactly the limit is still kept. Past it the bytes go but counting continues,
    // since the header needs the full size.
    if (kept_ && count_ <= limit_) bytes_.insert(bytes_.end(), data, data + n);
    else if (kept_) dropAll();
  }
  uint64_t count() const { return count_; }
  bool kept() const { return kept_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void dropAll() {
    kept_ = false;
    // Swapping with an empty vector releases the memory, which clear() would hold on to.
    std::vector<uint8_t>().swap(bytes_);
  }
  size_t limit_;
  uint64_t count_ = 0;
  bool kept_ = true;
  std::vector<uint8_t> bytes_;
};

// Takes the unwanted one of the encoder's two streams when a single section is made again.
class NullSink final : public ByteSink {
 public:
  void write(const uint8_t*, size_t) override {}
};

// Compresses one section straight into the output; gives up as soon as the result is no smaller
// than the raw section, which is then stored raw instead.
class ZstdSectionSink final : public ByteSink {
 public:
  ZstdSectionSink(AtomicFileWriter& out, uint64_t size, const CompressionOptions& options)
      : out_(out), size_(size), buf_(ZSTD_CStreamOutSize()) {
    cctx_ = ZSTD_createCCtx();
    if (!cctx_) fail(Failure::Write, "cannot create zstd compressor");
    // The window shrinks to the smallest power of two that holds the section, but not below 2^10:
    // 100000 bytes with a maximum of 24 give 17, as 2^16 is too small.
    int windowLog = std::clamp(options.windowLogMax, 10, 30);
    while (windowLog - 1 >= 10 && (uint64_t{1} << (windowLog - 1)) >= size) --windowLog;
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_compressionLevel, std::clamp(options.level, 0, 22));
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_windowLog, windowLog);
    // The pledge must match the bytes written exactly, or zstd reports an error when the frame
    // ends.
    ZSTD_CCtx_setPledgedSrcSize(cctx_, size);
  }
  ~ZstdSectionSink() override { ZSTD_freeCCtx(cctx_); }

  void write(const uint8_t* data, size_t n) override {
    // After a cancel further input is ignored, so the section's producer can simply run to its
    // end.
    ZSTD_inBuffer in{data, n, 0};
    while (!cancelled_ && in.pos < in.size) run(in, ZSTD_e_continue);
  }

  // True when the compressed section was kept.
  bool finish() {
    ZSTD_inBuffer in{nullptr, 0, 0};
    // Ending a frame may take several calls; zstd returns 0 once everything is flushed.
    while (!cancelled_ && run(in, ZSTD_e_end) != 0) {
    }
    return !cancelled_;
  }
  uint64_t compressedSize() const { return written_; }

 private:
  size_t run(ZSTD_inBuffer& in, ZSTD_EndDirective mode) {
    ZSTD_outBuffer out{buf_.data(), buf_.size(), 0};
    const size_t r = ZSTD_compressStream2(cctx_, &out, &in, mode);
    if (ZSTD_isError(r)) fail(Failure::Write, std::string("zstd: ") + ZSTD_getErrorName(r));
    out_.write(buf_.data(), out.pos);
    written_ += out.pos;
    // Equal size counts as no gain too. A kept result is thus always smaller than the raw section,
    // which the reserved header fields rely on. Output already written stays in the file for the
    // caller to overwrite.
    if (written_ >= size_) cancelled_ = true;
    return r;
  }

  AtomicFileWriter& out_;
  uint64_t size_;
  ZSTD_CCtx* cctx_ = nullptr;
  std::vector<uint8_t> buf_;
  uint64_t written_ = 0;
  bool cancelled_ = false;
};

}  // namespace

void DeltaWriter::writeHdiff13(const InputBytes& oldData, const InputBytes& newData, const std::vector<Cover>& covers,
                               const std::vector<Cover>& equal, const CompressionOptions& compression,
                               AtomicFileWriter& out) {
  const uint64_t newSize = newData.size;
  std::vector<uint8_t> coverBytes;
  uint64_t covered = 0;
  uint64_t lastOldEnd = 0, lastNewEnd = 0;
  for (const Cover& c : covers) {
    // The old position is stored as a distance from the previous cover's old end, with the tag bit
    // set for going back: after an end at 500, a start at 480 is stored as 20 with tag 1.
    if (c.oldPos >= lastOldEnd) appendPackedUint(coverBytes, c.oldPos - lastOldEnd, 1, 0);
    else appendPackedUint(coverBytes, lastOldEnd - c.oldPos, 1, 1);
    appendPackedUint(coverBytes, c.newPos - lastNewEnd);
    appendPackedUint(coverBytes, c.length);
    lastOldEnd = c.oldEnd();
    lastNewEnd = c.newEnd();
    covered += c.length;
  }

  // One pass gives the sizes of the run-length sections and, unless they are too large, their
  // bytes; otherwise each is made again in a pass of its own when it is written.
  MemorySink ctrlBytes(kKeepSection), codeBytes(kKeepSection);
  {
    RleEncoder rle(ctrlBytes, codeBytes);
    // encode() also finishes the encoder, so both counts are complete after this.
    DifferenceSource(oldData, newData, covers, equal).encode(rle);
  }

  // Writes one section in full to the given sink. It must yield exactly the size put in the
  // header, also on a second call after compression was given up.
  auto emitSection = [&](int section, ByteSink& sink) {
    switch (section) {
      case 0:
        if (!coverBytes.empty()) sink.write(coverBytes.data(), coverBytes.size());
        break;
      case 1:
      case 2: {
        const MemorySink& kept = section == 1 ? ctrlBytes : codeBytes;
        if (kept.kept()) {
          if (!kept.bytes().empty()) sink.write(kept.bytes().data(), kept.bytes().size());
          break;
        }
        NullSink none;
        RleEncoder rle(section == 1 ? sink : none, section == 2 ? sink : none);
        DifferenceSource(oldData, newData, covers, equal).encode(rle);
        break;
      }
      default: {
        ReadBuffer buf(newData.fd >= 0 ? kWriteChunk : 0);
        auto copy = [&](uint64_t from, uint64_t to) {
          for (uint64_t at = from; at < to;) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(kWriteChunk, to - at));
            sink.write(newData.view(at, take, buf.data()), take);
            at += take;
          }
        };
        uint64_t pos = 0;
        // Copies the stretches before, between and after the covers, which add up to newSize −
        // covered.
        for (const Cover& c : covers) {
          copy(pos, c.newPos);
          pos = c.newEnd();
        }
        copy(pos, newSize);
      }
    }
  };

  std::array<uint64_t, 4> sizes{coverBytes.size(), ctrlBytes.count(), codeBytes.count(), newSize - covered};

  std::vector<uint8_t> header;
  const std::string magic = compression.enabled ? "HDIFF13&zstd" : "HDIFF13&";
  header.insert(header.end(), magic.begin(), magic.end());
  header.push_back(0);
  appendPackedUint(header, newSize);
  appendPackedUint(header, oldData.size);
  appendPackedUint(header, covers.size());
  // The compressed sizes are known only afterwards: reserve the width a kept result can need.
  std::array<size_t, 4> fieldAt{}, fieldWidth{};
  for (size_t i = 0; i < 4; ++i) {
    appendPackedUint(header, sizes[i]);
    fieldAt[i] = header.size();
    // A kept compressed size is below the raw size and so fits the raw size's width. Without
    // compression the field stays 0, for which one byte is enough.
    fieldWidth[i] = compression.enabled ? packedUintSize(sizes[i]) : 1;
    header.resize(header.size() + fieldWidth[i]);
    writePackedUintPadded(header.data() + fieldAt[i], fieldWidth[i], 0);
  }
  out.write(header.data(), header.size());

  std::array<uint64_t, 4> stored{};
  for (int i = 0; i < 4; ++i) {
    const uint64_t start = out.position();
    // An empty section skips compression, since no result could be smaller.
    if (compression.enabled && sizes[i] > 0) {
      ZstdSectionSink zstd(out, sizes[i], compression);
      emitSection(i, zstd);
      if (zstd.finish()) {
        stored[i] = zstd.compressedSize();
        continue;
      }
      // The raw bytes must overwrite the abandoned attempt from its first byte, as the sections
      // lie back to back.
      out.seek(start);
    }
    FileSink raw(out);
    emitSection(i, raw);
  }
  // An abandoned attempt may have run past the end of the raw bytes that replaced it. The header
  // reader rejects a file with anything after its last section, so that tail is cut off.
  out.truncateHere();
  for (size_t i = 0; i < 4; ++i) {
    uint8_t field[10];
    writePackedUintPadded(field, fieldWidth[i], stored[i]);
    // Offsets within the header serve as file offsets, which requires the header to be the first
    // thing written to out. Raw sections keep 0 here, which tells the reader to use the plain
    // size.
    out.writeAt(fieldAt[i], field, fieldWidth[i]);
  }
}

}  // namespace vorlane::hdiff
