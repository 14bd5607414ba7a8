// Counts of a tree's parts, saturating at the 64-bit maximum: for its size and for what a walk
// passes over below a directory that failed.
#pragma once

#include <cstdint>

#include "base/internal/saturating.h"

// N + N^2 + ... + N^levels, saturating at the 64-bit maximum.
inline std::uint64_t directories_below(std::int64_t levels, std::int64_t n) {
  if (levels <= 0 || n <= 0) return 0;
  const auto un = static_cast<std::uint64_t>(n);
  if (un == 1) return static_cast<std::uint64_t>(levels);
  std::uint64_t total = 0, level_size = 1;
  for (std::int64_t k = 0; k < levels; ++k) {
    if (level_size > max64 / un) return max64;
    level_size *= un;
    total = add_sat(total, level_size);
    if (total == max64) break;
  }
  return total;
}

// N^levels, saturating.
inline std::uint64_t leaves_below(std::int64_t levels, std::int64_t n) {
  if (levels <= 0) return 1;
  if (n <= 0) return 0;
  std::uint64_t total = 1;
  for (std::int64_t k = 0; k < levels && total != max64; ++k)
    total = times_sat(total, static_cast<std::uint64_t>(n));
  return total;
}
