// Applying a delta from the service to old content. The first two bytes give the old content's
// size, then the old content, then the delta. Whatever the bytes, the header read and the patch
// either fail with a DeltaError or rebuild exactly the new size the header gives, every piece
// inside it and none twice, the same on one thread as on two.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/hdiff/byte_sink.h"
#include "app/hdiff/delta_error.h"
#include "app/hdiff/delta_header.h"
#include "app/hdiff/delta_patcher.h"
#include "app/hdiff/file_io.h"

namespace {

using namespace vorlane::hdiff;

// The rebuilt content is kept whole: larger outputs are not what this explores.
constexpr std::uint64_t kMaxFuzzNewSize = 1 << 20;

[[noreturn]] void deltaFuzzFault(const std::string& what) {
  std::fprintf(stderr, "delta: %s\n", what.c_str());
  std::abort();
}

class DeltaFuzzSink final : public OutputSink {
 public:
  explicit DeltaFuzzSink(std::uint64_t size) : bytes_(size), written_(size, false) {}
  void writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t n) override {
    const std::lock_guard lock(mutex_);
    if (offset > bytes_.size() || n > bytes_.size() - offset) deltaFuzzFault("a piece past the new size");
    for (std::size_t i = 0; i < n; ++i) {
      if (written_[offset + i]) deltaFuzzFault("a byte written twice at " + std::to_string(offset + i));
      written_[offset + i] = true;
      bytes_[offset + i] = data[i];
    }
  }
  bool complete() const {
    return std::all_of(written_.begin(), written_.end(), [](bool w) { return w; });
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::mutex mutex_;
  std::vector<std::uint8_t> bytes_;
  std::vector<bool> written_;
};

class DeltaFuzzOld final : public OldContent {
 public:
  DeltaFuzzOld(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t size() const override { return size_; }
  void read(std::uint64_t pos, std::uint8_t* dst, std::size_t n) const override {
    if (pos > size_ || n > size_ - pos) deltaFuzzFault("a read past the old content");
    std::copy_n(data_ + pos, n, dst);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// The delta as a file of its own, as the patcher reads it; in memory.
std::unique_ptr<InputFile> deltaFuzzFile(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("delta", MFD_CLOEXEC);
  if (fd < 0) deltaFuzzFault("no memory file");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) deltaFuzzFault("cannot fill the memory file");
    done += static_cast<std::size_t>(n);
  }
  std::string error;
  auto file = InputFile::open("/proc/self/fd/" + std::to_string(fd), &error);
  ::close(fd);
  if (!file) deltaFuzzFault("cannot open the memory file: " + error);
  return file;
}

// The rebuilt bytes, or none when the delta failed.
std::unique_ptr<DeltaFuzzSink> deltaFuzzApply(const InputFile& delta, const DeltaHeader& header, const OldContent& old,
                                              unsigned threads) {
  auto sink = std::make_unique<DeltaFuzzSink>(header.newSize);
  try {
    DeltaPatcher::apply(delta, header, old, *sink, threads);
  } catch (const DeltaError& e) {
    if (std::string(e.what()).empty()) deltaFuzzFault("an error without a message");
    return nullptr;
  } catch (const std::exception& e) {
    deltaFuzzFault(std::string("failure of another kind: ") + e.what());
  }
  if (!sink->complete()) deltaFuzzFault("success with part of the new content missing");
  return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t oldSize = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
  const DeltaFuzzOld old(data + 2, oldSize);
  const auto delta = deltaFuzzFile(data + 2 + oldSize, size - 2 - oldSize);
  DeltaHeader header;
  try {
    header = readDeltaHeader(*delta);
  } catch (const DeltaError&) {
    return 0;
  } catch (const std::exception& e) {
    deltaFuzzFault(std::string("header failure of another kind: ") + e.what());
  }
  // As the patch program does: a delta made for other old content is refused before patching.
  if (header.oldSize != old.size() || header.newSize > kMaxFuzzNewSize) return 0;
  const auto one = deltaFuzzApply(*delta, header, old, 1);
  const auto two = deltaFuzzApply(*delta, header, old, 2);
  if (!one != !two) deltaFuzzFault("the outcome depends on the threads");
  if (one && one->bytes() != two->bytes()) deltaFuzzFault("the content depends on the threads");
  return 0;
}
