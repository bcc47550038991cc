#pragma once

// How the delta code reads and writes files: inputs mapped or read at offsets, read buffers, the
// output that appears only when whole, and spliced writes.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorlane::hdiff {

// A read-only file read at explicit offsets, so that several section readers share one handle.
class InputFile {
 public:
  // Opens a regular file; nullptr with `error` set when it cannot be opened or is not a file.
  static std::unique_ptr<InputFile> open(const std::string& path, std::string* error);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  uint64_t size() const { return size_; }
  int fd() const { return fd_; }
  // Reads exactly n bytes at `offset`; throws Failure::Read on an I/O error or a short file.
  void readAt(uint64_t offset, void* dst, size_t n) const;

 private:
  InputFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  uint64_t size_;
};

// A buffer for reads to fill: unlike a vector it is not cleared first, which on large buffers
// costs as much as the reads. It starts on a page boundary, as the file pages read into it do
// (sequential reads start there): the kernel's copy into a buffer starting a few bytes past a
// page boundary, as the allocator's do, takes three to four times as long.
class ReadBuffer {
 public:
  explicit ReadBuffer(size_t n = 0) : data_(allocate(n)), size_(n) {}
  uint8_t* data() { return data_.get(); }
  size_t size() const { return size_; }
  // At least n bytes; what it held is lost when it has to grow.
  uint8_t* reserve(size_t n) {
    if (n > size_) {
      data_ = allocate(n);
      size_ = n;
    }
    return data_.get();
  }

 private:
  struct Free {
    size_t size;
    void operator()(uint8_t* p) const;
  };
  // Large buffers are mapped pages of their own, handed back whole when freed; the allocator kept
  // freed aligned blocks and the peak grew by a third.
  static std::unique_ptr<uint8_t[], Free> allocate(size_t n);
  std::unique_ptr<uint8_t[], Free> data_;
  size_t size_;
};

// Input bytes seen two ways: through a mapping, where they are looked at all over (a suffix
// index of the whole input), and by explicit reads everywhere else. On large files the reads
// cost far less than faulting the mapping in, and the pages they pass through do not stay in the
// process: a touched page of a mapping stays with the whole folio it is part of, up to megabytes.
struct InputBytes {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  int fd = -1;  // -1: the bytes are only in memory

  // Bytes [pos, pos + n): in place when only in memory, else read into `scratch` (n bytes at
  // least). Throws Failure::Read.
  const uint8_t* view(uint64_t pos, size_t n, uint8_t* scratch) const;
  // Copies bytes [pos, pos + n) to dst. Throws Failure::Read.
  void read(uint64_t pos, uint8_t* dst, size_t n) const;
  // Lets the process drop the mapped pages of all the bytes (none when they are only in memory):
  // touched again, they come back from the page cache.
  void release() const;
};

// Bytes of an input read a window at a time around where they are asked for: the passes that look
// at a little here and there near their position, or scan byte by byte, read a window rather
// than touch the mapping, whose pages would stay in the process. A read that goes on from the
// last one reads twice as much as it did, up to the whole window; one elsewhere starts again
// from a few pages, so that looking at a few bytes all over does not read a window each time.
// Bytes only in memory are used in place.
class WindowReader {
 public:
  explicit WindowReader(const InputBytes& in, size_t window = size_t{64} << 10)
      : in_(in), window_(window), reach_(std::min(window, kFirstReach)) {}
  // Bytes [pos, pos + n), inside the input, n at most half the window; valid until the next call.
  // Throws Failure::Read.
  const uint8_t* at(uint64_t pos, size_t n) {
    if (in_.fd < 0) return in_.data + pos;
    if (pos < start_ || pos + n > end_) fill(pos, n);
    return buf_.data() + (pos - start_);
  }

 private:
  static constexpr size_t kFirstReach = size_t{8} << 10;
  void fill(uint64_t pos, size_t n);
  InputBytes in_;
  size_t window_;
  size_t reach_;  // bytes the next read that goes on from this one asks for
  ReadBuffer buf_;
  uint64_t start_ = 0, end_ = 0;
};

// Releases two inputs' mapped pages each time a pass over them has moved on by `step` bytes, so
// that the pages a long pass touches do not add up in the process. One is shared by the threads
// of a pass.
class PageRelease {
 public:
  static constexpr uint64_t kStep = uint64_t{32} << 20;
  PageRelease(const InputBytes& a, const InputBytes& b, uint64_t step = kStep) : a_(a), b_(b), step_(step) {}
  void advanced(uint64_t n) {
    if (a_.fd < 0 && b_.fd < 0) return;
    const uint64_t before = done_.fetch_add(n, std::memory_order_relaxed);
    if ((before + n) / step_ != before / step_) now();
  }
  void now() const {
    a_.release();
    b_.release();
  }

 private:
  InputBytes a_, b_;
  uint64_t step_;
  std::atomic<uint64_t> done_{0};
};

// A whole file mapped read-only and kept open for explicit reads; an empty path or an empty file
// gives empty content.
class MappedFile {
 public:
  static std::unique_ptr<MappedFile> open(const std::string& path, std::string* error);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }
  InputBytes bytes() const { return {data_, size_, fd_}; }

 private:
  MappedFile() = default;
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  void* mapping_ = nullptr;
  int fd_ = -1;
};

// Output written under a temporary name beside the target and renamed over it only by commit(),
// so that readers never see a partial file. Destroying an uncommitted writer removes the temporary.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file; false with `error` set when that is impossible.
  bool open(const std::string& targetPath, std::string* error);
  const std::string& tempPath() const { return tempPath_; }
  int fd() const { return fd_; }

  // Writing throws Failure::Write.
  void write(const void* data, size_t n);
  uint64_t position() const { return position_; }
  // Moves the write position (flushing buffered bytes first).
  void seek(uint64_t offset);
  // Overwrites bytes at `offset` without moving the write position.
  void writeAt(uint64_t offset, const void* data, size_t n);
  // Writes at `offset` straight to the file, past the buffer and the write position; several
  // threads may do so at once for ranges that do not overlap.
  void writeDirect(uint64_t offset, const void* data, size_t n) const;
  // Sets aside the space of a file of `size` bytes and gives it that size: writing into space
  // set aside costs the file system far less than growing the file by each write. Where the file
  // system cannot, nothing changes: the writes find out whether the space is there.
  void preallocate(uint64_t size);
  // Cuts the file at the current write position.
  void truncateHere();
  // Flushes buffered bytes so that the temporary file can be read back.
  void flush();
  // Flushes, closes and renames over the target; throws Failure::Write.
  void commit();
  // Removes the temporary file.
  void discard();

 private:
  int fd_ = -1;
  std::string targetPath_;
  std::string tempPath_;
  std::vector<uint8_t> buffer_;
  uint64_t position_ = 0;
  uint64_t flushedTo_ = 0;
};

// One write put together in a pipe: pieces of files spliced in, which reach the output without
// passing through the process (that saves copying them into it and back out, a sixth of the CPU of
// patching), and other bytes written in. Should the pipe fill, what it holds is written first;
// should the output not take splices, it is read back out of the pipe and written.
class SplicedWrite {
 public:
  // nullptr when there is no pipe that holds `bytes`.
  static std::unique_ptr<SplicedWrite> make(size_t bytes);
  ~SplicedWrite();
  SplicedWrite(const SplicedWrite&) = delete;
  SplicedWrite& operator=(const SplicedWrite&) = delete;

  // Starts a write to the file `fd` at `offset`.
  void begin(int fd, uint64_t offset);
  // Adds n bytes of the file `fd` from `offset`; false, with nothing added, when its file system
  // cannot splice. Throws Failure::Read on an I/O error or a short file.
  bool addFile(int fd, uint64_t offset, size_t n);
  // Adds n bytes of memory, which must stay as they are until finish() returns.
  void addBytes(const uint8_t* data, size_t n);
  // Writes what was added; throws Failure::Write.
  void finish() { drain(); }
  // False once the output did not take a splice: writes through the pipe then copy twice.
  bool outputTakesSplices() const { return outputSplices_; }

 private:
  SplicedWrite(int readEnd, int writeEnd) : read_(readEnd), write_(writeEnd) {}
  void drain();
  void writeBack();

  int read_, write_;
  int outFd_ = -1;
  uint64_t outAt_ = 0;
  size_t held_ = 0;
  bool outputSplices_ = true;
};

// Paths: whether a path names an existing file system entry, a directory, or the same entry as another.
bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
bool samePath(const std::string& a, const std::string& b);

}  // namespace vorlane::hdiff
