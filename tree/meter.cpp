/*
 * Counts the tree's operations and keeps a histogram of latencies in nanoseconds for each kind.
 * Histogram::bucket_of maps a latency to its bucket, add_to counts it there beside the exact sum,
 * least and greatest, and quantile walks the buckets back to a value. A block of buckets is
 * allocated at its first count, so a null block means nothing was counted in it. The stored counts
 * and sums saturate instead of wrapping round.
 */
#include "tree/meter.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/internal/saturating.h"

// Indexed by the enum's value, so the names must stand in the order of Op.
const char* op_name(Op op) {
  static const char* const names[op_kinds] = {"mkdir", "create", "open",   "list", "stat",
                                              "read",  "rename", "unlink", "rmdir"};
  return names[static_cast<std::size_t>(op)];
}

// Values below 64 have a bucket each; above, every power of two is cut into 64 equal buckets, at
// most 1/64 of their low end wide. For 1000, e is 9, block is 4, and 1000 >> 3 is 125, whose low
// six bits are 61: index 317, which covers 1000 to 1007.
std::size_t Histogram::bucket_of(std::uint64_t ns) {
  if (ns < per_block) return static_cast<std::size_t>(ns);
  const auto e = static_cast<std::size_t>(std::bit_width(ns)) - 1;  // 2^e <= ns < 2^(e+1)
  const std::size_t block = e - 5;
  // Latencies past the last block share the last bucket; max_ still holds the greatest exactly.
  if (block >= blocks) return blocks * per_block - 1;
  return block * per_block + static_cast<std::size_t>((ns >> (e - 6)) & (per_block - 1));
}

std::uint64_t Histogram::bucket_low(std::size_t index) {
  const std::size_t block = index / per_block, i = index % per_block;
  if (block == 0) return i;
  return (std::uint64_t{1} << (block + 5)) + (static_cast<std::uint64_t>(i) << (block - 1));
}

std::uint64_t Histogram::bucket_width(std::size_t index) {
  const std::size_t block = index / per_block;
  return block == 0 ? 1 : std::uint64_t{1} << (block - 1);
}

// Each block is copied into an allocation of its own, so the two histograms share no counts.
Histogram& Histogram::operator=(const Histogram& other) {
  if (this == &other) return *this;
  for (std::size_t b = 0; b < blocks; ++b)
    blocks_[b] = other.blocks_[b]
                     ? std::make_unique<std::array<std::uint64_t, per_block>>(*other.blocks_[b])
                     : nullptr;
  count_ = other.count_;
  sum_ = other.sum_;
  min_ = other.min_;
  max_ = other.max_;
  return *this;
}

void Histogram::add_to(std::size_t index, std::uint64_t n, std::uint64_t sum, std::uint64_t min,
                       std::uint64_t max) {
  auto& block = blocks_[index / per_block];
  if (!block) block = std::make_unique<std::array<std::uint64_t, per_block>>();
  (*block)[index % per_block] = add_sat((*block)[index % per_block], n);
  count_ = add_sat(count_, n);
  sum_ = add_sat(sum_, sum);
  min_ = std::min(min_, min);
  max_ = std::max(max_, max);
}

// Leaves count_ alone, since adding the buckets has already raised it.
void Histogram::add_totals(std::uint64_t sum, std::uint64_t min, std::uint64_t max) {
  sum_ = add_sat(sum_, sum);
  min_ = std::min(min_, min);
  max_ = std::max(max_, max);
}

void Histogram::merge(const Histogram& other) {
  other.each_bucket([&](std::size_t index, std::uint64_t n) { add_bucket(index, n); });
  add_totals(other.sum_, other.min_, other.max_);
}

std::uint64_t Histogram::quantile(double q) const {
  if (count_ == 0) return 0;
  // Ranks start at 1, so q = 0 asks for the smallest value; with 10 values, q = 0.95 gives
  // ceil(9.5), the tenth.
  const auto rank = std::max<std::uint64_t>(
      1,
      static_cast<std::uint64_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(count_))));
  std::uint64_t seen = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    if (!blocks_[b]) continue;
    for (std::size_t i = 0; i < per_block; ++i) {
      seen += (*blocks_[b])[i];
      if (seen < rank) continue;
      const std::size_t index = b * per_block + i;
      const std::uint64_t middle = bucket_low(index) + bucket_width(index) / 2;
      // A lone 1000 has the bucket middle 1004; the clamp brings it back to 1000.
      return std::clamp(middle, min_, max_);
    }
  }
  return max_;
}

void OpStats::merge(const OpStats& other) {
  count = add_sat(count, other.count);
  found = add_sat(found, other.found);
  missing = add_sat(missing, other.missing);
  left = add_sat(left, other.left);
  entries = add_sat(entries, other.entries);
  bytes = add_sat(bytes, other.bytes);
  latency.merge(other.latency);
}

void Meter::merge(const Meter& other) {
  for (std::size_t k = 0; k < op_kinds; ++k) ops_[k].merge(other.ops_[k]);
}
