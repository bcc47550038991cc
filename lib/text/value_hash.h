#pragma once

// Hashes of values in the one scheme of the API records (one-at-a-time steps, 29 bits): request
// models and records that hold the same values hash alike, and the paged feeds key on them.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// The 30-bit one-at-a-time hash over the text's UTF-16 code units; never 0.
uint32_t textHash(const std::string& s);
uint32_t hashCombine(uint32_t h, uint32_t v);
uint32_t hashFinish(uint32_t h);
uint32_t intHash(int64_t v);
// Integral values hash as the integer, so 0.0 and -0.0 agree.
uint32_t realHash(double v);
constexpr uint32_t boolHash(bool v) { return v ? 1231 : 1237; }

template <typename T>
concept HasHash = requires(const T& t) {
  { t.hash() } -> std::convertible_to<uint32_t>;
};

inline uint32_t hashOf(const std::string& v) { return textHash(v); }
inline uint32_t hashOf(bool v) { return boolHash(v); }
template <std::integral T>
requires(!std::same_as<T, bool>) uint32_t hashOf(T v) { return intHash(static_cast<int64_t>(v)); }
inline uint32_t hashOf(double v) { return realHash(v); }
template <HasHash T>
uint32_t hashOf(const T& v) {
  return static_cast<uint32_t>(v.hash());
}

template <typename T>
uint32_t hashOf(const std::optional<T>& v);
template <typename T>
uint32_t hashOf(const std::vector<T>& v);

// An absent value hashes as 0.
template <typename T>
uint32_t hashOf(const std::optional<T>& v) {
  return v ? hashOf(*v) : 0;
}

// Depends on the elements and their order.
template <typename T>
uint32_t hashOf(const std::vector<T>& v) {
  uint32_t h = 0;
  for (const auto& e : v) h = hashCombine(h, hashOf(e));
  return hashFinish(h);
}

}  // namespace vorlane
