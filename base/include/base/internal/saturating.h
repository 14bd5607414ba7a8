// Counts of trees that may pass 64 bits stop at the largest value instead of wrapping.
#pragma once

#include <cstdint>
#include <limits>

inline constexpr std::uint64_t max64 = std::numeric_limits<std::uint64_t>::max();

inline std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
  return b > max64 - a ? max64 : a + b;
}

inline std::uint64_t times_sat(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > max64 / a ? max64 : a * b;
}
