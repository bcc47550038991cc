#include "app/hdiff/section_reader.h"

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_frameHeaderSize, ZSTD_nextSrcSizeToDecompress
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "app/hdiff/file_io.h"

namespace vorlane::hdiff {

namespace {
constexpr size_t kBuffer = size_t{1} << 14;
// The largest window a delta may ask for; larger ones are refused rather than allocated.
constexpr int kMaxWindowLog = 30;
// The most input one step is given at once: a block is never larger; the content of a skippable
// frame may be, and is skipped in pieces.
constexpr size_t kMaxStep = size_t{1} << 17;
}  // namespace

SectionReader::SectionReader(const InputFile& file, uint64_t offset, uint64_t storedSize, uint64_t decodedSize,
                             bool compressed, Failure onShort, std::vector<uint8_t>* sharedInput)
    : file_(file),
      fileOffset_(offset),
      storedLeft_(storedSize),
      remaining_(decodedSize),
      compressed_(compressed),
      onShort_(onShort),
      input_(sharedInput ? sharedInput : &ownInput_) {
  if (offset > file.size() || storedSize > file.size() - offset) fail(onShort_, "section lies outside the delta file");
  if (!compressed_ && storedSize != decodedSize) fail(onShort_, "stored section size mismatch");
  if (compressed_) {
    dctx_ = ZSTD_createDCtx();
    if (!dctx_) fail(Failure::Decompress, "cannot create zstd decoder");
    ZSTD_DCtx_setParameter(dctx_, ZSTD_d_windowLogMax, kMaxWindowLog);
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

void SectionReader::decode(ZSTD_outBuffer& out, const uint8_t* src, size_t n) {
  ZSTD_inBuffer in{src, n, 0};
  const size_t r = ZSTD_decompressStream(dctx_, &out, &in);
  if (ZSTD_isError(r)) fail(Failure::Decompress, std::string("zstd: ") + ZSTD_getErrorName(r));
  // The decoder reads a whole step before it delivers any of its output, except that it hands
  // back the last input byte of a frame until all of the frame's output is delivered.
  hostage_ = n - in.pos == 1 ? std::optional<uint8_t>(src[in.pos]) : std::nullopt;
  if (in.pos + 1 < n) fail(Failure::Decompress, "zstd: input of a step left over");
  lastResult_ = r;
  if (r == 0) frameStart_ = true;
  mayHoldOutput_ = out.pos == out.size;
}

void SectionReader::feedStep(ZSTD_outBuffer& out) {
  size_t want = 0;
  if (frameStart_) {
    uint8_t prefix[ZSTD_FRAMEHEADERSIZE_PREFIX(ZSTD_f_zstd1)];
    const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof prefix, storedLeft_));
    file_.readAt(fileOffset_, prefix, n);
    const size_t header = ZSTD_frameHeaderSize(prefix, n);
    // Not a frame header: the decoder is given the prefix and reports what is wrong with it.
    want = ZSTD_isError(header) ? n : header;
    frameStart_ = false;
  } else {
    // The decoder's hint counts what part of a step it already holds, the step's own size does
    // not count the next block header.
    want = std::min(ZSTD_nextSrcSizeToDecompress(dctx_), lastResult_);
  }
  want = static_cast<size_t>(std::clamp<uint64_t>(want, 1, std::min<uint64_t>(kMaxStep, storedLeft_)));
  if (input_->size() < want) input_->resize(want);
  file_.readAt(fileOffset_, input_->data(), want);
  fileOffset_ += want;
  storedLeft_ -= want;
  decode(out, input_->data(), want);
}

size_t SectionReader::pullCompressed(uint8_t* dst, size_t n) {
  ZSTD_outBuffer out{dst, n, 0};
  while (out.pos < out.size) {
    // Output held from the last step comes first; a finished frame holds none.
    if ((mayHoldOutput_ || hostage_) && !frameStart_) {
      const std::optional<uint8_t> held = hostage_;
      decode(out, held ? &*held : nullptr, held ? 1 : 0);
      if (out.pos == out.size) break;
    }
    if (storedLeft_ == 0) break;
    feedStep(out);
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
  uint8_t extra = 0;
  if (pullCompressed(&extra, 1) != 0) fail(onShort_, "compressed section decodes to more than its size");
  if (!frameStart_) fail(Failure::Decompress, "compressed section does not end cleanly");
}

}  // namespace vorlane::hdiff
