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

namespace vorlane::hdiff {

namespace {

constexpr size_t kChunk = size_t{1} << 16;
constexpr uint64_t kMaxRun = (uint64_t{1} << 31) - 1;

// Collects small writes before passing them on.
class BufferedSink {
 public:
  explicit BufferedSink(ByteSink& to) : to_(to) { buf_.reserve(kChunk); }
  void put(uint8_t b) {
    buf_.push_back(b);
    if (buf_.size() >= kChunk) flush();
  }
  void putPacked(uint64_t v, unsigned tagBits, unsigned tag) {
    appendPackedUint(buf_, v, tagBits, tag);
    if (buf_.size() >= kChunk) flush();
  }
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

  void finish() {
    endRun();
    flushLiterals();
    ctrl_.flush();
    code_.flush();
  }

 private:
  void endRun() {
    if (runLength_ == 0) return;
    const bool worth = (runValue_ == 0 || runValue_ == 0xFF) ? runLength_ >= 2 : runLength_ >= 3;
    if (worth) {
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
      if (pending_ == 1) code_.put(held_);
      code_.put(v);
    }
    ++pending_;
  }

  void flushLiterals() {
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

// Feeds the difference stream (new − old inside covers, 0 elsewhere) to the encoder.
void encodeDifferences(const uint8_t* oldData, const uint8_t* newData, uint64_t newSize,
                       const std::vector<Cover>& covers, RleEncoder& rle) {
  std::array<uint8_t, kChunk> buf;
  uint64_t pos = 0;
  for (const Cover& c : covers) {
    rle.addRun(0, c.newPos - pos);
    const uint8_t* o = oldData + c.oldPos;
    const uint8_t* n = newData + c.newPos;
    for (uint64_t done = 0; done < c.length;) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(kChunk, c.length - done));
      for (size_t i = 0; i < take; ++i) buf[i] = static_cast<uint8_t>(n[done + i] - o[done + i]);
      rle.addBytes(buf.data(), take);
      done += take;
    }
    pos = c.newEnd();
  }
  rle.addRun(0, newSize - pos);
  rle.finish();
}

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
    int windowLog = std::clamp(options.windowLogMax, 10, 30);
    while (windowLog - 1 >= 10 && (uint64_t{1} << (windowLog - 1)) >= size) --windowLog;
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_compressionLevel, std::clamp(options.level, 0, 22));
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_windowLog, windowLog);
    ZSTD_CCtx_setPledgedSrcSize(cctx_, size);
  }
  ~ZstdSectionSink() override { ZSTD_freeCCtx(cctx_); }

  void write(const uint8_t* data, size_t n) override {
    ZSTD_inBuffer in{data, n, 0};
    while (!cancelled_ && in.pos < in.size) run(in, ZSTD_e_continue);
  }

  // True when the compressed section was kept.
  bool finish() {
    ZSTD_inBuffer in{nullptr, 0, 0};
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

void DeltaWriter::writeHdiff13(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData, uint64_t newSize,
                               const std::vector<Cover>& covers, const CompressionOptions& compression,
                               AtomicFileWriter& out) {
  std::vector<uint8_t> coverBytes;
  uint64_t covered = 0;
  uint64_t lastOldEnd = 0, lastNewEnd = 0;
  for (const Cover& c : covers) {
    if (c.oldPos >= lastOldEnd)
      appendPackedUint(coverBytes, c.oldPos - lastOldEnd, 1, 0);
    else
      appendPackedUint(coverBytes, lastOldEnd - c.oldPos, 1, 1);
    appendPackedUint(coverBytes, c.newPos - lastNewEnd);
    appendPackedUint(coverBytes, c.length);
    lastOldEnd = c.oldEnd();
    lastNewEnd = c.newEnd();
    covered += c.length;
  }

  auto emitSection = [&](int section, ByteSink& sink) {
    switch (section) {
      case 0:
        if (!coverBytes.empty()) sink.write(coverBytes.data(), coverBytes.size());
        break;
      case 1:
      case 2: {
        NullSink none;
        RleEncoder rle(section == 1 ? sink : none, section == 2 ? sink : none);
        encodeDifferences(oldData, newData, newSize, covers, rle);
        break;
      }
      default: {
        uint64_t pos = 0;
        for (const Cover& c : covers) {
          if (c.newPos > pos) sink.write(newData + pos, static_cast<size_t>(c.newPos - pos));
          pos = c.newEnd();
        }
        if (newSize > pos) sink.write(newData + pos, static_cast<size_t>(newSize - pos));
      }
    }
  };

  std::array<uint64_t, 4> sizes{coverBytes.size(), 0, 0, newSize - covered};
  {
    CountingSink ctrl, code;
    RleEncoder rle(ctrl, code);
    encodeDifferences(oldData, newData, newSize, covers, rle);
    sizes[1] = ctrl.count();
    sizes[2] = code.count();
  }

  std::vector<uint8_t> header;
  const std::string magic = compression.enabled ? "HDIFF13&zstd" : "HDIFF13&";
  header.insert(header.end(), magic.begin(), magic.end());
  header.push_back(0);
  appendPackedUint(header, newSize);
  appendPackedUint(header, oldSize);
  appendPackedUint(header, covers.size());
  // The compressed sizes are known only afterwards: reserve the width a kept result can need.
  std::array<size_t, 4> fieldAt{}, fieldWidth{};
  for (size_t i = 0; i < 4; ++i) {
    appendPackedUint(header, sizes[i]);
    fieldAt[i] = header.size();
    fieldWidth[i] = compression.enabled ? packedUintSize(sizes[i]) : 1;
    header.resize(header.size() + fieldWidth[i]);
    writePackedUintPadded(header.data() + fieldAt[i], fieldWidth[i], 0);
  }
  out.write(header.data(), header.size());

  std::array<uint64_t, 4> stored{};
  for (int i = 0; i < 4; ++i) {
    const uint64_t start = out.position();
    if (compression.enabled && sizes[i] > 0) {
      ZstdSectionSink zstd(out, sizes[i], compression);
      emitSection(i, zstd);
      if (zstd.finish()) {
        stored[i] = zstd.compressedSize();
        continue;
      }
      out.seek(start);
    }
    FileSink raw(out);
    emitSection(i, raw);
  }
  out.truncateHere();
  for (size_t i = 0; i < 4; ++i) {
    uint8_t field[10];
    writePackedUintPadded(field, fieldWidth[i], stored[i]);
    out.writeAt(fieldAt[i], field, fieldWidth[i]);
  }
}

}  // namespace vorlane::hdiff
