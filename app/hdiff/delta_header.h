#pragma once

// The head of a delta file: its format (HDIFF13, which the writer makes, or HDIFFSF20, which is
// only applied), the two sizes and where each section lies.

#include <array>
#include <cstdint>
#include <string>

namespace vorlane::hdiff {

class InputFile;

enum class DeltaFormat { Hdiff13, HdiffSf20 };

// One HDIFF13 section: its decoded size and its stored size (0: stored raw).
struct SectionInfo {
  uint64_t size = 0;
  uint64_t compressedSize = 0;
  uint64_t storedSize() const { return compressedSize ? compressedSize : size; }
};

struct DeltaHeader {
  DeltaFormat format = DeltaFormat::Hdiff13;
  std::string compressType;
  uint64_t newSize = 0;
  uint64_t oldSize = 0;
  uint64_t coverCount = 0;
  // HDIFF13: covers, RLE control, RLE code, new data.
  std::array<SectionInfo, 4> sections{};
  // HDIFFSF20.
  uint64_t stepMemSize = 0;
  uint64_t streamSize = 0;
  uint64_t streamCompressedSize = 0;
  // Where the data after the header starts.
  uint64_t dataOffset = 0;
};

// Reads and checks the header: Failure::UnknownFormat for anything that is not one of our two
// formats, Failure::CompressType for data compressed with a compressor we do not have,
// Failure::Corrupt when the HDIFF13 sections do not fill the file exactly.
DeltaHeader readDeltaHeader(const InputFile& file);

}  // namespace vorlane::hdiff
