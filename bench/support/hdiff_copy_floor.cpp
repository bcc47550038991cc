// The floor under the delta patcher: `<from> <to>` copies a file the plainest way, in 256 KiB
// reads and writes through a page-aligned buffer into a file of its size set aside (as the patcher
// sets its output aside), and nothing else. Exits 1 on any failure.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  constexpr size_t kPiece = size_t{256} << 10;
  if (argc != 3) return 1;
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  struct stat st {};
  if (in < 0 || out < 0 || ::fstat(in, &st) != 0) return 1;
  (void)::fallocate(out, 0, 0, st.st_size);
  void* buf = std::aligned_alloc(4096, kPiece);
  for (off_t at = 0; at < st.st_size;) {
    const ssize_t got = ::pread(in, buf, kPiece, at);
    if (got <= 0 || ::pwrite(out, buf, static_cast<size_t>(got), at) != got) return 1;
    at += got;
  }
  std::free(buf);
  return ::close(out) == 0 ? 0 : 1;
}
