#include "tree/order.h"

#include "base/internal/saturating.h"

Entries::Entries(const Plan& plan) : plan_(plan) {
  const auto files = static_cast<std::uint64_t>(plan.files > 0 ? plan.files : 0);
  if (plan.levels == 0) {
    count_ = files;
    return;
  }
  if (plan.children <= 0) return;
  const auto levels = static_cast<std::size_t>(plan.levels);
  size_.assign(levels + 1, 0);
  size_[levels] = add_sat(1, files);
  for (std::size_t d = levels; d-- > 1;)
    size_[d] = add_sat(1, times_sat(static_cast<std::uint64_t>(plan.children), size_[d + 1]));
  count_ = times_sat(static_cast<std::uint64_t>(plan.children), size_[1]);
}

Entries::Entry Entries::operator[](std::uint64_t k) const {
  Entry e;
  if (plan_.levels == 0) {
    e.at.push_back(static_cast<std::int64_t>(k) + 1);
    e.file = true;
    return e;
  }
  // Down from the root: which child's subtree holds k, then where in it.
  for (std::size_t d = 1;; ++d) {
    e.at.push_back(static_cast<std::int64_t>(k / size_[d]) + 1);
    k %= size_[d];
    if (k == 0) return e;  // the directory itself
    --k;
    if (d == size_.size() - 1) {  // a leaf: its files follow it
      e.at.push_back(static_cast<std::int64_t>(k) + 1);
      e.file = true;
      return e;
    }
  }
}

namespace {

std::uint64_t mix(std::uint64_t x) {
  // splitmix64's finaliser: every bit of x moves every bit of the result.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

Shuffle::Shuffle(std::uint64_t n, std::uint64_t seed) : n_(n) {
  while (half_bits_ < 32 && (std::uint64_t{1} << (2 * half_bits_)) < n) ++half_bits_;
  std::uint64_t k = seed;
  for (std::uint64_t& key : keys_) key = k = mix(k);
}

std::uint64_t Shuffle::permute(std::uint64_t x) const {
  const std::uint64_t mask = (std::uint64_t{1} << half_bits_) - 1;
  std::uint64_t left = x >> half_bits_, right = x & mask;
  for (const std::uint64_t key : keys_) {
    const std::uint64_t next = left ^ (mix(right ^ key) & mask);
    left = right;
    right = next;
  }
  return (left << half_bits_) | right;
}

std::uint64_t Shuffle::operator()(std::uint64_t i) const {
  // A bijection of [0, 4^half_bits); walking it on from a number past n lands below n again,
  // and the numbers below n are each reached from exactly one start below n.
  std::uint64_t x = permute(i);
  while (x >= n_) x = permute(x);
  return x;
}
