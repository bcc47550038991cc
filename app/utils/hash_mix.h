#pragma once

// The std::hash of a value made of parts: each part's hash mixed into the seed in turn, so that
// the same parts in another order hash apart.

#include <cstddef>

namespace vorlane {

constexpr std::size_t hashMix(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace vorlane
