#pragma once

// A delta's sections read back as streams, raw or zstd-compressed, for the patcher.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/hdiff/delta_error.h"

struct ZSTD_DCtx_s;
struct ZSTD_outBuffer_s;

namespace vorlane::hdiff {

class InputFile;

// One section of a delta as a stream of exactly `decodedSize` bytes: either stored raw in the file
// or one zstd stream that must decode to exactly that many bytes. Running out of data throws
// `onShort`; bad compressed data throws Failure::Decompress.
//
// Compressed input goes to the decoder one step at a time (a frame header, a block header, a
// block), each exactly as long as the step: the decoder reads it in place rather than copying it
// into a block-sized buffer of its own, and keeps none of it. Readers used on one thread may
// therefore share their input buffer (`sharedInput`; none: the reader has its own).
class SectionReader {
 public:
  SectionReader(const InputFile& file, uint64_t offset, uint64_t storedSize, uint64_t decodedSize, bool compressed,
                Failure onShort, std::vector<uint8_t>* sharedInput = nullptr);
  ~SectionReader();
  // True when the compressed section at `offset` starts with a frame that states all of its
  // `decodedSize` bytes as its content: decoding it then takes memory in proportion to that size,
  // whatever window the frame declares.
  static bool singleFrame(const InputFile& file, uint64_t offset, uint64_t storedSize, uint64_t decodedSize);
  SectionReader(const SectionReader&) = delete;
  SectionReader& operator=(const SectionReader&) = delete;

  // Decoded bytes not read yet.
  uint64_t remaining() const { return remaining_ + (end_ - pos_); }

  // The next byte, or -1 at the end of the section.
  int next() {
    if (pos_ == end_ && !refill()) return -1;
    return *pos_++;
  }
  uint8_t byte() {
    const int b = next();
    if (b < 0) fail(onShort_, "delta data ends early");
    return static_cast<uint8_t>(b);
  }
  // Reads exactly n bytes.
  void read(uint8_t* dst, size_t n);
  // Makes up to n buffered bytes available without copying; returns how many (0 at the end).
  size_t peek(const uint8_t** data, size_t n);
  void skip(size_t n) { pos_ += n; }
  // Requires that every byte was read and that the compressed data ends exactly here.
  void finish();

 private:
  bool refill();
  size_t pullCompressed(uint8_t* dst, size_t n);
  void feedStep(ZSTD_outBuffer_s& out);
  void decode(ZSTD_outBuffer_s& out, const uint8_t* src, size_t n);

  const InputFile& file_;
  uint64_t fileOffset_;
  uint64_t storedLeft_;
  uint64_t remaining_;  // decoded bytes not yet in the buffer
  bool compressed_;
  Failure onShort_;
  ZSTD_DCtx_s* dctx_ = nullptr;
  size_t lastResult_ = 0;   // zstd's hint: the input its next step may take at most
  bool frameStart_ = true;  // between frames: the previous one, if any, decoded and delivered
  bool mayHoldOutput_ = false;
  std::optional<uint8_t> hostage_;  // the input byte the decoder handed back
  std::vector<uint8_t> ownInput_;
  std::vector<uint8_t>* input_;
  std::vector<uint8_t> out_;
  const uint8_t* pos_ = nullptr;
  const uint8_t* end_ = nullptr;
};

}  // namespace vorlane::hdiff
