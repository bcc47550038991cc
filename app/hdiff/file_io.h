#pragma once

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
  // Reads exactly n bytes at `offset`; throws Failure::Read on an I/O error or a short file.
  void readAt(uint64_t offset, void* dst, size_t n) const;

 private:
  InputFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  uint64_t size_;
};

// A whole file mapped read-only; an empty path or an empty file gives empty content.
class MappedFile {
 public:
  static std::unique_ptr<MappedFile> open(const std::string& path, std::string* error);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  MappedFile() = default;
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  void* mapping_ = nullptr;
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

  // Writing throws Failure::Write.
  void write(const void* data, size_t n);
  uint64_t position() const { return position_; }
  // Moves the write position (flushing buffered bytes first).
  void seek(uint64_t offset);
  // Overwrites bytes at `offset` without moving the write position.
  void writeAt(uint64_t offset, const void* data, size_t n);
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

// Paths: whether a path names an existing file system entry, a directory, or the same entry as another.
bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
bool samePath(const std::string& a, const std::string& b);

}  // namespace vorlane::hdiff
