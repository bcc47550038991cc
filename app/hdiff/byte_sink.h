#pragma once

// The ends of the delta code's byte streams: the sinks that encoded sections and rebuilt output
// go to (a file, a count, a comparison with the expected bytes) and the old content patching reads.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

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

// Where rebuilt bytes go, each piece with its place in the output. Pieces never overlap; when the
// work is split they arrive from several threads at once.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void writeAt(uint64_t offset, const uint8_t* data, size_t n) = 0;
  // The file the bytes go to at their offsets, for writes put together elsewhere; -1: none.
  virtual int fd() const { return -1; }
};

class FileOutputSink final : public OutputSink {
 public:
  explicit FileOutputSink(const AtomicFileWriter& out) : out_(out) {}
  void writeAt(uint64_t offset, const uint8_t* data, size_t n) override { out_.writeDirect(offset, data, n); }
  int fd() const override { return out_.fd(); }

 private:
  const AtomicFileWriter& out_;
};

// Compares the bytes with an expected content; throws Failure::Mismatch at the first difference.
class CompareSink final : public OutputSink {
 public:
  explicit CompareSink(const InputBytes& expected) : expected_(expected) {}
  void writeAt(uint64_t offset, const uint8_t* data, size_t n) override;

 private:
  InputBytes expected_;
  // Read buffers for the threads writing at once, kept for reuse: fresh ones cost page faults.
  std::mutex mutex_;
  std::vector<std::unique_ptr<ReadBuffer>> spare_;
};

// The old content a delta is applied to, read at any position from any thread.
class OldContent {
 public:
  virtual ~OldContent() = default;
  virtual uint64_t size() const = 0;
  virtual void read(uint64_t pos, uint8_t* dst, size_t n) const = 0;
  // The file holding the content at its positions; -1: none.
  virtual int fd() const { return -1; }
};

class BytesOldContent final : public OldContent {
 public:
  explicit BytesOldContent(const InputBytes& bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size; }
  void read(uint64_t pos, uint8_t* dst, size_t n) const override { bytes_.read(pos, dst, n); }

 private:
  InputBytes bytes_;
};

// Reads the old file piecewise so that patching never holds it whole.
class FileOldContent final : public OldContent {
 public:
  explicit FileOldContent(const InputFile* file) : file_(file) {}
  uint64_t size() const override { return file_ ? file_->size() : 0; }
  void read(uint64_t pos, uint8_t* dst, size_t n) const override { file_->readAt(pos, dst, n); }
  int fd() const override { return file_ ? file_->fd() : -1; }

 private:
  const InputFile* file_;
};

}  // namespace vorlane::hdiff
