/*
 * Encodes and decodes variable-length integers, splitting a value into seven-bit groups behind a
 * first byte that may also hold tag bits.
 */
#include "app/hdiff/packed_uint.h"

namespace vorlane::hdiff {

size_t packedUintSize(uint64_t value, unsigned tagBits) {
  // The first byte loses one bit to the flag and one to each tag bit: its largest value is 127
  // without a tag and 31 with two tag bits.
  const uint64_t firstMax = (uint64_t{1} << (7 - tagBits)) - 1;
  size_t n = 1;
  while (value > firstMax) {
    value >>= 7;
    ++n;
  }
  return n;
}

void appendPackedUint(std::vector<uint8_t>& out, uint64_t value, unsigned tagBits, unsigned tag) {
  const unsigned flagBit = 7 - tagBits;
  const uint64_t firstMax = (uint64_t{1} << flagBit) - 1;
  // Nine groups at most are stored, even for a 64-bit value with two tag bits.
  uint8_t groups[10];
  size_t count = 0;
  while (value > firstMax) {
    groups[count++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  }
  uint8_t first = static_cast<uint8_t>(value);
  if (tagBits) first |= static_cast<uint8_t>(tag << (8 - tagBits));
  // 300 without a tag gives 82 2C in hex; with one tag bit set to 1 it gives C2 2C.
  if (count) first |= static_cast<uint8_t>(1u << flagBit);
  out.push_back(first);
  while (count) {
    --count;
    out.push_back(static_cast<uint8_t>(groups[count] | (count ? 0x80 : 0)));
  }
}

// Value 5 in width 3 becomes 80 80 05. Bits beyond the width are dropped.
void writePackedUintPadded(uint8_t* dst, size_t width, uint64_t value) {
  // Fill from the least significant group; the first byte has 7 value bits when no tag is used.
  for (size_t i = width; i-- > 0;) {
    uint8_t b = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
    if (i + 1 < width) b |= 0x80;
    dst[i] = b;
  }
}

std::optional<PackedUint> decodePackedUint(const uint8_t*& pos, const uint8_t* end, unsigned tagBits) {
  const uint8_t* p = pos;
  auto r = readPackedUint([&]() -> int { return p < end ? *p++ : -1; }, tagBits);
  // The caller's position moves only on success.
  if (r) pos = p;
  return r;
}

}  // namespace vorlane::hdiff
