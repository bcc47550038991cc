/*
 * Moves bytes between files and memory by explicit offset, so that several readers can share one
 * descriptor. Reads check their range first and then loop until all bytes have come; the window
 * reader sizes each read by how near it lies to the last. Output gathers in a buffer, goes to a
 * temporary file and appears under its own name by a rename, while a pipe can carry pieces of
 * files to an output by splicing. Opening reports trouble through an error string, later read and
 * write failures go through fail().
 */
#include "app/hdiff/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>

#include "app/hdiff/delta_error.h"

namespace vorlane::hdiff {

namespace {

constexpr size_t kWriteBuffer = size_t{1} << 20;

// Reads errno, so it has to run before any other call that may change it, such as the close on an
// error path.
std::string errnoText(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

// The caller owns the descriptor. The size is taken once, here, which is why a read that ends
// early later on is reported as a shrunken file.
int openRegularFile(const std::string& path, uint64_t* size, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = errnoText("cannot open", path);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "not a regular file \"" + path + "\"";
    ::close(fd);
    return -1;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

// pread may give fewer bytes than asked, so the loop goes on from where it stopped; 0 with n still
// above 0 means the end of the file.
void readFully(int fd, uint64_t offset, void* dst, size_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  while (n > 0) {
    const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) fail(Failure::Read, std::string("read error: ") + (got < 0 ? std::strerror(errno) : "file shrank"));
    out += got;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
}

// Leaves the descriptor's own position alone, which lets writeDirect run on several threads. A
// failure can leave the front of the range written.
void writeFully(int fd, uint64_t offset, const void* data, size_t n, const std::string& path) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t put = ::pwrite(fd, p, n, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) fail(Failure::Write, errnoText("write error on", path));
    p += put;
    offset += static_cast<uint64_t>(put);
    n -= static_cast<size_t>(put);
  }
}

}  // namespace

namespace {
// Divides heap blocks from mappings; exactly 65536 bytes is already mapped. allocate and Free must
// test against the same value, or a block is freed the wrong way.
constexpr size_t kMapFrom = size_t{64} << 10;
constexpr std::align_val_t kPage{4096};
}  // namespace

std::unique_ptr<uint8_t[], ReadBuffer::Free> ReadBuffer::allocate(size_t n) {
  if (n == 0) return std::unique_ptr<uint8_t[], Free>(nullptr, Free{0});
  if (n < kMapFrom) return std::unique_ptr<uint8_t[], Free>(static_cast<uint8_t*>(::operator new[](n, kPage)), Free{n});
  void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return std::unique_ptr<uint8_t[], Free>(static_cast<uint8_t*>(p), Free{n});
}

// `size` has to be the n given to allocate: it picks the branch and is the length to unmap. An
// empty buffer does not get here, as unique_ptr skips the deleter for null.
void ReadBuffer::Free::operator()(uint8_t* p) const {
  if (size < kMapFrom) ::operator delete[](p, kPage);
  else ::munmap(p, size);
}

const uint8_t* InputBytes::view(uint64_t pos, size_t n, uint8_t* scratch) const {
  // Subtracting keeps a huge n from wrapping the sum: with size 12 and pos 10, n = 3 fails because
  // 3 > 2.
  if (pos > size || n > size - pos) fail(Failure::Read, "read past the end of the input");
  if (fd < 0) return data + pos;
  readFully(fd, pos, scratch, n);
  return scratch;
}

void InputBytes::read(uint64_t pos, uint8_t* dst, size_t n) const {
  if (pos > size || n > size - pos) fail(Failure::Read, "read past the end of the input");
  if (fd < 0) std::memcpy(dst, data + pos, n);
  else readFully(fd, pos, dst, n);
}

void WindowReader::fill(uint64_t pos, size_t n) {
  const bool held = end_ > start_;
  // Onward starts inside the window or at most one reach past its end; back ends at most one reach
  // before its start. Both use the reach from before it doubles.
  const bool onward = held && pos >= start_ && pos <= end_ + reach_;
  const bool back = held && pos < start_ && pos + n + reach_ >= start_;
  // With the default 64 KiB window, reads that follow one another ask for 8, 16, 32 and then 64
  // KiB; a jump drops back to 8.
  reach_ = onward || back ? std::min(reach_ * 2, window_) : std::min(window_, kFirstReach);
  const uint64_t want = std::max<uint64_t>(reach_, n);
  // Onward reads begin at pos, backward ones end at pos + n, and a jump centres on the request. A
  // first read at pos 100000 with n = 16 steps back (8192 - 16) / 2 = 4088 to 95912, is rounded
  // down to 94208 and ends at 102400.
  uint64_t from = onward ? pos
                  : back ? (pos + n > want ? pos + n - want : 0)
                         : (pos > (want - n) / 2 ? pos - (want - n) / 2 : 0);
  // From a page boundary: the kernel copies page-aligned reads into the page-aligned buffer fastest.
  from &= ~uint64_t{4095};
  const uint64_t to = std::min(in_.size, std::max(pos + n, from + want));
  // Rounding down can stretch the span past a small window. Cutting the front keeps the requested
  // bytes, n being at most half the window, and fits the buffer.
  if (to - from > window_) from = to - window_;
  start_ = from;
  end_ = to;
  in_.read(start_, buf_.reserve(window_), static_cast<size_t>(end_ - start_));
}

void InputBytes::release() const {
  // Bytes only in memory have no file to come back from, so they must not be dropped.
  if (fd < 0 || size == 0) return;
  // Only pages never written are mapped here, so dropping them loses nothing.
  ::madvise(const_cast<uint8_t*>(data), static_cast<size_t>(size), MADV_DONTNEED);
}

std::unique_ptr<InputFile> InputFile::open(const std::string& path, std::string* error) {
  uint64_t size = 0;
  const int fd = openRegularFile(path, &size, error);
  if (fd < 0) return nullptr;
  return std::unique_ptr<InputFile>(new InputFile(fd, size));
}

InputFile::~InputFile() { ::close(fd_); }

void InputFile::readAt(uint64_t offset, void* dst, size_t n) const {
  if (offset > size_ || n > size_ - offset) fail(Failure::Read, "read past the end of the file");
  readFully(fd_, offset, dst, n);
}

std::unique_ptr<MappedFile> MappedFile::open(const std::string& path, std::string* error) {
  std::unique_ptr<MappedFile> file(new MappedFile());
  if (path.empty()) return file;
  uint64_t size = 0;
  const int fd = openRegularFile(path, &size, error);
  if (fd < 0) return nullptr;
  // mmap refuses length 0, so an empty file keeps the defaults: null data, size 0 and fd -1, which
  // InputBytes takes as bytes in memory.
  if (size > 0) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      *error = errnoText("cannot map", path);
      ::close(fd);
      return nullptr;
    }
    file->mapping_ = p;
    file->data_ = static_cast<const uint8_t*>(p);
    file->size_ = size;
    // Stays open because bytes() hands it out for reads. InputBytes owns nothing, so this object
    // must outlive every copy.
    file->fd_ = fd;
  } else {
    ::close(fd);
  }
  return file;
}

MappedFile::~MappedFile() {
  if (mapping_) ::munmap(mapping_, size_);
  if (fd_ >= 0) ::close(fd_);
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

bool AtomicFileWriter::open(const std::string& targetPath, std::string* error) {
  discard();
  targetPath_ = targetPath;
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(random()));
    tempPath_ = targetPath + suffix;
    // O_EXCL fails on a name already taken, and only that failure tries another suffix. The name
    // lies beside the target, so the rename stays in one directory.
    fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) break;
  }
  if (fd_ < 0) {
    *error = errnoText("cannot create", tempPath_);
    // Cleared so that discard() does not unlink a file this writer did not create.
    tempPath_.clear();
    return false;
  }
  buffer_.reserve(kWriteBuffer);
  // Between calls position_ equals flushedTo_ plus the bytes in buffer_.
  position_ = flushedTo_ = 0;
  return true;
}

// A full buffer is flushed only when more bytes follow: 2.5 MiB into an empty one flushes twice
// and leaves 0.5 MiB waiting.
void AtomicFileWriter::write(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    if (buffer_.size() == kWriteBuffer) flush();
    const size_t take = std::min(n, kWriteBuffer - buffer_.size());
    buffer_.insert(buffer_.end(), p, p + take);
    p += take;
    n -= take;
    position_ += take;
  }
}

void AtomicFileWriter::flush() {
  if (fd_ < 0) fail(Failure::Write, "output is not open");
  writeFully(fd_, flushedTo_, buffer_.data(), buffer_.size(), tempPath_);
  flushedTo_ += buffer_.size();
  buffer_.clear();
}

void AtomicFileWriter::writeDirect(uint64_t offset, const void* data, size_t n) const {
  if (fd_ < 0) fail(Failure::Write, "output is not open");
  writeFully(fd_, offset, data, n, tempPath_);
}

void AtomicFileWriter::preallocate(uint64_t size) {
  if (fd_ >= 0 && size > 0) (void)::fallocate(fd_, 0, 0, static_cast<off_t>(size));
}

void AtomicFileWriter::seek(uint64_t offset) {
  flush();
  flushedTo_ = position_ = offset;
}

void AtomicFileWriter::writeAt(uint64_t offset, const void* data, size_t n) {
  // Waiting bytes belong at the old flushedTo_, so they go out before the buffer is borrowed for
  // this write.
  flush();
  const uint64_t keep = position_;
  flushedTo_ = offset;
  buffer_.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
  flush();
  flushedTo_ = position_ = keep;
}

// Needed after preallocate when less was written than set aside, as the file would otherwise keep
// its larger size.
void AtomicFileWriter::truncateHere() {
  flush();
  if (::ftruncate(fd_, static_cast<off_t>(position_)) != 0)
    fail(Failure::Write, errnoText("cannot truncate", tempPath_));
}

void AtomicFileWriter::commit() {
  flush();
  const int fd = fd_;
  // Given up before close so that a failure is not followed by a second close; tempPath_ stays set
  // until the rename succeeds, so discard() still removes the file.
  fd_ = -1;
  if (::close(fd) != 0) fail(Failure::Write, errnoText("close error on", tempPath_));
  if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0)
    fail(Failure::Write, errnoText("cannot rename to", targetPath_));
  tempPath_.clear();
}

void AtomicFileWriter::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
  buffer_.clear();
}

std::unique_ptr<SplicedWrite> SplicedWrite::make(size_t bytes) {
  int ends[2];
  // One thread both fills and empties the pipe, so a full pipe must answer EAGAIN; blocking would
  // wait forever.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  std::unique_ptr<SplicedWrite> w(new SplicedWrite(ends[0], ends[1]));
  // The call returns the capacity really set, or -1, so one comparison covers both failure and a
  // pipe too small. `w` already owns the ends and closes them.
  if (bytes > INT_MAX || ::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(bytes)) < static_cast<int>(bytes))
    return nullptr;
  return w;
}

SplicedWrite::~SplicedWrite() {
  ::close(read_);
  ::close(write_);
}

// Call only after finish(): bytes still held would go to the new place.
void SplicedWrite::begin(int fd, uint64_t offset) {
  outFd_ = fd;
  outAt_ = offset;
}

bool SplicedWrite::addFile(int fd, uint64_t offset, size_t n) {
  bool first = true;
  while (n > 0) {
    auto from = static_cast<loff_t>(offset);
    const ssize_t got = ::splice(fd, &from, write_, nullptr, n, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (got < 0 && errno == EINTR) continue;
    // With bytes held, EAGAIN is taken as a full pipe; with none, draining could not help and the
    // error stands.
    if (got < 0 && errno == EAGAIN && held_ > 0) {
      drain();
      continue;
    }
    // Only before the first byte may the caller be told to add the piece another way; later it
    // would be added twice.
    if (got < 0 && first && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) return false;
    if (got <= 0) fail(Failure::Read, std::string("read error: ") + (got < 0 ? std::strerror(errno) : "file shrank"));
    first = false;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
    held_ += static_cast<size_t>(got);
  }
  return true;
}

void SplicedWrite::addBytes(const uint8_t* data, size_t n) {
  while (n > 0) {
    // The pipe takes the pages themselves, not a copy.
    iovec piece{const_cast<uint8_t*>(data), n};
    const ssize_t put = ::vmsplice(write_, &piece, 1, SPLICE_F_NONBLOCK);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN && held_ > 0) {
      drain();
      continue;
    }
    if (put <= 0) fail(Failure::Write, std::string("write error: ") + std::strerror(errno));
    data += put;
    n -= static_cast<size_t>(put);
    held_ += static_cast<size_t>(put);
  }
}

void SplicedWrite::drain() {
  while (held_ > 0 && outputSplices_) {
    auto to = static_cast<loff_t>(outAt_);
    const ssize_t put = ::splice(read_, nullptr, outFd_, &to, held_, SPLICE_F_MOVE);
    if (put < 0 && errno == EINTR) continue;
    // The refusal is remembered for this object's life, so later drains go straight to writeBack,
    // which also takes over what is left now.
    if (put < 0 && errno == EINVAL) {
      outputSplices_ = false;
      break;
    }
    if (put <= 0) fail(Failure::Write, std::string("write error: ") + (put < 0 ? std::strerror(errno) : "no progress"));
    outAt_ += static_cast<uint64_t>(put);
    held_ -= static_cast<size_t>(put);
  }
  writeBack();
}

// outAt_ moves with each write but held_ drops only once the whole piece is out. With nothing held
// it does nothing.
void SplicedWrite::writeBack() {
  std::vector<uint8_t> piece(std::min<size_t>(held_, size_t{64} << 10));
  while (held_ > 0) {
    const ssize_t got = ::read(read_, piece.data(), std::min(held_, piece.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      fail(Failure::Write, std::string("write error: ") + (got < 0 ? std::strerror(errno) : "pipe ran dry"));
    auto* p = piece.data();
    for (size_t left = static_cast<size_t>(got); left > 0;) {
      const ssize_t put = ::pwrite(outFd_, p, left, static_cast<off_t>(outAt_));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) fail(Failure::Write, std::string("write error: ") + std::strerror(errno));
      p += put;
      left -= static_cast<size_t>(put);
      outAt_ += static_cast<uint64_t>(put);
    }
    held_ -= static_cast<size_t>(got);
  }
}

bool pathExists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool samePath(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // Device and inode match through links too, hard links included. When either path cannot be
  // examined, the resolved names are compared, and the plain strings if resolving fails.
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ec;
  const auto ca = std::filesystem::weakly_canonical(a, ec);
  if (ec) return a == b;
  const auto cb = std::filesystem::weakly_canonical(b, ec);
  if (ec) return a == b;
  return ca == cb;
}

}  // namespace vorlane::hdiff
