// The entries of a planned tree by number, and orders to visit them in: depth first, or a
// random order that visits each once, computed on the fly from a seed (no list of entries is
// kept, so memory stays flat at any size), the same order for the same seed on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tree/plan.h"

// The planned entries below the root (the root's files, with 0 levels), depth first, each
// directory before what is below it and a leaf's files right after it: entry 0 is the first
// child (or file), entry count()-1 the last leaf's last file.
class Entries {
 public:
  explicit Entries(const Plan& plan);
  std::uint64_t count() const { return count_; }

  struct Entry {
    std::vector<std::int64_t> at;  // child indices from the root, then a file's number
    bool file = false;
  };
  // Entry number `k` (below count()).
  Entry operator[](std::uint64_t k) const;

 private:
  const Plan& plan_;
  std::vector<std::uint64_t> size_;  // size_[d]: a directory at depth d and all below it
  std::uint64_t count_ = 0;
};

// A permutation of 0 .. n-1 drawn from `seed`: a four-round Feistel network on the smallest
// even number of bits that holds n, walked on until it lands below n (fewer than four steps on
// average). Every number comes out once; the same seed gives the same order.
class Shuffle {
 public:
  Shuffle(std::uint64_t n, std::uint64_t seed);
  std::uint64_t operator()(std::uint64_t i) const;

 private:
  std::uint64_t permute(std::uint64_t x) const;

  std::uint64_t n_;
  unsigned half_bits_ = 1;
  std::uint64_t keys_[4];
};
