#include "app/hdiff/section_reader.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>

#include "app/hdiff/file_io.h"

namespace vorlane::hdiff {

namespace {
constexpr size_t kBuffer = size_t{1} << 14;
// The largest window a delta may ask for; larger ones are refused rather than allocated.
constexpr int kMaxWindowLog = 30;
}  // namespace

SectionReader::SectionReader(const InputFile& file, uint64_t offset, uint64_t storedSize, uint64_t decodedSize,
                             bool compressed, Failure onShort)
    : file_(file),
      fileOffset_(offset),
      storedLeft_(storedSize),
      remaining_(decodedSize),
      compressed_(compressed),
      onShort_(onShort) {
  if (offset > file.size() || storedSize > file.size() - offset) fail(onShort_, "section lies outside the delta file");
  if (!compressed_ && storedSize != decodedSize) fail(onShort_, "stored section size mismatch");
  if (compressed_) {
    dctx_ = ZSTD_createDCtx();
    if (!dctx_) fail(Failure::Decompress, "cannot create zstd decoder");
    ZSTD_DCtx_setParameter(dctx_, ZSTD_d_windowLogMax, kMaxWindowLog);
    in_.reserve(static_cast<size_t>(std::min<uint64_t>(kBuffer, storedSize)));
  }
  out_.resize(static_cast<size_t>(std::min<uint64_t>(kBuffer, std::max<uint64_t>(decodedSize, 1))));
}

bool SectionReader::singleFrame(const InputFile& file, uint64_t offset, uint64_t storedSize, uint64_t decodedSize) {
  uint8_t head[18];  // the longest frame header
  const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof head, storedSize));
  if (offset > file.size() || n > file.size() - offset) return false;
  file.readAt(offset, head, n);
  return ZSTD_getFrameContentSize(head, n) == decodedSize;
}

SectionReader::~SectionReader() {
  if (dctx_) ZSTD_freeDCtx(dctx_);
}

bool SectionReader::loadInput() {
  if (inPos_ < in_.size()) return true;
  if (storedLeft_ == 0) return false;
  const size_t take = static_cast<size_t>(std::min<uint64_t>(kBuffer, storedLeft_));
  in_.resize(take);
  file_.readAt(fileOffset_, in_.data(), take);
  fileOffset_ += take;
  storedLeft_ -= take;
  inPos_ = 0;
  return true;
}

size_t SectionReader::pullCompressed(uint8_t* dst, size_t n) {
  ZSTD_outBuffer out{dst, n, 0};
  while (out.pos < out.size) {
    // Without new input the decoder may still hold output; a finished frame holds none.
    const bool haveInput = loadInput();
    if (!haveInput && lastResult_ == 0) break;
    ZSTD_inBuffer in{in_.data(), in_.size(), inPos_};
    const size_t before = out.pos;
    const size_t r = ZSTD_decompressStream(dctx_, &out, &in);
    inPos_ = in.pos;
    if (ZSTD_isError(r)) fail(Failure::Decompress, std::string("zstd: ") + ZSTD_getErrorName(r));
    lastResult_ = r;
    if (!haveInput && out.pos == before) break;
  }
  return out.pos;
}

bool SectionReader::refill() {
  if (remaining_ == 0) return false;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(out_.size(), remaining_));
  size_t got = 0;
  if (compressed_) {
    got = pullCompressed(out_.data(), want);
    if (got == 0) fail(Failure::Decompress, "compressed section decodes short");
  } else {
    file_.readAt(fileOffset_, out_.data(), want);
    fileOffset_ += want;
    storedLeft_ -= want;
    got = want;
  }
  remaining_ -= got;
  pos_ = out_.data();
  end_ = pos_ + got;
  return true;
}

void SectionReader::read(uint8_t* dst, size_t n) {
  while (n > 0) {
    if (pos_ == end_ && !refill()) fail(onShort_, "delta data ends early");
    const size_t take = std::min<size_t>(n, static_cast<size_t>(end_ - pos_));
    std::memcpy(dst, pos_, take);
    pos_ += take;
    dst += take;
    n -= take;
  }
}

size_t SectionReader::peek(const uint8_t** data, size_t n) {
  if (pos_ == end_ && !refill()) return 0;
  *data = pos_;
  return std::min<size_t>(n, static_cast<size_t>(end_ - pos_));
}

void SectionReader::finish() {
  if (remaining() != 0) fail(onShort_, "delta data left unread");
  if (!compressed_) return;
  // The frame must end exactly after the declared size: no further output, no trailing input.
  for (;;) {
    const bool haveInput = loadInput();
    if (!haveInput && lastResult_ == 0) return;
    uint8_t extra = 0;
    ZSTD_outBuffer out{&extra, 1, 0};
    ZSTD_inBuffer in{in_.data(), in_.size(), inPos_};
    const size_t r = ZSTD_decompressStream(dctx_, &out, &in);
    const bool progressed = in.pos != inPos_;
    inPos_ = in.pos;
    if (ZSTD_isError(r)) fail(Failure::Decompress, std::string("zstd: ") + ZSTD_getErrorName(r));
    if (out.pos > 0) fail(onShort_, "compressed section decodes to more than its size");
    if (!progressed && r != 0) fail(Failure::Decompress, "compressed section does not end cleanly");
    lastResult_ = r;
  }
}

}  // namespace vorlane::hdiff
