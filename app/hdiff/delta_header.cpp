/*
 * Parses the head of a delta, at most its first 1024 bytes, into a DeltaHeader. A version text
 * ending at '&' and a compressor name ending at a zero byte come first, then packed integers. One
 * position moves through them all, so the fields must be read in stored order. The format then
 * decides whether four pairs of section sizes follow or the sizes of a single stream. No section
 * data is decoded here.
 */
#include "app/hdiff/delta_header.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/hdiff/delta_error.h"
#include "app/hdiff/file_io.h"
#include "app/hdiff/packed_uint.h"

namespace vorlane::hdiff {

namespace {

constexpr size_t kMaxTypeText = 260;
constexpr size_t kHeadBytes = 1024;
constexpr uint64_t kSf20MinStepLimit = uint64_t{16} << 20;

// Text up to `terminator` within kMaxTypeText bytes, advancing *pos past the terminator.
bool readText(const uint8_t*& pos, const uint8_t* end, char terminator, std::string* text) {
  // The search stops at the text cap or the end of the head, whichever is nearer. An empty rest
  // fails like a missing terminator, and a failure leaves pos and text as they were.
  const uint8_t* limit = pos + std::min<size_t>(kMaxTypeText, static_cast<size_t>(end - pos));
  const uint8_t* hit = std::find(pos, limit, static_cast<uint8_t>(terminator));
  if (hit == limit) return false;
  text->assign(reinterpret_cast<const char*>(pos), static_cast<size_t>(hit - pos));
  pos = hit + 1;
  return true;
}

}  // namespace

DeltaHeader readDeltaHeader(const InputFile& file) {
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(kHeadBytes, file.size())));
  file.readAt(0, head.data(), head.size());
  const uint8_t* pos = head.data();
  const uint8_t* end = pos + head.size();

  DeltaHeader h;
  std::string version;
  if (!readText(pos, end, '&', &version)) fail(Failure::UnknownFormat, "not a delta file");
  if (version == "HDIFF13") h.format = DeltaFormat::Hdiff13;
  else if (version == "HDIFFSF20") h.format = DeltaFormat::HdiffSf20;
  else fail(Failure::UnknownFormat, "unknown delta format \"" + version.substr(0, 32) + "\"");
  if (!readText(pos, end, '\0', &h.compressType)) fail(Failure::UnknownFormat, "bad compress type in the header");

  // Each call moves pos past one integer, so the order of the calls is the field order in the
  // file.
  auto next = [&]() -> uint64_t {
    auto v = decodePackedUint(pos, end);
    if (!v) fail(Failure::UnknownFormat, "truncated or invalid delta header");
    return v->value;
  };
  h.newSize = next();
  h.oldSize = next();
  h.coverCount = next();

  const bool haveZstd = h.compressType == "zstd";
  if (h.format == DeltaFormat::Hdiff13) {
    bool anyCompressed = false;
    for (auto& s : h.sections) {
      s.size = next();
      s.compressedSize = next();
      anyCompressed = anyCompressed || s.compressedSize != 0;
    }
    h.dataOffset = static_cast<uint64_t>(pos - head.data());
    // The compressor name matters only once a section is stored compressed; with all sections raw,
    // any name is accepted.
    if (anyCompressed && !haveZstd) fail(Failure::CompressType, "unsupported compress type \"" + h.compressType + "\"");
    uint64_t dataEnd = h.dataOffset;
    for (const auto& s : h.sections) {
      // Comparing with what is left of the file keeps a huge size from wrapping dataEnd: in a
      // 100-byte file with dataEnd at 90, a section of 11 bytes fails.
      if (s.storedSize() > file.size() - std::min(dataEnd, file.size()))
        fail(Failure::Corrupt, "delta file is truncated");
      dataEnd += s.storedSize();
    }
    if (dataEnd != file.size()) fail(Failure::Corrupt, "delta file has bytes after its data");
  } else {
    h.stepMemSize = next();
    h.streamSize = next();
    h.streamCompressedSize = next();
    h.dataOffset = static_cast<uint64_t>(pos - head.data());
    if (h.streamCompressedSize > h.streamSize) fail(Failure::UnknownFormat, "invalid single-stream header");
    // A step may exceed a small newSize, up to 16 MiB, but never the stream that holds it.
    if (h.stepMemSize > std::max(h.newSize, kSf20MinStepLimit) || h.stepMemSize > h.streamSize)
      fail(Failure::UnknownFormat, "invalid single-stream header");
    if (h.streamCompressedSize != 0 && !haveZstd)
      fail(Failure::CompressType, "unsupported compress type \"" + h.compressType + "\"");
  }
  return h;
}

}  // namespace vorlane::hdiff
