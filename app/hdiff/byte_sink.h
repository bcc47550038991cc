#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/hdiff/delta_error.h"
#include "app/hdiff/file_io.h"

namespace vorlane::hdiff {

// Where rebuilt or encoded bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(const uint8_t* data, size_t n) = 0;
};

class FileSink final : public ByteSink {
 public:
  explicit FileSink(AtomicFileWriter& out) : out_(out) {}
  void write(const uint8_t* data, size_t n) override { out_.write(data, n); }

 private:
  AtomicFileWriter& out_;
};

// Counts bytes and drops them.
class CountingSink final : public ByteSink {
 public:
  void write(const uint8_t*, size_t n) override { count_ += n; }
  uint64_t count() const { return count_; }

 private:
  uint64_t count_ = 0;
};

// Compares the bytes with an expected content; throws Failure::Mismatch at the first difference.
class CompareSink final : public ByteSink {
 public:
  CompareSink(const uint8_t* expected, uint64_t size) : expected_(expected), size_(size) {}
  void write(const uint8_t* data, size_t n) override {
    if (n > size_ - at_ || std::memcmp(expected_ + at_, data, n) != 0) fail(Failure::Mismatch, "rebuilt data differs");
    at_ += n;
  }
  bool complete() const { return at_ == size_; }

 private:
  const uint8_t* expected_;
  uint64_t size_;
  uint64_t at_ = 0;
};

// The old content a delta is applied to, read at any position.
class OldContent {
 public:
  virtual ~OldContent() = default;
  virtual uint64_t size() const = 0;
  virtual void read(uint64_t pos, uint8_t* dst, size_t n) const = 0;
};

class MemoryOldContent final : public OldContent {
 public:
  MemoryOldContent(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
  uint64_t size() const override { return size_; }
  void read(uint64_t pos, uint8_t* dst, size_t n) const override { std::memcpy(dst, data_ + pos, n); }

 private:
  const uint8_t* data_;
  uint64_t size_;
};

// Reads the old file piecewise so that patching never holds it whole.
class FileOldContent final : public OldContent {
 public:
  explicit FileOldContent(const InputFile* file) : file_(file) {}
  uint64_t size() const override { return file_ ? file_->size() : 0; }
  void read(uint64_t pos, uint8_t* dst, size_t n) const override { file_->readAt(pos, dst, n); }

 private:
  const InputFile* file_;
};

}  // namespace vorlane::hdiff
