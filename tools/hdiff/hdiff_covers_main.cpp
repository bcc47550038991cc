// Prints the covers of an HDIFF13 delta, one a line: old position, new position, length, the
// diagonal (old - new) and the NEW bytes left uncovered before it; then the section sizes. Two
// deltas of one pair, dumped side by side, show where their cover choices differ.

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/hdiff/delta_error.h"
#include "app/hdiff/delta_header.h"
#include "app/hdiff/file_io.h"
#include "app/hdiff/packed_uint.h"
#include "app/hdiff/section_reader.h"

namespace {

using namespace vorlane::hdiff;

// Decodes the next number of the section, with tagBits of it split off as a tag; pass a null tag
// where none is wanted. The decoder yields nothing when the bytes run out, and fail must not
// return, as v is dereferenced right after.
uint64_t readPacked(SectionReader& in, unsigned tagBits, unsigned* tag) {
  const auto v = readPackedUint([&in] { return in.next(); }, tagBits);
  if (!v) fail(Failure::Corrupt, "the cover section ends inside a number");
  if (tag) *tag = v->tag;
  return v->value;
}

int dump(const std::string& path) {
  std::string error;
  const auto file = InputFile::open(path, &error);
  if (!file) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const DeltaHeader h = readDeltaHeader(*file);
  if (h.format != DeltaFormat::Hdiff13) {
    std::fprintf(stderr, "only HDIFF13 deltas have a cover section\n");
    return 1;
  }
  const SectionInfo& s = h.sections[0];
  // A compressedSize of 0 marks a section stored without compression, hence the flag.
  SectionReader covers(*file, h.dataOffset, s.storedSize(), s.size, s.compressedSize != 0, Failure::Corrupt);
  std::printf("# old_pos new_pos length diagonal gap\n");
  uint64_t lastOld = 0, lastNew = 0, covered = 0;
  for (uint64_t i = 0; i < h.coverCount; ++i) {
    unsigned back = 0;
    // The three reads must stay in this order, since each one moves the shared reader forward.
    const uint64_t oldDelta = readPacked(covers, 1, &back);
    const uint64_t gap = readPacked(covers, 0, nullptr);
    const uint64_t length = readPacked(covers, 0, nullptr);
    // Old positions count from the end of the previous cover and may go back: with lastOld 100 and
    // oldDelta 30, back gives 70, otherwise 130.
    const uint64_t oldPos = back ? lastOld - oldDelta : lastOld + oldDelta;
    const uint64_t newPos = lastNew + gap;
    // The unsigned difference wraps when old lies before new; the cast restores the sign, so 5 - 8
    // prints as -3.
    std::printf("%" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRIu64 "\n", oldPos, newPos, length,
                static_cast<int64_t>(oldPos - newPos), gap);
    lastOld = oldPos + length;
    lastNew = newPos + length;
    covered += length;
  }
  // Literals also include the new bytes after the last cover, which no gap column shows.
  std::printf("# new %" PRIu64 " old %" PRIu64 " covers %" PRIu64 " covered %" PRIu64 " literals %" PRIu64 "\n",
              h.newSize, h.oldSize, h.coverCount, covered, h.newSize - covered);
  static const char* const names[] = {"covers", "rle_ctrl", "rle_code", "new_data"};
  // The names must follow the order of h.sections.
  for (size_t i = 0; i < 4; ++i)
    std::printf("# %s %" PRIu64 " stored %" PRIu64 "\n", names[i], h.sections[i].size, h.sections[i].storedSize());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorlane-hdiff-covers DELTA\n");
    return 2;
  }
  try {
    return dump(argv[1]);
  } catch (const DeltaError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
