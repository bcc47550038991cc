/*
 * Folds text, integers and reals into 29- or 30-bit hashes and mixes such hashes into one. A
 * sequence starts from 0, passes each element's hash through hashCombine in order and ends with
 * one hashFinish. The mixing is unsigned, so overflow wraps.
 */
#include "lib/text/value_hash.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorlane {

namespace {
constexpr uint32_t kMask29 = (1u << 29) - 1;
}  // namespace

uint32_t hashCombine(uint32_t h, uint32_t v) {
  h = (h + v) & kMask29;
  h = (h + ((h & 0x7FFFF) << 10)) & kMask29;
  return h ^ (h >> 6);
}

uint32_t hashFinish(uint32_t h) {
  h = (h + ((h & 0x3FFFFFF) << 3)) & kMask29;
  h ^= h >> 11;
  return (h + ((h & 0x3FFF) << 15)) & kMask29;
}

uint32_t textHash(const std::string& s) {
  uint32_t h = 0;
  auto step = [&h](uint32_t unit) {
    h += unit;
    h += h << 10;
    h ^= h >> 6;
  };
  // An ASCII byte equals its UTF-16 code unit, so skipping the conversion leaves the hash
  // unchanged.
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (unsigned char c : s) step(c);
  } else {
    const QString text = QString::fromUtf8(s.data(), qsizetype(s.size()));
    for (QChar unit : text) step(unit.unicode());
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  h &= 0x3fffffff;
  return h == 0 ? 1 : h;
}

uint32_t intHash(int64_t v) {
  auto u = static_cast<uint64_t>(v);
  return static_cast<uint32_t>((u ^ (u >> 32)) & kMask29);
}

uint32_t realHash(double d) {
  // The upper bound, 2^63, is excluded because casting it to int64_t would overflow; NaN,
  // infinities and fractions are hashed by their bits.
  if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
    return intHash(static_cast<int64_t>(d));
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return static_cast<uint32_t>((bits >> 32) ^ (bits & 0xFFFFFFFFu)) & kMask29;
}

}  // namespace vorlane
