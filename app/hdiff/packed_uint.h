#pragma once

// The integers of a delta's header and sections, encoded and decoded.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorlane::hdiff {

// Delta integers: big-endian base 128, most significant group first. The first byte may carry up
// to two tag bits above its continuation flag (a sign for old-position deltas, a type for RLE).
struct PackedUint {
  uint64_t value = 0;
  unsigned tag = 0;
};

// Bytes of the minimal encoding of `value` with `tagBits` tag bits.
size_t packedUintSize(uint64_t value, unsigned tagBits = 0);

// Appends the minimal encoding.
void appendPackedUint(std::vector<uint8_t>& out, uint64_t value, unsigned tagBits = 0, unsigned tag = 0);

// Writes `value` (no tag bits) in exactly `width` bytes, padding with leading zero groups;
// `width` must be at least packedUintSize(value).
void writePackedUintPadded(uint8_t* dst, size_t width, uint64_t value);

// Decodes one integer from [*pos, end) and advances *pos; nullopt when the data ends inside the
// integer or the value does not fit 64 bits.
std::optional<PackedUint> decodePackedUint(const uint8_t*& pos, const uint8_t* end, unsigned tagBits = 0);

// Same decoding over any byte source: `next()` returns the next byte or a negative value at the end.
template <typename NextByte>
std::optional<PackedUint> readPackedUint(NextByte&& next, unsigned tagBits = 0) {
  int b = next();
  if (b < 0) return std::nullopt;
  const unsigned flagBit = 7 - tagBits;
  PackedUint r;
  r.tag = tagBits ? static_cast<unsigned>(b) >> (8 - tagBits) : 0;
  r.value = static_cast<uint64_t>(b) & ((1u << flagBit) - 1);
  bool more = (b >> flagBit) & 1;
  while (more) {
    b = next();
    if (b < 0) return std::nullopt;
    if (r.value >> 57) return std::nullopt;
    r.value = (r.value << 7) | (static_cast<uint64_t>(b) & 0x7F);
    more = b & 0x80;
  }
  return r;
}

}  // namespace vorlane::hdiff
